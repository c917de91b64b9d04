// Implements avghost.h.
#include "client/agentview/avghost.h"

#include <cmath>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/list.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avtrigger.h"
#include "client/agentview/avview.h"
#include "engine/const/constcolor.h"
#include "engine/gr/grtexture.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"
#include "engine/model/mdlpreload.h"

using IAgentView::CTrigger;

namespace {

// Keeps effect models alive, places them and hands them to the renderer. Creation takes a Ghost
// from the free list or allocates one, starts a sequence of its model and links it as active;
// setters then change its fields and mostly leave the model itself to GhostUpdateAll. That update
// works out position and direction per frame, pushes them to the model when the dirty flag is up,
// and animates it. Triggers drive the end of life through Ended, which may let the particles
// finish before GhostRelease. The lists and the water registry live in one GhostState, which
// GhostShutdown empties.
const uint32_t GHOST_FLAG_DYING = 0x10;
const uint32_t GHOST_FLAG_BEAM = 0x20;
const uint32_t GHOST_FLAG_DIRTY = 0x40;
const uint32_t GHOST_FLAG_FOLLOW_AGENT = 0x80;
const uint32_t GHOST_FLAG_FACE_TARGET = 0x100;

const uint32_t SEQUENCE_ONCE = 6;
const uint32_t SEQUENCE_LOOP = 2;
const float WATER_SURFACE = 0.5f;
const int32_t ACTION_GHOST_CHANGE_SEQUENCE = 28;

}  // namespace

// One effect and the handle of its model, which GhostRelease closes. An attachKey of 0 means the
// ghost stands at the agent's position instead of at an action point. The beam target and the face
// target share secondAgent, so setting one replaces the other.
struct Ghost {
    AgentId agent = 0;
    uint32_t attachKey = 0;
    Vec2 direction = {1, 0};
    void (*endCallback)(Ghost* ghost) = nullptr;
    uint32_t flags = 0;
    HModel model = nullptr;
    AgentId secondAgent = 0;
    Vec3 position = {};
    TList<CTrigger> triggers{PriqLinkOffset(&CTrigger::ownerLink)};
    TLink<Ghost> link;
};

namespace {

struct WaterEntry {
    AgentId agent;
    Ghost* ghost;
};

// A ghost has a single link, so it is on one of the three lists at a time: active while it lives,
// released until the next update, then free for reuse by CreateGhost.
struct GhostState {
    TList<Ghost> active{PriqLinkOffset(&Ghost::link)};
    TList<Ghost> released{PriqLinkOffset(&Ghost::link)};
    TList<Ghost> free{PriqLinkOffset(&Ghost::link)};
    TArray<WaterEntry> water;
};

GhostState& Ghosts() {
    static GhostState s_state;
    return s_state;
}

void ForgetWater(Ghost* ghost) {
    TArray<WaterEntry>& water = Ghosts().water;
    // Runs backward because DeleteUnordered moves the last entry into the gap; that entry has
    // already been checked. It goes on after a match, since each GhostAttach of a water ghost adds
    // an entry.
    for (uint32_t i = water.Count(); i-- > 0;) {
        if (water[i].ghost == ghost)
            water.DeleteUnordered(i);
    }
}

void Ended(CTrigger* trigger);

// The ghost's address travels as the trigger's value, which Ended casts back. Linking the trigger
// to the ghost lets CancelTriggers find it, so that no callback arrives for a ghost that has been
// released.
void AddTrigger(Ghost* ghost, uint32_t type, float delay) {
    CTrigger* trigger = TriggerCreateCallback(type, delay, reinterpret_cast<uintptr_t>(ghost), nullptr, Ended);
    ghost->triggers.Link(trigger);
}

// Cancels the ghost's triggers, freeing the actions they hold.
void CancelTriggers(Ghost* ghost) {
    // Takes the head again on each pass, so it relies on TriggerCancel removing the trigger from
    // the ghost's list.
    while (CTrigger* trigger = ghost->triggers.Head()) {
        while (IAgentView::ActionChar* action = trigger->actions.Head()) {
            action->triggerLink.Unlink();
            ActionCharFree(action);
        }
        TriggerCancel(trigger);
    }
}

// Handles the ghost's own two destroy triggers and sequence changes. The trigger is detached
// before the switch, because GhostRelease cancels whatever is still linked to the ghost.
void Ended(CTrigger* trigger) {
    ASSERT_MSG(trigger->type == TRIGGER_TYPE_GHOST_DESTROY_START || trigger->type == TRIGGER_TYPE_GHOST_DESTROY_FINAL ||
                   trigger->type == TRIGGER_TYPE_SEQUENCE_CHANGE,
               "trigger->GetType() == TRIGGER_TYPE_GHOST_DESTROY_START || ...");
    Ghost* ghost = reinterpret_cast<Ghost*>(trigger->value);
    TriggerDetach(trigger);
    switch (trigger->type) {
    case TRIGGER_TYPE_GHOST_DESTROY_START: {
        // The callback runs while the ghost still has its model, and the ghost is used again right
        // after it, so the callback should drop its pointer and not release the ghost.
        if (ghost->endCallback)
            ghost->endCallback(ghost);
        // Particles still in the air postpone the release. With a lifetime of 2 seconds and 0.75
        // seconds of cloud left, the ghost turns dying at 2 and is released at 2.75; with nothing
        // left it is released at once.
        float remaining = ModelGetCloudTime(ghost->model, 1);
        if (remaining > 0) {
            AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_FINAL, remaining);
            ghost->flags |= GHOST_FLAG_DYING;
        } else {
            GhostRelease(ghost);
        }
        break;
    }
    case TRIGGER_TYPE_GHOST_DESTROY_FINAL:
        GhostRelease(ghost);
        break;
    default:
        // A sequence change carries its work as actions: each one names a sequence key in its
        // first argument, and is unlinked and freed once started.
        while (IAgentView::ActionChar* action = trigger->actions.Head()) {
            ASSERT_MSG(action->code == ACTION_GHOST_CHANGE_SEQUENCE, "ACTION_GHOST_CHANGE_SEQUENCE");
            ModelSeqStart(ghost->model, action->arg[0], 0);
            action->triggerLink.Unlink();
            ActionCharFree(action);
        }
        break;
    }
}

