// The compass's agent dots, target ring, quest marker and heading arrow of compasstarget.h.
#include "ui/game/compass/compasstarget.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/gr/grbuild.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grtransform.h"
#include "ui/game/compass/compassgeom.h"
#include "ui/game/compass/compassquad.h"
#include "ui/game/compass/compassquesteffect.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"

namespace {

// The player's choice to keep north up: the heading arrow then stands for the controlled agent.
const uint32_t PREF_COMPASS_FIXED = 92;

const float TARGET_PI = std::numbers::pi_v<float>;
// Squared so that the disc tests need no square root.
const float TARGET_DISC_SQUARED = COMPASS_DISC_RADIUS * COMPASS_DISC_RADIUS;

// Kinds of agents in drawing order: the views' kind mask and the dot's style (bit 0 dims the
// colour, bit 1 takes the right half of the dot art).
struct TargetKind {
    uint32_t mask;
    uint32_t style;
};
// The order counts twice: later kinds are drawn over earlier ones, and earlier kinds take their
// places first when COMPASS_TARGET_DOTS is reached.
const TargetKind TARGET_KINDS[] = {{0xFC0008, 1}, {0x140900, 1}, {0x40001, 1}, {0x1F8D0, 2},
                                   {0x1F808, 0},  {0x5F900, 0},  {0x801, 0}};
const uint32_t TARGET_STYLE_DIM = 0x1;
const uint32_t TARGET_STYLE_RIGHT_HALF = 0x2;

const uint32_t TARGET_MODEL_GROUP = 6;
const uint32_t TARGET_DOT_ART = 50465;
const uint32_t TARGET_RING_ART = 50466;
const uint32_t TARGET_QUEST_ART = 111829;
const uint32_t TARGET_ARROW_ART = 23867;
const uint32_t TARGET_OBSERVER_ARROW_ART = 158487;
const uint32_t TARGET_QUEST_SOUND = 122702;
const uint32_t TARGET_RING_COLOR = 0xFFFFFF00;
const uint32_t TARGET_ARROW_FVF = GR_FVF_POSITION | GR_FVF_TEXCOORDS(1);
// The dot art's lower rows belong to no dot.
const float TARGET_DOT_TEX_BOTTOM = 0.484375f;

// The quest marker: one turn of its phase in 16 seconds; inside this reach it fades toward the centre.
const float TARGET_QUEST_TURN_SECONDS = 16;
const float TARGET_QUEST_FADE_REACH = 0.1015625f;
const uint32_t TARGET_QUEST_FLASH_CHILD = 0;
const float TARGET_QUEST_FLASH_HALF = 32.5f;

const uint32_t TARGET_CONTENT_LAYER_LOW = 4;
const uint32_t TARGET_CONTENT_LAYER_HIGH = 8;

struct TargetArrowVertex {
    float x, y, z, u, v;
};

// A 32 by 32 quad whose origin lies 4.5 below its middle; the arrow turns about that point. The
// texture coordinates stay 1/64 inside each edge of the art.
const TargetArrowVertex TARGET_ARROW_VERTICES[4] = {{-16, 20.5f, 0, 0.015625f, 0.015625f},
                                                    {16, 20.5f, 0, 0.984375f, 0.015625f},
                                                    {-16, -11.5f, 0, 0.015625f, 0.984375f},
                                                    {16, -11.5f, 0, 0.984375f, 0.984375f}};
const uint16_t TARGET_ARROW_INDICES[6] = {0, 1, 2, 2, 1, 3};

}  // namespace

