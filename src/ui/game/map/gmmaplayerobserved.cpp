// The map window's observed agents of gmmapwindowint.h: for observers, every agent as a dot 14
// pixels wide in its side's colour, the controlled one ringed; a click selects an agent.
#include <algorithm>
#include <cmath>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtransform.h"
#include "ui/game/compass/compassquad.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/map/gmmapart.h"
#include "ui/game/map/gmmapwindowint.h"

namespace {

// Kinds of agents in drawing order: the views' kind mask and the dot's style (bit 0 dims the
// colour, bit 1 takes the right half of the dot art).
struct ObservedKind {
    uint32_t mask;
    uint32_t style;
};
// The masks overlap, so one agent can be listed, and drawn, under several rows. A view of kind
// 0x100 matches 0x140900 and 0x5F900 and gets two dots, the later one on top with its own style.
const ObservedKind OBSERVED_KINDS[] = {{0xFC0008, 1}, {0x140900, 1}, {0x40001, 1}, {0x1F8D0, 2},
                                       {0x1F808, 0},  {0x5F900, 0},  {0x801, 0}};
const uint32_t OBSERVED_STYLE_DIM = 0x1;
const uint32_t OBSERVED_STYLE_RIGHT_HALF = 0x2;
// A dynaset's indices are 16-bit: the dots stop before 65,536 vertices.
const uint32_t OBSERVED_DOTS_MAX = 0xFFFF / 4;

const uint32_t DOT_ART = 50465;
const uint32_t RING_ART = 50466;
const uint32_t ART_TEXTURE_FLAGS = 0;
const uint32_t DOT_TEX_OP = 7;
const uint32_t DOT_LAYER_FLAGS = 482;
const uint32_t DOT_SORT_ORDER = 10;
const uint32_t RING_TEX_OP = 4;
const uint32_t RING_LAYER_FLAGS = 2458;
const uint32_t RING_SORT_ORDER = 11;
const uint32_t RING_COLOR = 0xFFFFFF00;
const uint32_t MODEL_GROUP = 6;
// Dots are 14 pixels wide, the ring three halves of that; the dot art's lower rows are no dot.
const float DOT_HALF_PIXELS = 7;
const float RING_SCALE = 3;
const float DOT_TEX_BOTTOM = 0.484375f;
const float RING_START_SCALE = 7;

// Both carry the due-to-click bit. The test sees 3 for a double click and 6 for a single one,
// which alone forbids interaction.
const uint32_t SELECT_DOUBLE_CLICK = GM_SELECT_FLAG_DBL_CLICK | GM_SELECT_FLAG_DUE_TO_CLICK;
const uint32_t SELECT_CLICK = GM_SELECT_FLAG_DUE_TO_CLICK | GM_SELECT_FLAG_NO_INTERACT;

// Returns null when the art does not load. The texture handle is released here either way, so the
// caller has only the material to close.
HGrMaterial ArtMaterial(uint32_t fileId, uint32_t texOp, uint32_t layerFlags, uint32_t sortOrder) {
    HGrTexture texture = GmMapArtTexture(fileId, ART_TEXTURE_FLAGS);
    const int32_t texTransform = 0;
    HGrMaterial material =
        texture ? GrMaterialCreate(1, &texture, &texOp, &layerFlags, nullptr, &texTransform, 0, sortOrder) : nullptr;
    HandleCloseSafe(texture);
    return material;
}

// Update rebuilds the agent and position lists and the vertices from the current views; the mouse
// handlers then search those lists, so they see the agents as of the last Update. Each of the two
// models may be null, and the layer works on without it.
struct GmMapLayerObserved : GmMapLayer {
    explicit GmMapLayerObserved(GmMapViewport* viewport);
    ~GmMapLayerObserved() override {
        HandleCloseSafe(dotModel);
        HandleCloseSafe(ringModel);
        HandleCloseSafe(dots);
    }
    void Update(float dt) override;
    bool MouseDown(const FrameMsgMouse& mouse) override;
    void MouseMove(const FrameMsgMouse& mouse) override;
    void UiMessage(uint32_t msgId, const void* data, uint32_t value) override;
    void Draw() override;
    void WriteDot(uint32_t index, uint32_t style, CompassQuadVertex* v);
    AgentId HitTest(const FrameMsgMouse& mouse) const;