// Takes over the caller's model handle. A reused ghost still holds the values of its last life, so
// the fields are set again here; assigning flags whole also clears an old dying or follow bit.
Ghost* CreateGhost(HModel model, uint32_t key, float lifetime, const Vec3& point, uint32_t flags) {
    // Both flags decide the height, one from the body and the other from the water level, so they
    // exclude each other.
    ASSERT_MSG(!(flags & GHOST_FLAG_CENTER_ON_BODY) || !(flags & GHOST_FLAG_WATER_EFFECT),
               "!(flags & GHOST_FLAG_CENTER_ON_BODY) || !(flags & GHOST_FLAG_WATER_EFFECT)");
    GhostState& state = Ghosts();
    Ghost* ghost = state.free.Head();
    if (ghost)
        ghost->link.Unlink();
    else
        ghost = MemNewObject<Ghost>(__FILE__, __LINE__);
    ghost->agent = 0;
    ghost->attachKey = 0;
    ghost->direction = {1, 0};
    ghost->endCallback = nullptr;
    ghost->flags = flags;
    ghost->model = model;
    ghost->secondAgent = 0;
    ghost->position = point;
    uint32_t count = 0, index = 0;
    ModelSeqFind(model, key, &count, &index);
    // A model without the key falls back to its first sequence.
    if (!count)
        index = 0;
    // Zero plays the sequence once and takes its length as the lifetime, so a half-second sequence
    // gives 0.5. Another value loops the sequence, since the lifetime may outlast it.
    if (lifetime == 0) {
        ModelSeqData data = {};
        ModelSeqGetData(model, index, &data);
        lifetime = data.length;
        ModelSeqStartIndex(model, index, SEQUENCE_ONCE);
    } else {
        ModelSeqStartIndex(model, index, SEQUENCE_LOOP);
    }
    // Lifetimes come from effect data: one that is not a number lasts until released.
    if (std::isfinite(lifetime))
        AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_START, lifetime);
    state.active.Link(ghost);
    return ghost;
}

// The middle of a view's body, z growing downward.
Vec3 BodyMiddle(const CAgentView* view) {
    return {view->m_position.x, view->m_position.y, view->m_position.z - view->BodyHeight() * 0.5f};
}

