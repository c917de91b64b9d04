// The base of the texts over agents and the layer's shared resources, of atbase.h.
#include "ui/game/agenttext/atbase.h"

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtransform.h"
#include "ui/game/agenttext/atint.h"
#include "ui/game/gmview.h"

namespace {

// The highest agent id a server may name.
const AgentId AT_AGENT_LAST = 65535;

// Black at alpha 64 and at alpha 128.
const uint32_t BACKGROUND_COLORS[2] = {0x40000000, 0x80000000};
const uint32_t BACKGROUND_MATERIAL_FLAGS = 992;
// Slot 0 is the alpha 64 background, slot 1 the alpha 128 one. Both are set from AtInitialize to
// AtShutdown and null otherwise, which the two functions assert.
HGrMaterial s_backgroundMaterial[2];

// Where the anchor sits against the agent's rendered position (world z grows downward).
const float ANCHOR_HEAD_LIFT = 12.0f;
const float ANCHOR_CHEST_SHARE = 0.75f;
const float ANCHOR_FEET_DROP = 2.0f;

// The rectangle's margin around the measured text, and how far inside the screen it stays.
const float RECT_MARGIN = 3.0f;
const float SCREEN_INSET = 1.0f;

// Clicks on a text with a description hit only its name line, with this margin.
const float NAME_LINE_MARGIN = 10.0f;

// Null when the frame has no parameter slot or nothing is stored in it; AtDefProc then leaves the
// message to FrameDefProc.
CAtBase* AtBaseOf(const FrameMsgHdr* hdr) {
    return hdr->param ? static_cast<CAtBase*>(*hdr->param) : nullptr;
}

void AtBaseDrawBackground(const CAtBase& text, const FrameMsgDraw& draw) {
    if (!(text.m_flags & AT_FLAG_BACKGROUND) || !(draw.invalidLayers & 1))
        return;
    const HGrMaterial material = s_backgroundMaterial[(text.m_flags & AT_FLAG_BACKGROUND_DARK) ? 1 : 0];
    FrameContentAddMaterial(text.m_frameId, {0, 0, draw.windowWidth, draw.windowHeight}, material, {1, 1}, {0, 0}, 0,
                            nullptr);
}

// The result is only ever cleared here, never set, so a hit depends on the caller having put a
// nonzero value in it. Without a shown child 1 the whole text hits. With one, y grows upward and
// the name line is at the top: in a text 50 high with a name of 30 x 20, a hit needs y > 50 - 20 -
// 10 = 20 and x < 30 + 10 = 40.
void AtBaseHitTest(const CAtBase& text, const FrameMsgHitTest& hit) {
    if (!(text.m_flags & AT_FLAG_CLICKABLE)) {
        *hit.result = 0;
        return;
    }
    const uint32_t description = FrameGetChild(text.m_frameId, 1);
    if (!description || !FrameIsShown(description))
        return;
    Vec2 name = {0, 0};
    if (const uint32_t child = FrameGetChild(text.m_frameId, 0))
        FrameMeasure(&name, child, {0, 0});
    if (!(hit.point.y > hit.height - name.y - NAME_LINE_MARGIN && hit.point.x < name.x + NAME_LINE_MARGIN))
        *hit.result = 0;
}

void AtBaseMouseDown(const CAtBase& text, const FrameMsgMouse& mouse) {
    if (!mouse.over || mouse.button != 0)
        return;
    AtAgentClick click = {(mouse.modifiers & 1) ? AT_CLICK_SELECT_MODIFIED : AT_CLICK_SELECT, text.m_agent};
    FrameBroadcast(UI_MSG_SELECT_AGENT, &click, 0);
}

}  // namespace

CAtBase::CAtBase(uint32_t frameId, AgentId agent) : m_agent(agent), m_frameId(frameId) {}

// The hidden flag mirrors the frame's state, so FrameShow is called only when the visibility
// changes. While the agent is off screen m_anchor keeps its last value, so callers must stop on
// false.
bool CAtBase::Project() {
    bool onScreen = AvValidate(m_agent) != 0;
    Vec2 ndc = {0, 0};
    if (onScreen) {
        Vec3 position;
        AvAgentGetPosition(&position, m_agent);
        const float height = AvAgentGetHeight(m_agent);
        // The head flag wins when both are set. For an agent 50 high at z 98 the anchor's z is 98
        // - 62 = 36 at the head, 98 - 49.5 = 48.5 at the chest and 100 at the feet.
        if (m_flags & AT_FLAG_ANCHOR_HEAD)
            position.z -= height + ANCHOR_HEAD_LIFT;
        else if (m_flags & AT_FLAG_ANCHOR_CHEST)
            position.z -= ANCHOR_CHEST_SHARE * height + ANCHOR_HEAD_LIFT;
        else
            position.z += ANCHOR_FEET_DROP;
        GrTransformPoints(GR_TRANSFORM_VIEW, 0, 1, &position);
        GrTransformPoints(GR_TRANSFORM_PROJECTION, 0, 1, &position);
        // At z = 0 the quotients are infinite or, for a point on the axis, not a number, which
        // passes every range test: only a point in front of the eye is on screen.
        ndc = {position.x / position.z, position.y / position.z};
        onScreen = position.z > 0 && ndc.x >= -1 && ndc.x <= 1 && ndc.y >= -1 && ndc.y <= 1;
    }
    if (!onScreen) {
        if (!(m_flags & AT_FLAG_HIDDEN)) {
            m_flags |= AT_FLAG_HIDDEN;
            FrameShow(m_frameId, false);
        }
        return false;
    }
    if (m_flags & AT_FLAG_HIDDEN) {
        m_flags &= ~AT_FLAG_HIDDEN;
        FrameShow(m_frameId, true);
    }
    FrameNdcToClient(&m_anchor, FrameGetParent(m_frameId), ndc);
    return true;
}

