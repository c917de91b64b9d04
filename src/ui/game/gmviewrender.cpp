// GmViewRender and GmViewComposeWorld of gmviewint.h: each rendered frame the models advance, the
// map prepares for the camera, the agents' and the map's models gather into two lists, the hover
// highlight and the cursor follow what lies under the mouse, and the viewport composes the lists
// through post-processing.
#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avview.h"
#include "client/cinematic/cinematiccli.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapupdate.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postprocrender.h"
#include "ui/game/gmviewint.h"

namespace {

// The hover test casts a ray into the world: it runs on one render in four.
const uint32_t HOVER_PERIOD = 4;
const uint32_t PICK_MASK = 0x40026DB;
const uint32_t PICK_MASK_DRAG = 0x200;
const uint32_t PICK_MASK_PLAYER = 0x2000000;
const uint32_t MOUSE_BUTTONS_HOVER_WAITS_FOR = 3;
const uint32_t CURSOR_OTHER_TEAM = 9077;
const uint32_t CURSOR_AGENT = 9075;
const uint32_t LIGHT_ZONE_DEFAULT = 0;
const uint32_t LIGHT_ZONE_AGENTS = 1;

// Emptied, not freed, every render: a steady frame allocates nothing for them.
TArray<HGrModel> s_agentModels;
TArray<HGrModel> s_mapModels;
uint32_t s_clearColor;
// The range of the agent list that the views handed over as references of the view's own (the
// other models stay their owners'): closed when the list is emptied, or every frame would keep
// a reference to each model it drew.
uint32_t s_viewModelsFirst;
uint32_t s_viewModelsCount;

void EmptyModelLists() {
    for (uint32_t i = s_viewModelsFirst; i < s_viewModelsFirst + s_viewModelsCount; ++i)
        HandleClose(s_agentModels[i]);
    s_viewModelsFirst = 0;
    s_viewModelsCount = 0;
    s_agentModels.SetCount(0);
    s_mapModels.SetCount(0);
}

uint32_t PickMask(uint32_t flags) {
    const uint32_t mask = (flags & GM_VIEW_DRAG_OVER) ? PICK_MASK_DRAG : PICK_MASK;
    return MissionCliIsObserver() ? mask : mask | PICK_MASK_PLAYER;
}

bool AnyButtonDown() {
    for (uint32_t button = 0; button < MOUSE_BUTTONS_HOVER_WAITS_FOR; ++button) {
        if (FrameIsButtonDown(button))
            return true;
    }
    return false;
}

void SetCursor(uint32_t view, AgentId picked, uint32_t kind) {
    if (!kind) {
        FrameClearCursor(view);
        return;
    }
    const bool enemy = kind == AV_KIND_CHAR && AvCharGetRelation(picked) == CHAR_RELATION_HOSTILE;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(enemy ? CURSOR_OTHER_TEAM : CURSOR_AGENT, name);
    FrameSetCursorArt(view, name, {0, 0});
}

void HoverAndCursor(uint32_t view) {
    if (CinematicCliIsRunning()) {
        FrameClearCursor(view);
        return;
    }
    GmViewState* state = IGmViewGet();
    if (state->renderTick++ % HOVER_PERIOD)
        return;
    const uint32_t flags = state->flags;
    const AgentId picked =
        (flags & GM_VIEW_MOUSE_OVER) ? AvPickAgent(PickMask(flags), state->mousePoint.x, state->mousePoint.y) : 0;
    if ((flags & GM_VIEW_MOUSE_MOVED) && !(flags & GM_VIEW_PANEL_HOVER) && !AnyButtonDown())
        AvSelectSetHighlight(picked);
    const uint32_t kind = picked ? AvAgentGetKind(picked) : 0;
    if (kind == state->lastHoverKind)
        return;
    SetCursor(view, picked, kind);
    state->lastHoverKind = kind;
}

}  // namespace

void GmViewRender(uint32_t view, float dt) {
    GmViewState* state = IGmViewGet();
    ModelTick(dt);
    Vec3 direction;
    MapUpdate(dt, state->eye, state->target, GM_VIEW_WORLD_UP, &direction);
    ModelViewSet(state->eye.x, state->eye.y, state->eye.z, direction.x, direction.y, direction.z);
    EmptyModelLists();
    MapSelectLightZone(LIGHT_ZONE_AGENTS);
    AvRender(dt, &s_agentModels, &s_viewModelsFirst, &s_viewModelsCount);
    if (s_viewModelsCount)
        GrModelsResetLightZone(s_viewModelsCount, s_agentModels.Ptr() + s_viewModelsFirst);
    MapSelectLightZone(LIGHT_ZONE_DEFAULT);
    HoverAndCursor(view);
    ModelViewPush();
    if (state->flags & GM_VIEW_AGENTS_IN_MAP_MODELS)
        MapCollectRenderModels(dt, s_agentModels.Count(), s_agentModels.Ptr());
    else
        MapCollectRenderModels(dt, 0, nullptr);
    ModelViewPop();
    bool clear = false;
    MapRenderView(dt, &s_agentModels, &s_mapModels, &clear, &s_clearColor);
    IGmViewSetFlag(GM_VIEW_CLEAR, clear);
    GrDeviceValidate(nullptr);
}

void GmViewComposeWorld() {
    const GmViewState* state = IGmViewGet();
    if (state->flags & GM_VIEW_WAIT_CINEMATIC)
        return;
    if ((state->flags & GM_VIEW_WORLD_MAP_OPEN) && !state->hideMasks[GM_VIEW_CHILD_WORLD_MAP])
        return;
    PostProcRender(&s_agentModels, s_mapModels, state->flags & GM_VIEW_CLEAR, s_clearColor);
}

void GmViewRenderForget() {
    EmptyModelLists();
}