// Recomputes the position from the agent's view. If the view is gone, the ghost stays where it was
// last placed.
void Follow(Ghost* ghost) {
    ASSERT_MSG(ghost->flags & GHOST_FLAG_FOLLOW_AGENT, "m_flags & GHOST_FLAG_FOLLOW_AGENT");
    CAgentView* view = ManagerFindAgent(ghost->agent);
    if (!view)
        return;
    ghost->flags |= GHOST_FLAG_DIRTY;
    CAgentView* second = (ghost->flags & GHOST_FLAG_BEAM) ? ManagerFindAgent(ghost->secondAgent) : nullptr;
    // Action points are used just for a view that was drawn; otherwise the position comes from the
    // view itself.
    if (ghost->attachKey && (view->m_flags & VIEW_FLAG_DRAWN)) {
        if (second && (second->m_flags & VIEW_FLAG_DRAWN)) {
            Vec3 from, to;
            view->GetActionPoint(ghost->attachKey, &from);
            second->GetActionPoint(ghost->attachKey, &to);
            // The beam's two ends reach the model as material colors 1 and 2, with x, y and z in
            // the first three components. The model itself stands at the first agent.
            const float a[4] = {from.x, from.y, from.z, 0}, b[4] = {to.x, to.y, to.z, 0};
            ModelSetMaterialColor(ghost->model, 1, a);
            ModelSetMaterialColor(ghost->model, 2, b);
            ghost->position = view->m_position;
        } else {
            view->GetActionPoint(ghost->attachKey, &ghost->position);
        }
    } else {
        ghost->position = (ghost->flags & GHOST_FLAG_CENTER_ON_BODY) ? BodyMiddle(view) : view->m_position;
    }
    // Comes last so that it overrides the height chosen above. As z grows downward, subtracting
    // lifts the effect: a water level of 10 puts it at 9.5, half a unit above the surface.
    if ((ghost->flags & GHOST_FLAG_WATER_EFFECT) && MapIsCreated())
        ghost->position.z = MapGetWaterLevel() - WATER_SURFACE;
}

}  // namespace

Ghost* GhostCreateFromFile(const wchar_t* fileName, uint32_t key, float lifetime, const Vec3& point, uint32_t flags) {
    // The preload is requested in either case; the flag just keeps an unfinished one from stopping
    // the creation.
    if (!ModelPreload(fileName) && !(flags & GHOST_FLAG_NO_PRELOAD))
        return nullptr;
    const float where[3] = {point.x, point.y, point.z};
    HModel model =
        ModelCreate(fileName, where, (flags & GHOST_FLAG_MODEL_LIGHT) ? GHOST_MODEL_LIGHT : GHOST_MODEL_FLAGS, nullptr);
    ModelSetRenderGroup(model, GHOST_RENDER_GROUP);
    return CreateGhost(model, key, lifetime, point, flags);
}

Ghost* GhostCreateForModel(HModel model, uint32_t key, float lifetime, const Vec3& point, uint32_t flags) {
    // The duplicate is what GhostRelease closes later, so the caller still has to close its own
    // handle.
    return CreateGhost(HandleDuplicate(model), key, lifetime, point, flags);
}

Ghost* GhostCreateAtAgent(HModel model, uint32_t key, float lifetime, AgentId agent, uint32_t flags) {
    Vec3 start = {0, 0, 0};
    // Moves the caller's model to the view before it is duplicated. Without a view the ghost
    // starts at the origin and the model is not moved.
    if (CAgentView* view = ManagerFindAgent(agent)) {
        start = (flags & GHOST_FLAG_CENTER_ON_BODY) ? BodyMiddle(view) : view->m_position;
        const float where[3] = {start.x, start.y, start.z};
        ModelSetPositionOnly(model, where);
    }
    return GhostCreateForModel(model, key, lifetime, start, flags);
}

// Takes the attach key from the model's skeleton and starts the following; the position itself
// changes at the next GhostUpdateAll. GhostFindWater can find a water ghost only from here on.
void GhostAttach(Ghost* ghost, AgentId agent) {
    ghost->agent = agent;
    ghost->attachKey = ModelGetSkeletonTypeId(ghost->model);
    ghost->flags |= GHOST_FLAG_FOLLOW_AGENT | GHOST_FLAG_DIRTY;
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        Ghosts().water.Add({agent, ghost});
}

void GhostSetBeamTarget(Ghost* ghost, AgentId agent) {
    ghost->flags |= GHOST_FLAG_BEAM | GHOST_FLAG_DIRTY;
    ghost->secondAgent = agent;
}

void GhostSetFaceTarget(Ghost* ghost, AgentId agent) {
    ghost->flags |= GHOST_FLAG_FACE_TARGET | GHOST_FLAG_DIRTY;
    ghost->secondAgent = agent;
}

// Keeps the height and ends any turning toward a target. On a ghost that follows an agent, the
// next update replaces this position as long as the agent has a view.
void GhostSetPosition(Ghost* ghost, float x, float y) {
    ghost->position.x = x;
    ghost->position.y = y;
    ghost->flags = (ghost->flags & ~GHOST_FLAG_FACE_TARGET) | GHOST_FLAG_DIRTY;
}

void GhostSetScale(Ghost* ghost, float scale) {
    if (scale != 0)
        ModelSetScale(ghost->model, scale);
}

void GhostSetColor(Ghost* ghost, uint32_t colorId) {
    HGrTexture texture = nullptr;
    // The texture comes back as a handle of its own, which has to be closed after the tint.
    ModelGetTexture(ghost->model, 0, &texture, nullptr);
    if (!texture)
        return;
    const ConstColorInfo* color = ConstColorGetInfo(colorId);
    GrTextureAdjustColor(texture, color->brightness, color->contrast, color->hue, color->saturation, color->value);
    HandleClose(texture);
}