// Only x is held inside the screen; y is left to the anchor. On a view 1000 wide, a text of 200
// anchored at x 950 spans 850 to 1050 and shifts by 999 - 1050 = -51 to 799..999. The right edge
// is tested first, so a text too wide for the screen is aligned to the right.
void CAtBase::PlaceRect(Vec2 size) {
    const float x = m_offset.x + m_anchor.x;
    const float y = m_offset.y + m_anchor.y;
    m_rect = {x - size.x / 2, y - size.y / 2, x + size.x / 2, y + size.y / 2};
    const float screenRight = GmViewGetSize().x - SCREEN_INSET;
    float shift = 0;
    if (m_rect.x2 > screenRight)
        shift = screenRight - m_rect.x2;
    else if (m_rect.x1 < SCREEN_INSET)
        shift = SCREEN_INSET - m_rect.x1;
    m_rect.x1 += shift;
    m_rect.x2 += shift;
    m_position = {m_rect.x1, m_rect.y1};
}

// The rectangle covers child 0 where there is one, otherwise the whole frame, so the overlap pass
// does not count the children hanging below a name. On false the rectangle and position are those
// of an earlier call.
bool CAtBase::UpdatePosition() {
    if (!Project())
        return false;
    const uint32_t name = FrameGetChild(m_frameId, 0);
    Vec2 measured;
    FrameMeasure(&measured, name ? name : m_frameId, FrameGetRootSize());
    PlaceRect({measured.x + RECT_MARGIN, measured.y + RECT_MARGIN});
    if (name) {
        // Child 0 stays centred on the anchor; the children after it hang below.
        Vec2 whole;
        FrameMeasure(&whole, m_frameId, FrameGetRootSize());
        // The frame's origin is its bottom edge, so it drops by the height of what hangs below the
        // name: with a whole of 50 and a name of 20 it moves down by 30 and the name stays at the
        // anchor.
        m_position.y -= whole.y - measured.y;
    }
    return true;
}

// Kept apart from UpdatePosition because the overlap pass may still raise m_position after it;
// AtAvoidUpdate places the frames once all positions are computed.
void CAtBase::Place() const {
    FrameSetPosition(m_frameId, m_position);
}

uint32_t AtDefProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const CAtBase* text = AtBaseOf(hdr);
    if (text) {
        switch (hdr->msgId) {
        case FRAME_MSG_DRAWN:
            AtBaseDrawBackground(*text, *static_cast<const FrameMsgDraw*>(data));
            break;
        case FRAME_MSG_HIT_CLIENT:
            AtBaseHitTest(*text, *static_cast<const FrameMsgHitTest*>(data));
            // Returns at once so that FrameDefProc does not handle the hit test after the answer
            // is written.
            return 0;
        case FRAME_MSG_MOUSE_DOWN:
            // The text can outlive its agent's view, so a click counts only while the agent still
            // validates.
            if ((text->m_flags & AT_FLAG_CLICKABLE) && AvValidate(text->m_agent))
                AtBaseMouseDown(*text, *static_cast<const FrameMsgMouse*>(data));
            break;
        case FRAME_MSG_MOUSE_OVER:
            // Null data means the mouse left the text, which is published as agent 0.
            if ((text->m_flags & AT_FLAG_CLICKABLE) && AvValidate(text->m_agent))
                FrameBroadcast(UI_MSG_AT_AGENT_HOVERED, nullptr, data ? text->m_agent : 0);
            break;
        default:
            break;
        }
    }
    return FrameDefProc(hdr, data, result);
}

// The comparisons are strict, so rectangles that only touch do not overlap. AtAvoidLift relies on
// this: it raises a text until its bottom equals the top of the one below, and if touching counted
// it would lift by 0 and start again forever.
bool IAtRectsOverlap(const MathRect& a, const MathRect& b) {
    return MathMaxF(a.x1, b.x1) < MathMinF(a.x2, b.x2) && MathMaxF(a.y1, b.y1) < MathMinF(a.y2, b.y2);
}

AgentId AtCheckAgent(AgentId agent, const char* operation) {
    if (agent >= 1 && agent <= AT_AGENT_LAST)
        return agent;
    LogMsg(2, "%s: agent id %u out of range", operation, agent);
    return 0;
}

// Must be paired with AtShutdown: a second start without it trips the assertion on the materials.
void AtInitialize() {
    for (uint32_t i = 0; i < 2; ++i) {
        ASSERT_MSG(!s_backgroundMaterial[i], "!s_backgroundMaterial[i]");
        s_backgroundMaterial[i] = GrMaterialCreateSolid(BACKGROUND_COLORS[i], BACKGROUND_MATERIAL_FLAGS, 0);
    }
    IAtAvoidInitialize();
    IAtPartyInitialize();
    IAtModelFloatInitialize();
}

void AtShutdown() {
    for (HGrMaterial& material : s_backgroundMaterial) {
        ASSERT_MSG(material, "s_backgroundMaterial[i]");
        HandleClose(material);
        // Cleared so that the layer can be started again.
        material = nullptr;
    }
    IAtAvoidShutdown();
    IAtPartyShutdown();
    IAtModelFloatShutdown();
}