    // Runs parallel to `positions`: entry i of both belongs to dot i, so they must grow and be
    // emptied together.
    TArray<AgentId> agents;
    HGrDynaset dots = nullptr;
    TArray<AgentId> scratch;
    // Set by a click on a dot and used up by the next change of the controlled agent.
    bool suppressRecentre = false;
    // The box around the dots of the current Update: reset there, widened by WriteDot, and handed
    // over when the vertices are unlocked.
    GrVec3 boundsMax = {}, boundsMin = {};
    HGrModel dotModel = nullptr;
    // In map units with y negated, since map y grows downwards and the models' y upwards.
    TArray<Vec2> positions;
    // Where each kind's agents end in `agents`.
    uint32_t kindEnd[sizeof(OBSERVED_KINDS) / sizeof(OBSERVED_KINDS[0])] = {};
    AgentId controlled = 0;
    HGrModel ringModel = nullptr;
    // The agent whose tooltip is up, 0 for none.
    AgentId hovered = 0;
};

GmMapLayerObserved::GmMapLayerObserved(GmMapViewport* viewport) : GmMapLayer(viewport) {
    agents.SetChunk(64);
    positions.SetChunk(32);
    dots = GrDynasetCreate(COMPASS_QUAD_FVF, 0);
    HGrMaterial dotMaterial = ArtMaterial(DOT_ART, DOT_TEX_OP, DOT_LAYER_FLAGS, DOT_SORT_ORDER);
    if (dots && dotMaterial)
        dotModel = GrModelCreate(1, &dots, &dotMaterial, nullptr, nullptr);
    HandleCloseSafe(dotMaterial);
    HGrMaterial ringMaterial = ArtMaterial(RING_ART, RING_TEX_OP, RING_LAYER_FLAGS, RING_SORT_ORDER);
    // A unit quad about the origin, so that a later scale is the ring's width and a translation
    // its centre.
    ringModel = ringMaterial ? GrBuildQuadModel(MathRect{-0.5f, -0.5f, 0.5f, 0.5f}, 0, 1, ringMaterial) : nullptr;
    HandleCloseSafe(ringMaterial);
    const uint32_t clear = 0;
    for (HGrModel model : {dotModel, ringModel}) {
        if (model)
            GrModelSetGroup(model, MODEL_GROUP);
    }
    // Until WriteDot meets the controlled agent the ring has colour 0 and a placeholder size.
    if (ringModel) {
        GrTransformPush(GR_TRANSFORM_WORLD);
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, RING_START_SCALE);
        GrModelSetTransform(ringModel, 0);
        GrTransformPop(GR_TRANSFORM_WORLD, 1);
        GrModelSetColor(ringModel, &clear);
    }
    FrameSubscribe(viewport->frameId, UI_MSG_CONTROLLED_AGENT_CHANGED);
}