void GhostPlaySequence(Ghost* ghost, uint32_t key) {
    ModelSeqStart(ghost->model, key, 0);
}

Ghost* GhostFindWater(AgentId agent) {
    for (const WaterEntry& entry : Ghosts().water) {
        if (entry.agent == agent)
            return entry.ghost;
    }
    return nullptr;
}

void GhostDestroyLater(Ghost* ghost, float delay) {
    // Leaves the registry now rather than when the delay runs out, so GhostFindWater no longer
    // returns a ghost that is about to end.
    if (ghost->flags & GHOST_FLAG_WATER_EFFECT)
        ForgetWater(ghost);
    AddTrigger(ghost, TRIGGER_TYPE_GHOST_DESTROY_START, delay);
}

void GhostSetEndCallback(Ghost* ghost, void (*func)(Ghost* ghost)) {
    ghost->endCallback = func;
}

// Closes the model and cancels the triggers at once, but parks the object on the released list.
// The memory is not reused before the next GhostUpdateAll.
void GhostRelease(Ghost* ghost) {
    HandleCloseSafe(ghost->model);
    ghost->model = nullptr;
    CancelTriggers(ghost);
    ForgetWater(ghost);
    ghost->link.Unlink();
    Ghosts().released.Link(ghost);
}

void GhostUpdateAll(float elapsed, TArray<HGrModel>* models) {
    GhostState& state = Ghosts();
    // Ghosts released since the last update become reusable here, before the active ones are
    // walked.
    while (Ghost* ghost = state.released.Head()) {
        ghost->link.Unlink();
        state.free.Link(ghost);
    }
    for (Ghost* ghost = state.active.Head(); ghost; ghost = state.active.Next(ghost)) {
        if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT)
            Follow(ghost);
        // A face target wins over the followed agent's facing. A target 3 and 4 units away has
        // length 5 and gives the direction 0.6, 0.8.
        if (ghost->flags & GHOST_FLAG_FACE_TARGET) {
            if (CAgentView* target = ManagerFindAgent(ghost->secondAgent)) {
                Vec2 d = {target->m_position.x - ghost->position.x, target->m_position.y - ghost->position.y};
                float length = std::sqrt(d.x * d.x + d.y * d.y);
                ghost->direction = length > 0 ? Vec2{d.x / length, d.y / length} : Vec2{0, 0};
                ghost->flags |= GHOST_FLAG_DIRTY;
            }
        } else if (ghost->flags & GHOST_FLAG_FOLLOW_AGENT) {
            if (CAgentView* view = ManagerFindAgent(ghost->agent)) {
                ghost->direction = view->m_facing;
                ghost->flags |= GHOST_FLAG_DIRTY;
            }
        }
        // A target at the ghost's own spot gives a zero vector, which is no usable forward
        // direction, so the default along x takes its place.
        if (ghost->direction.x == 0 && ghost->direction.y == 0)
            ghost->direction = {1, 0};
        if (ghost->flags & GHOST_FLAG_DIRTY) {
            const float where[3] = {ghost->position.x, ghost->position.y, ghost->position.z};
            const float forward[3] = {ghost->direction.x, ghost->direction.y, 0};
            ModelSetPosition(ghost->model, where, forward);
        }
        // The dying flag is passed on here, and the dirty flag is dropped after use so that an
        // unmoved ghost skips ModelSetPosition next time.
        ModelAnimate(ghost->model, elapsed, models, ghost->flags & GHOST_FLAG_DYING);
        ghost->flags &= ~GHOST_FLAG_DIRTY;
    }
}

void GhostShutdown() {
    GhostState& state = Ghosts();
    // Active ghosts go first, because GhostRelease moves them to the released list, which the loop
    // below then deletes.
    while (Ghost* ghost = state.active.Head())
        GhostRelease(ghost);
    for (TList<Ghost>* list : {&state.released, &state.free}) {
        while (Ghost* ghost = list->Head()) {
            ghost->link.Unlink();
            MemDeleteObject(ghost);
        }
    }
    state.water.Clear();
}

uint32_t GhostTestCount(uint32_t fileId) {
    uint32_t count = 0;
    for (Ghost* ghost = Ghosts().active.Head(); ghost; ghost = Ghosts().active.Next(ghost)) {
        wchar_t name[FILE_ID_NAME_CHARS] = {};
        ModelGetFileName(ghost->model, FILE_ID_NAME_CHARS, name);
        // A fileId of 0 counts each ghost; otherwise the id is read back from the model's file
        // name.
        count += !fileId || ExtractArchiveFileId(name, nullptr) == fileId;
    }
    return count;
}

Vec3 GhostTestPosition(const Ghost* ghost) {
    return ghost->position;
}