// State of one compass's targets. Entry i of agents, positions and colors describes the same dot,
// and CompassTargetUpdate rebuilds all three. The struct owns the dynaset and the models, each of
// which may be null when it could not be made.
struct CompassTarget {
    uint32_t frameId = 0;
    MathRect square = {};
    TArray<AgentId> agents{64};
    // Compass positions without the square's y1, which TargetWriteDot and CompassTargetTestGetDot
    // add.
    TArray<Vec2> positions{32};
    // Where each kind's dots begin in agents, and where the last ends.
    uint32_t kindStart[std::size(TARGET_KINDS) + 1] = {};
    // The agents of the kind being gathered, before the disc test; reused from kind to kind.
    TArray<AgentId> scratch{64};
    // Filled while the vertices are written, so it stays empty when there is no dynaset.
    TArray<uint32_t> colors{64};
    HGrDynaset dots = nullptr;
    HGrModel dotModel = nullptr;
    HGrModel questModel = nullptr;
    HGrModel ringModel = nullptr;
    HGrModel arrowModel = nullptr;
    AgentId target = 0;
    uint32_t questId = COMPASS_QUEST_NONE;
    // Both coordinates infinite means there is no quest; TargetHasQuest tests for exactly that.
    Vec2 questPos = {INFINITY, INFINITY};
    float phase = 0;
};

namespace {

float TargetSide(const CompassTarget* targets) {
    return std::fmin(targets->square.x2 - targets->square.x1, targets->square.y2 - targets->square.y1);
}

bool TargetHasQuest(const CompassTarget* targets) {
    return !(targets->questPos.x == INFINITY && targets->questPos.y == INFINITY);
}

// A model of one part; null when the art or the geometry cannot be made.
HGrModel TargetCreateModel(HGrGeometry geometry, uint32_t art, uint32_t textureFlags, uint32_t texOp,
                           uint32_t layerFlags, uint32_t sortOrder) {
    // Only the material's handle is closed here; the geometry stays the caller's to close.
    HGrMaterial material = geometry ? UiArtMaterial(art, textureFlags, texOp, layerFlags, 0, sortOrder) : nullptr;
    HGrModel model = material ? GrModelCreate(1, &geometry, &material, nullptr, nullptr) : nullptr;
    HandleCloseSafe(material);
    if (model)
        GrModelSetGroup(model, TARGET_MODEL_GROUP);
    return model;
}

HGrModel TargetCreateQuad(uint32_t art, uint32_t textureFlags, uint32_t texOp, uint32_t layerFlags, uint32_t sortOrder) {
    HGrMaterial material = UiArtMaterial(art, textureFlags, texOp, layerFlags, 0, sortOrder);
    // The quad is one unit wide and centred on the origin, so a scale is directly its side length
    // and a rotation turns it about its middle.
    HGrModel model = material ? GrBuildQuadModel(MathRect{-0.5f, -0.5f, 0.5f, 0.5f}, 0, GR_BUILD_MAP_UNIT, material)
                              : nullptr;
    HandleCloseSafe(material);
    if (model)
        GrModelSetGroup(model, TARGET_MODEL_GROUP);
    return model;
}

HGrModel TargetCreateArrow() {
    HGrGeoset geoset = GrGeosetCreate(4, TARGET_ARROW_FVF, TARGET_ARROW_VERTICES, 6, TARGET_ARROW_INDICES, 0);
    // The art is chosen once, when the arrow is made; a later change of the observer state does
    // not swap it.
    uint32_t art = MissionCliIsObserver() ? TARGET_OBSERVER_ARROW_ART : TARGET_ARROW_ART;
    HGrModel model = TargetCreateModel(geoset, art, 16, 7, 402, 0);
    HandleCloseSafe(geoset);
    return model;
}

void TargetShow(HGrModel model, bool shown) {
    if (model)
        GrModelSetVisible(model, shown);
}

// Starting sizes only. TargetWriteDot and TargetPlaceQuest replace the whole transform once there
// is something to place.
void TargetSetScaleTransforms(CompassTarget* targets) {
    float side = TargetSide(targets);
    if (targets->ringModel) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, side * 6 / 256);
        GrModelSetTransform(targets->ringModel, 0);
    }
    if (targets->questModel) {
        GrTransformIdentity(GR_TRANSFORM_WORLD);
        GrTransformScale(GR_TRANSFORM_WORLD, side * 16 / 256);
        GrModelSetTransform(targets->questModel, 0);
    }
}

