// The base of every client-side view of an agent (character, gadget and item views derive from
// it): the link to its agent in the predicted world, the rendered position, facing and ground
// frame, the model and its placement, the distance fade, the selection states with their ground
// decal, the name tag the UI draws, and the hit tests of mouse picking. The view manager
// (avmanager.h) creates and destroys views and calls their virtual operations every frame.
// Coordinates are world units with z growing downward; angles radians; elapsed times seconds.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "engine/gr/grmodel.h"
#include "engine/map/mapoverlay.h"
#include "engine/model/model.h"
#include "engine/services/partition.h"

namespace IAgentView {
struct CTrigger;
}

// View kinds; the codes are also the bits of the filter masks.
const uint32_t AV_KIND_CHAR = 219;
const uint32_t AV_KIND_GADGET = 512;
const uint32_t AV_KIND_ITEM = 1024;

// The base's flag bits; bits above VIEW_FLAG_TURNING_RIGHT belong to the kinds.
const uint32_t VIEW_FLAG_GROUND_FAILED = 0x1;
const uint32_t VIEW_FLAG_DRAWN = 0x2;
const uint32_t VIEW_FLAG_KEEP_ALPHA = 0x4;
const uint32_t VIEW_FLAG_HOVERED = 0x8;
const uint32_t VIEW_FLAG_HIGHLIGHTED = 0x10;
const uint32_t VIEW_FLAG_NEAR_FOCUS = 0x20;
const uint32_t VIEW_FLAG_GROUND_ALIGN = 0x40;
const uint32_t VIEW_FLAG_TARGETED = 0x80;
const uint32_t VIEW_FLAG_SECOND_TARGET = 0x100;
const uint32_t VIEW_FLAG_SUSPENDED = 0x200;
const uint32_t VIEW_FLAG_TAG_KINDS = 0x400;
const uint32_t VIEW_FLAG_NO_NEAR_TAG = 0x800;
const uint32_t VIEW_FLAG_NEAR_TAG_KINDS = 0x1000;
const uint32_t VIEW_FLAG_TURNING_LEFT = 0x2000;
const uint32_t VIEW_FLAG_TURNING_RIGHT = 0x4000;

// UI messages the base view posts (FrameBroadcast); each record lives on the poster's stack.
const uint32_t UI_MSG_AGENT_FLOAT_TEXT = 0x1000000d;
const uint32_t UI_MSG_AGENT_FLOAT_NUMBER = 0x1000000f;
const uint32_t UI_MSG_AGENT_FLOAT_MESSAGE = 0x10000011;
const uint32_t UI_MSG_AGENT_TAG_ADDED = 0x10000019;
const uint32_t UI_MSG_AGENT_TAG_REMOVED = 0x1000001a;  // the agent id in place of a record
const uint32_t UI_MSG_AGENT_TAG_CHANGED = 0x1000001b;

// The name-tag decision of a flag word.
struct AvTagState {
    bool tagged;
    bool proximityOnly;  // tagged, but only because the view is near the focus
    int32_t priority;    // -4 highlighted, -5 targeted, else -6
};
AvTagState AvTagStateOf(uint32_t flags);

// Posts UI_MSG_AGENT_TAG_REMOVED for `agent`.
void AvPostTagRemoved(AgentId agent);

// What a kind's GetTagInfo fills; text 0 or empty means no tag.
struct AvTagInfo {
    const wchar_t* text;
    uint32_t forceShow;  // non-zero shows the tag even when it is there by proximity only
    uint32_t color;
    uint32_t dimColor;  // used while the tag is there by proximity only
    uint32_t extra;
};

// The record of UI_MSG_AGENT_TAG_ADDED and UI_MSG_AGENT_TAG_CHANGED.
struct AvTagRecord {
    uint32_t agent;
    uint32_t show;
    uint32_t showAgain;
    const wchar_t* text;
    int32_t priority;
    uint32_t color;
    uint32_t extra;
    uint32_t highlighted;  // 0x100 when highlighted
    const wchar_t* secondText;
    uint32_t secondColor;
    uint32_t secondExtra;
};

// The record of UI_MSG_AGENT_FLOAT_TEXT.
struct AvFloatTextRecord {
    uint32_t agent;
    uint32_t a;
    const wchar_t* text;
    uint32_t color;
    uint32_t b;
    uint32_t c;
};

// The record of UI_MSG_AGENT_FLOAT_NUMBER and UI_MSG_AGENT_FLOAT_MESSAGE; words a post leaves
// unset are 0.
struct AvFloatRecord {
    uint32_t agent;
    uint32_t flag;
    const wchar_t* text;
    uint32_t color;
    uint32_t kind;
    uint32_t unused5;
    uint32_t skill;
    uint32_t noticeMode;
    uint32_t source;
    int32_t value;
};

// Animates `model` by `seconds` and adds new handles to what it draws to `models`, whose owner
// closes them.
void AvAnimateOwned(HModel model, float seconds, TArray<HGrModel>* models);

class CAgentView {
public:
    // A view of `agentId` (0: a view without an agent) of kind `kindMask`; placed where the agent
    // stands and faces.
    CAgentView(AgentId agentId, uint32_t kindMask);
    CAgentView(const CAgentView&) = delete;
    CAgentView& operator=(const CAgentView&) = delete;