// Fills the four vertices at `v` for dot `index`, widens the bounds and, for the controlled agent,
// places the ring. An agent listed under several kinds moves the ring each time, so it ends up
// matching the last dot written.
void GmMapLayerObserved::WriteDot(uint32_t index, uint32_t style, CompassQuadVertex* v) {
    const AgentId agent = agents[index];
    uint32_t color = 0;
    AvAgentGetDotColor(&color, agent, 0);
    if (style & OBSERVED_STYLE_DIM)
        color = (color & 0xFF000000) | (color >> 1 & 0x7F7F7F);
    const float u0 = style & OBSERVED_STYLE_RIGHT_HALF ? 0.5f : 0;
    // Dividing by the zoom keeps the dot's size on screen constant: at zoom 2.5 the half width is
    // 7 / 2.5 = 2.8 map units.
    const float m = DOT_HALF_PIXELS / viewport->Zoom();
    const float x = positions[index].x, y = positions[index].y;
    v[0] = {x - m, y + m, 0, color, u0, 0};
    v[1] = {x + m, y + m, 0, color, u0 + 0.5f, 0};
    v[2] = {x - m, y - m, 0, color, u0, DOT_TEX_BOTTOM};
    v[3] = {x + m, y - m, 0, color, u0 + 0.5f, DOT_TEX_BOTTOM};
    boundsMin = {std::min(boundsMin.x, x - m), std::min(boundsMin.y, y - m), 0};
    boundsMax = {std::max(boundsMax.x, x + m), std::max(boundsMax.y, y + m), 0};
    if (agent != controlled || !ringModel)
        return;
    GrTransformPush(GR_TRANSFORM_WORLD);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{x, y, 0});
    // At zoom 2.5 this is 3 * 2.8 = 8.4 map units, or 21 pixels across.
    GrTransformScale(GR_TRANSFORM_WORLD, RING_SCALE * m);
    GrModelSetTransform(ringModel, 0);
    GrTransformPop(GR_TRANSFORM_WORLD, 1);
    GrTransformPush(GR_TRANSFORM_TEXTURE0);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    // The ring art has halves like the dot art. Scaling by 0.5 and shifting by u0 maps the quad's
    // 0..1 to 0..0.5 or 0.5..1, the same half the dot uses.
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{u0, 0, 0});
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0.5f, 1});
    GrModelSetTexTransform0(ringModel, 0);
    GrTransformPop(GR_TRANSFORM_TEXTURE0, 1);
    GrModelSetColor(ringModel, &RING_COLOR);
}

void GmMapLayerObserved::Update(float) {
    // Inverted infinities let the first dot's corners replace both bounds.
    boundsMax = {-INFINITY, -INFINITY, -INFINITY};
    boundsMin = {INFINITY, INFINITY, INFINITY};
    controlled = AvGetControlledAgent();
    const uint32_t clear = 0;
    // Cleared on every Update, so no ring stays behind when the controlled agent is not among the
    // dots.
    if (ringModel)
        GrModelSetColor(ringModel, &clear);
    agents.SetCount(0);
    positions.SetCount(0);
    uint32_t kind = 0;
    for (const ObservedKind& k : OBSERVED_KINDS) {
        scratch.SetCount(0);
        AvEnumAgents(k.mask, &scratch);
        for (AgentId agent : scratch) {
            // This leaves only the inner loop. The remaining kinds still record their end below,
            // which the style lookup depends on.
            if (agents.Count() == OBSERVED_DOTS_MAX)
                break;
            Vec2 world;
            AgentGetPosition(&world, agent);
            const Vec2 map = GmMapWorldToMap(viewport->area, world);
            agents.Add(agent);
            positions.Add(Vec2{map.x, -map.y});
        }
        // The ends are cumulative and an empty kind repeats the one before: kinds of 2, 0 and 3
        // agents give 2, 2, 5.
        kindEnd[kind++] = agents.Count();
    }
    // The lists are complete by now, so clicks and tooltips work even without a vertex buffer.
    if (!dots)
        return;
    auto* vertex = static_cast<CompassQuadVertex*>(GrDynasetLockVertices(dots, agents.Count() * 4));
    if (vertex) {
        CompassQuadVertex* v = vertex;
        for (uint32_t i = 0, k = 0; i < agents.Count(); ++i, v += 4) {
            // A loop rather than a single step, to pass over empty kinds: with ends 2, 2, 5, dot 2
            // goes from kind 0 straight to kind 2. It stops in range because the last end is the
            // agent count.
            while (i >= kindEnd[k])
                ++k;
            WriteDot(i, OBSERVED_KINDS[k].style, v);
        }
        ASSERT_MSG(v == vertex + agents.Count() * 4, "v == vertex + targetCount * 4");
    }
    // Without a dot the bounds are empty.
    if (!agents.Count())
        boundsMin = boundsMax = {0, 0, 0};
    GrDynasetUnlockVertices(dots, boundsMin, boundsMax);
    CompassQuadSetIndices(dots, agents.Count());
}