// The disc offset of world point `world` from `centre`, in units of the square. Scaled before the
// division, a point at the disc's range lands exactly on the rim.
Vec2 TargetOffset(Vec2 centre, Vec2 world) {
    return {(world.x - centre.x) * COMPASS_DISC_RADIUS / COMPASS_RANGE,
            (world.y - centre.y) * COMPASS_DISC_RADIUS / COMPASS_RANGE};
}

// Appends the agents of one kind that lie inside the disc, with their compass positions.
void TargetAddKind(CompassTarget* targets, uint32_t mask, Vec2 centre, Vec2 orientation, bool skipControlled) {
    targets->scratch.SetCount(0);
    AvEnumAgents(mask, &targets->scratch);
    // Zero stands for no agent, so nobody is left out unless the caller asks for it.
    AgentId controlled = skipControlled ? AvGetControlledAgent() : 0;
    float width = targets->square.x2 - targets->square.x1, height = targets->square.y2 - targets->square.y1;
    for (AgentId agent : targets->scratch) {
        // Once the limit is reached, the remaining agents of this kind and of later kinds get no
        // dot.
        if (agent == controlled || targets->agents.Count() == COMPASS_TARGET_DOTS)
            continue;
        Vec2 world;
        AgentGetPosition(&world, agent);
        Vec2 n = TargetOffset(centre, world);
        // Written as a negated test so that a position that is not a number is dropped too. A
        // point exactly on the rim counts as inside.
        if (!(n.x * n.x + n.y * n.y <= TARGET_DISC_SQUARED))
            continue;
        Vec2 r = CompassRotate(n, orientation);
        targets->agents.Add(agent);
        targets->positions.Add(Vec2{(r.x + 0.5f) * width, (r.y + 0.5f) * height});
    }
}

uint32_t TargetDotColor(AgentId agent, uint32_t style) {
    uint32_t color = 0;
    AvAgentGetDotColor(&color, agent, 0);
    if (style & TARGET_STYLE_DIM)
        color = (color & 0xFF000000) | (color >> 1 & 0x7F7F7F);
    return color;
}

// Writes the four corners of one dot and, when its agent is the target, puts the ring around it.
// Must be called with index counting up from zero, because the colour is appended rather than
// stored at index.
void TargetWriteDot(CompassTarget* targets, uint32_t index, uint32_t style, CompassQuadVertex* v) {
    // Half the dot's side: in a square of side 256 the dot is 12 across, and the ring below, at 3
    // * half, is 18.
    float half = TargetSide(targets) * 6 / 256;
    AgentId agent = targets->agents[index];
    uint32_t color = TargetDotColor(agent, style);
    targets->colors.Add(color);
    float s0 = style & TARGET_STYLE_RIGHT_HALF ? 0.5f : 0;
    float x = targets->positions[index].x, y = targets->positions[index].y + targets->square.y1;
    v[0] = {x - half, y + half, 0, color, s0, 0};
    v[1] = {x + half, y + half, 0, color, s0 + 0.5f, 0};
    v[2] = {x - half, y - half, 0, color, s0, TARGET_DOT_TEX_BOTTOM};
    v[3] = {x + half, y - half, 0, color, s0 + 0.5f, TARGET_DOT_TEX_BOTTOM};
    if (agent != targets->target || !targets->ringModel)
        return;
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{x, y, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, 3 * half);
    GrModelSetTransform(targets->ringModel, 0);
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    // Gives the ring the same half of its art as the dot: for a right-half style, 0 to 1 across
    // the quad becomes 0.5 to 1.
    GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{s0, 0, 0});
    GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0.5f, 1});
    GrModelSetTexTransform0(targets->ringModel, 0);
    TargetShow(targets->ringModel, true);
}