    // Slot 0: the colour and art of selection state 0 (highlight) or 1 (target).
    virtual void GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art);
    // Slot 1: the name tag; the secondary record is asked for only while highlighted.
    virtual void GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary);
    // Slot 2. The target-cycling link must already be unlinked.
    virtual ~CAgentView();
    // Slot 3: once per frame: turns, follows the agent, places the model, tests the focus distance.
    virtual void Update(float elapsed);
    // Slot 4: drops everything queued.
    virtual void Flush();
    // Slot 5: the ray (origin, unit direction) against the body cylinder; on a hit *distance
    // shortens to it.
    virtual bool HitTest(const Vec3& origin, const Vec3& direction, float* distance);
    // Slot 6: adds the view's models to `models`; whether it drew.
    virtual bool Render(bool culled, float elapsed, TArray<HGrModel>* models) = 0;
    // Slot 7: kind AND mask; *bias (the pick prefers low biases) is 0.
    virtual uint32_t MatchKind(uint32_t mask, float* bias);
    // Slot 8: a trigger naming this view's agent fired.
    virtual void OnTrigger(IAgentView::CTrigger* trigger);

    // The ground height under `point` (one unit above the surface), cached per point; the normal
    // when asked. A point without ground keeps the last height and normal.
    float QueryGround(const AgentPoint& point, Vec3* normal);
    // Turns toward the agent's rotation; 1 when the facing changed.
    int TurnToward(float elapsed);
    // Forward and up of the ground frame for the ground normal `normal`.
    void ComputeFrame(const Vec3& normal);

    // The view keeps a duplicate of `model`; a previous model is closed.
    void SetModel(HModel model);
    // Hands the model to the manager's deferred release; the view must have one.
    void ReleaseModel();
    // Scale 0 counts as 1; `apply` also scales the model.
    void SetScale(float scale, bool apply);
    void SetGroundAlign(bool on);
    void SetAlpha(uint8_t alpha) { m_alpha = alpha; }
    void SetKeepAlpha(bool on);
    // Fades the model out between 4750 and 5000 units from the camera eye; kinds' Render calls it.
    void UpdateDistanceFade();

    // Selection states, driven by the selection module and the kinds.
    void SetHighlighted(bool on);
    void SetTargeted(bool on);
    void SetSecondTarget(bool on);
    void CreateSelectArt(uint32_t state);

    // Sets or clears `bits` and reports the name tag when its state changed.
    void SetFlag(uint32_t bits, bool on);
    // Reports the name tag for the change from `oldFlags` to `newFlags`; `force` reports even an
    // unchanged state.
    void ReportTag(uint32_t oldFlags, uint32_t newFlags, bool force);
    bool IsTagged() const { return AvTagStateOf(m_flags).tagged; }
    // Reports a tagged view's tag again, as after a change of what its name reads.
    void RefreshTag();

    // The first action point of `key` of a drawn model, else the middle of the body.
    void GetActionPoint(uint32_t key, Vec3* point);
    // The smoothed motion; z from the height above the ground.
    void GetMotion(Vec3* motion);

    // Whether the ray passes within the body cylinder widened by `slack` per unit of distance,
    // within `maxDistance`.
    bool HitCylinderNear(const Vec3& origin, const Vec3& direction, float maxDistance, float slack) const;
    // Whether the ray hits `renderModel` of a drawn, visible view; *distance shortens to the hit.
    bool PickModel(HGrModel renderModel, const Vec3& origin, const Vec3& direction, float* distance) const;

    // Floating texts over the agent; nothing is posted while views are suspended, beyond 5000
    // units from the camera or at an alpha below 2.
    void PostFloatText(uint32_t a, const wchar_t* text, uint32_t color, uint32_t b, uint32_t c);
    void PostFloatNumber(int32_t value, uint32_t source, uint32_t flag);
    void PostFloatSkillNumber(uint32_t skillId, int32_t value, uint32_t source, uint32_t flag);
    void PostFloatMessage(const wchar_t* text, uint32_t color, uint32_t kind, uint32_t d);

    PartitionRecord m_partition;
    TLink<CAgentView> m_managerLink;
    TLink<CAgentView> m_selectLink;
    AgentId m_agentId;
    float m_groundHeight;
    float m_dims[3][2];  // per cylinder: radius, height; [1] is the body
    float m_heading;
    Vec2 m_facing;
    uint32_t m_flags;
    uint32_t m_plane;
    HModel m_model;
    Vec3 m_groundNormal;
    uint8_t m_fadeLevel;
    uint8_t m_alpha;
    AgentPoint m_groundCache;
    Vec3 m_position;
    uint16_t m_renderCount;
    uint16_t m_renderFirst;
    float m_scale;
    HMapOverlay m_selectArt;
    uint32_t m_kind;
    Vec3 m_motion;
    Vec3 m_forward;
    Vec3 m_up;

    float BodyRadius() const { return m_dims[1][0]; }
    float BodyHeight() const { return m_dims[1][1]; }

private:
    void PlaceModel();
    bool ShowsFloatText() const;

    // Whether a plate was added for the tag and not removed since: a tagged view whose name was
    // still empty added none, and its first report with a name adds it.
    bool m_tagAdded = false;
};

// The upright-cylinder ray test of the views: the ray (origin, direction) against the cylinder of
// `radius` around `centre` between `zFrom` and `zTo`; on a hit within *distance, *distance becomes
// the nearer crossing. A vertical ray passes when it stands over the circle.
bool AvRayHitCylinder(const Vec2& centre, float radius, float zFrom, float zTo, const Vec3& origin,
                      const Vec3& direction, float* distance);