// Finds the nearest dot whose centre lies within half a dot's width of the mouse, or 0. The reach
// is a circle, so the corners of the quad do not count.
AgentId GmMapLayerObserved::HitTest(const FrameMsgMouse& mouse) const {
    const Vec2 point = GmMapViewportToMap(viewport, Vec2{mouse.x, mouse.y});
    const float reach = DOT_HALF_PIXELS / viewport->Zoom();
    float best = reach * reach;
    AgentId found = 0;
    for (uint32_t i = 0; i < agents.Count(); ++i) {
        // The stored y is negated and the point's is not, so their sum is the distance.
        const float dx = positions[i].x - point.x, dy = positions[i].y + point.y;
        // On equal distance the later entry wins, which is the dot drawn on top. An agent may have
        // gone since the last Update, hence the validation.
        if (dx * dx + dy * dy <= best && AvValidate(agents[i])) {
            best = dx * dx + dy * dy;
            found = agents[i];
        }
    }
    return found;
}

// Returning true uses up the click; on false the window starts a drag.
bool GmMapLayerObserved::MouseDown(const FrameMsgMouse& mouse) {
    const AgentId agent = HitTest(mouse);
    if (!agent)
        return false;
    // Set before the broadcast, so that it already holds if a listener changes the controlled
    // agent at once.
    suppressRecentre = true;
    GmSelectMsg select = {(mouse.doubleClick & 1) ? SELECT_DOUBLE_CLICK : SELECT_CLICK, agent};
    FrameBroadcast(UI_MSG_SELECT_AGENT, &select, 0);
    return true;
}

// The tooltip is placed once, on entering a dot. An agent without a name counts as none: it
// removes the old tooltip and is looked up again on the next move.
void GmMapLayerObserved::MouseMove(const FrameMsgMouse& mouse) {
    const AgentId agent = HitTest(mouse);
    if (agent == hovered)
        return;
    const wchar_t* name = agent ? CharCliAgentGetName(agent) : nullptr;
    if (name && name[0]) {
        hovered = agent;
        GmMapLayerShowTooltip(viewport, name, mouse);
    } else if (hovered) {
        hovered = 0;
        FrameClearTooltip(viewport->frameId);
    }
}

void GmMapLayerObserved::UiMessage(uint32_t msgId, const void*, uint32_t) {
    if (msgId != UI_MSG_CONTROLLED_AGENT_CHANGED)
        return;
    // The agent the player clicked becomes the observed one: the view stays where it is.
    if (suppressRecentre) {
        // One change only is let through without recentring; the next one moves the view again.
        suppressRecentre = false;
        return;
    }
    viewport->SetCentre(GmMapGetFollowPoint(viewport), false);
}

void GmMapLayerObserved::Draw() {
    GmMapViewportSetRenderTransforms(viewport);
    for (HGrModel model : {dotModel, ringModel}) {
        if (!model)
            continue;
        GrModelsSetFrustum(1, &model);
        GrDeviceDraw(nullptr, 1, &model, 0);
    }
}

}  // namespace

GmMapLayer* GmMapLayerObservedCreate(GmMapViewport* viewport) {
    return MemNewObject<GmMapLayerObserved>(__FILE__, __LINE__, viewport);
}

// The cast is unchecked: `layer` must come from GmMapLayerObservedCreate.
const TArray<uint32_t>& GmMapLayerObservedTestAgents(GmMapLayer* layer) {
    return static_cast<GmMapLayerObserved*>(layer)->agents;
}

const TArray<Vec2>& GmMapLayerObservedTestPositions(GmMapLayer* layer) {
    return static_cast<GmMapLayerObserved*>(layer)->positions;
}