// Gathers the agents of all kinds first, since the vertex buffer is locked for the exact number of
// dots, then writes them kind by kind with each kind's style.
void TargetBuildDots(CompassTarget* targets, Vec2 centre, Vec2 orientation, bool fixed) {
    targets->agents.SetCount(0);
    targets->positions.SetCount(0);
    targets->colors.SetCount(0);
    for (uint32_t kind = 0; kind < std::size(TARGET_KINDS); ++kind) {
        // Taken before the kind's agents are added, so a kind without dots starts where the next
        // one does: 3, 0 and 2 dots give starts of 0, 3, 3 and an end of 5.
        targets->kindStart[kind] = targets->agents.Count();
        TargetAddKind(targets, TARGET_KINDS[kind].mask, centre, orientation, fixed);
    }
    const uint32_t count = targets->agents.Count();
    targets->kindStart[std::size(TARGET_KINDS)] = count;
    if (!targets->dots)
        return;
    auto* vertices = static_cast<CompassQuadVertex*>(GrDynasetLockVertices(targets->dots, count * 4));
    for (uint32_t kind = 0; kind < std::size(TARGET_KINDS); ++kind) {
        for (uint32_t i = targets->kindStart[kind]; i < targets->kindStart[kind + 1]; ++i)
            TargetWriteDot(targets, i, TARGET_KINDS[kind].style, &vertices[i * 4]);
    }
    GrDynasetUnlockVertices(targets->dots, GrVec3{0, 0, 0}, GrVec3{256, 256, 256});
    CompassQuadSetIndices(targets->dots, count);
}

// Shows the arrow only when north is kept up and there is a controlled agent. TargetBuildDots
// leaves that agent out under the same setting, so the arrow takes the place of its dot.
void TargetPlaceArrow(CompassTarget* targets, Vec2 centre, Vec2 orientation, Vec2 direction, bool fixed) {
    AgentId controlled = AvGetControlledAgent();
    if (!targets->arrowModel)
        return;
    if (!fixed || !controlled) {
        TargetShow(targets->arrowModel, false);
        return;
    }
    Vec2 world;
    AgentGetPosition(&world, controlled);
    Vec2 p = CompassProject(targets->square, centre, orientation, world);
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    // Turns the arrow and moves it to p. Direction (0, 1) leaves it upright; (1, 0) swings its top
    // round to (-1, 0), the left.
    GrTransformMultiplyAxes(GR_TRANSFORM_WORLD, GrAxis{direction.y, -direction.x, 0, p.x},
                            GrAxis{direction.x, direction.y, 0, p.y}, GrAxis{0, 0, 1, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, TargetSide(targets) * 0.6f / 256);
    GrModelSetTransform(targets->arrowModel, 0);
    TargetShow(targets->arrowModel, true);
}

// Advances the marker's animation and places it: a star inside the disc, an arrow on the rim when
// the quest lies beyond. It moves the flash along as well, so it must run on each update while a
// quest is set.
void TargetPlaceQuest(CompassTarget* targets, Vec2 centre, Vec2 orientation, float seconds) {
    if (!TargetHasQuest(targets) || !targets->questModel)
        return;
    // The phase runs downward and is wrapped by a single addition, which is enough for steps of up
    // to 16 seconds.
    targets->phase -= seconds / TARGET_QUEST_TURN_SECONDS * 2 * TARGET_PI;
    if (targets->phase < 0)
        targets->phase += 2 * TARGET_PI;
    Vec2 n = TargetOffset(centre, targets->questPos);
    Vec2 r = CompassRotate(n, orientation);
    float angle = std::atan2(r.y, r.x);
    // Far beyond the disc the squares would overflow; the rim direction must still come out.
    float reach = std::hypot(n.x, n.y);
    uint32_t color;
    float pulse;
    GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
    // If the square overflows to infinity it still compares as greater, so a very distant quest
    // takes this branch.
    if (reach * reach > TARGET_DISC_SQUARED) {
        // The right half of the art, an arrow, on the rim toward the quest.
        GrTransformTranslate(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0, 0});
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 1, 1});
        // Shortens the offset to the disc's radius and keeps its direction: with radius R, (3R,
        // 4R) has reach 5R and becomes (0.6R, 0.8R).
        n = {n.x * COMPASS_DISC_RADIUS / reach, n.y * COMPASS_DISC_RADIUS / reach};
        color = 0xFFFFFFFF;
        // Swings between 1.4 and 1.6, twelve times per turn of the phase. A whole number of swings
        // keeps the size from jumping where the phase wraps; the same holds for the eight swings
        // of the star.
        pulse = std::sin(12 * targets->phase) * 0.1f + 1.5f;
    } else {
        // The left half, a star that turns with the phase.
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 1, 1});
        // Clear at the centre and opaque from the fade reach outward; at half that reach, 127.5 is
        // rounded down to 127.
        uint32_t alpha = reach >= TARGET_QUEST_FADE_REACH ? 255
                                                          : uint32_t(std::floor(reach * 255 / TARGET_QUEST_FADE_REACH));
        color = alpha << 24 | 0xFFFFFF;
        angle += targets->phase;
        pulse = std::sin(8 * targets->phase) * 0.2f + 1.0f;
    }
    GrModelSetTexTransform0(targets->questModel, 0);
    GrModelSetColor(targets->questModel, &color);
    float side = TargetSide(targets);
    r = CompassRotate(n, orientation);
    Vec2 p = {(r.x + 0.5f) * side, targets->square.y1 + (r.y + 0.5f) * side};
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, GrVec3{p.x, p.y, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, pulse * 16 * side / 256);
    // Added last, so it acts first: the quad turns about its own middle before it is scaled and
    // moved.
    GrTransformRotate(GR_TRANSFORM_WORLD, angle, GrVec3{0, 0, -1});
    GrModelSetTransform(targets->questModel, 0);
    // Keeps the flash centred on the marker. The frame is looked up by child id each time, because
    // a flash destroys itself when its second is over.
    if (uint32_t flash = FrameGetChild(targets->frameId, TARGET_QUEST_FLASH_CHILD))
        FrameSetPosition(flash, Vec2{p.x - TARGET_QUEST_FLASH_HALF, p.y - TARGET_QUEST_FLASH_HALF});
}

void TargetEndFlash(const CompassTarget* targets) {
    if (uint32_t flash = FrameGetChild(targets->frameId, TARGET_QUEST_FLASH_CHILD))
        FrameDestroy(flash);
}

}  // namespace

// Makes the parts and takes up a challenge that is already current, so that a compass made later
// still shows it. A part that cannot be made stays null, and the other functions pass it over.
CompassTarget* CompassTargetCreate(uint32_t frameId, const MathRect& square) {
    auto* targets = MemNewObject<CompassTarget>(__FILE__, __LINE__);
    targets->frameId = frameId;
    targets->square = square;
    targets->dots = GrDynasetCreate(COMPASS_QUAD_FVF, 0);
    targets->dotModel = TargetCreateModel(targets->dots, TARGET_DOT_ART, 32, 7, 482, 10);
    targets->questModel = TargetCreateQuad(TARGET_QUEST_ART, 16, 7, 2458, 11);
    targets->ringModel = TargetCreateQuad(TARGET_RING_ART, 32, 4, 2458, 11);
    targets->arrowModel = TargetCreateArrow();
    if (targets->ringModel) {
        GrModelSetColor(targets->ringModel, &TARGET_RING_COLOR);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        GrTransformScaleXyz(GR_TRANSFORM_TEXTURE0, GrVec3{0.5f, 0.5f, 1});
        GrModelSetTexTransform0(targets->ringModel, 0);
    }
    TargetSetScaleTransforms(targets);
    uint32_t quest = 0;
    CharCliMsgPoint location = {};
    if (CharCliChallengeGetCurrent(&quest, &location, nullptr) && !(location.x == INFINITY && location.y == INFINITY)) {
        targets->questId = quest;
        targets->questPos = {location.x, location.y};
        TargetShow(targets->questModel, true);
    } else {
        CompassTargetClearQuest(targets);
    }
    return targets;
}

void CompassTargetDestroy(CompassTarget* targets) {
    if (!targets)
        return;
    HandleCloseSafe(targets->dotModel);
    HandleCloseSafe(targets->questModel);
    HandleCloseSafe(targets->ringModel);
    HandleCloseSafe(targets->arrowModel);
    HandleCloseSafe(targets->dots);
    MemDeleteObject(targets);
}

// Only stores the square; dots, arrow and quest marker move to it at the next CompassTargetUpdate.
void CompassTargetSetRect(CompassTarget* targets, const MathRect& square) {
    targets->square = square;
}

// Hidden parts are added as well, since TargetShow switches them on and off without a content
// rebuild.
void CompassTargetAddContent(const CompassTarget* targets, const CompassContent& content) {
    const struct {
        HGrModel model;
        uint32_t layer;
    } parts[] = {{targets->dotModel, TARGET_CONTENT_LAYER_LOW},
                 {targets->questModel, TARGET_CONTENT_LAYER_HIGH},
                 {targets->ringModel, TARGET_CONTENT_LAYER_LOW},
                 {targets->arrowModel, TARGET_CONTENT_LAYER_HIGH}};
    for (const auto& part : parts) {
        if (part.model)
            CompassContentAdd(content, 1, &part.model, part.layer);
    }
}

// The order matters: the target is chosen and the ring hidden before the dots are built, because
// TargetWriteDot shows the ring again only if the target has a dot. A target outside the disc, or
// one the arrow stands for, therefore has no ring.
void CompassTargetUpdate(CompassTarget* targets, Vec2 centre, Vec2 orientation, Vec2 direction, float seconds) {
    targets->target = MissionCliIsObserver() ? AvGetControlledAgent() : AvSelectGetTarget();
    TargetShow(targets->ringModel, false);
    bool fixed = PrefGetFlag(PREF_COMPASS_FIXED);
    TargetBuildDots(targets, centre, orientation, fixed);
    TargetPlaceArrow(targets, centre, orientation, direction, fixed);
    TargetPlaceQuest(targets, centre, orientation, seconds);
}

// The marker takes its new place at the next CompassTargetUpdate. With flash set, a flash still
// running is ended first, as both would use the same child id.
void CompassTargetSetQuest(CompassTarget* targets, uint32_t challengeId, Vec2 location, bool flash) {
    targets->questId = challengeId;
    targets->questPos = location;
    TargetShow(targets->questModel, true);
    if (!flash)
        return;
    TargetEndFlash(targets);
    float size = COMPASS_QUEST_EFFECT_SIZE;
    // EffectInit copies the size out of the create parameter, so a pointer to a local variable
    // will do.
    uint32_t frame = FrameCreate(targets->frameId, 0, TARGET_QUEST_FLASH_CHILD, CompassQuestEffectProc, &size, nullptr);
    FrameSetDepth(frame, 1);
    FrameSetSize(frame, Vec2{size, size});
    UiPlaySound(TARGET_QUEST_SOUND, false);
}

// Leaves questId as it is, so CompassTargetGetQuest still returns the last id after the marker is
// gone.
void CompassTargetClearQuest(CompassTarget* targets) {
    targets->questPos = {INFINITY, INFINITY};
    TargetShow(targets->questModel, false);
    TargetEndFlash(targets);
}

uint32_t CompassTargetGetQuest(const CompassTarget* targets) {
    return targets->questId;
}

bool CompassTargetTestGetDot(const CompassTarget* targets, uint32_t index, uint32_t* agent, Vec2* position,
                             uint32_t* color) {
    // Checked against colors, the last of the three arrays to be filled, so an index that passes
    // is valid in all of them.
    if (index >= targets->colors.Count())
        return false;
    *agent = targets->agents[index];
    *position = {targets->positions[index].x, targets->positions[index].y + targets->square.y1};
    *color = targets->colors[index];
    return true;
}
