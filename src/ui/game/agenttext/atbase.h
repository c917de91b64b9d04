// Texts over agents: small frames, children of the in-game view, that hang over agents in the 3D
// view (name plates, party marks, floating texts and numbers, speech bubbles). This is what every
// kind shares: the layer's start-up and shutdown, the base object that projects its agent to the
// screen and places its frame there, the background behind a text, the mouse behaviour of
// clickable texts and the per-frame pass that keeps avoiding texts from covering each other. The
// in-game view creates and destroys the texts and drives the layer; UI thread only.
#pragma once

#include <cstdint>

#include "base/rtl/list.h"
#include "base/rtl/math.h"
#include "client/agent/agent.h"
#include "engine/frame/frame.h"
#include "ui/game/gmview.h"

// UI message the clickable texts publish when hovered; a click publishes UI_MSG_SELECT_AGENT
// with an AtAgentClick.
const uint32_t UI_MSG_AT_AGENT_HOVERED = 0x10000185;  // the agent as the value word, 0 on leaving

// The select flags of a click.
const uint32_t AT_CLICK_SELECT = 2;
const uint32_t AT_CLICK_SELECT_MODIFIED = 3;  // with modifier bit 0 held

struct AtAgentClick {
    uint32_t action;
    AgentId agent;
};

// Flags of CAtBase.
const uint32_t AT_FLAG_BACKGROUND = 0x1;
const uint32_t AT_FLAG_BACKGROUND_DARK = 0x2;
const uint32_t AT_FLAG_HIDDEN = 0x4;  // the agent is gone or off screen; so is the frame
const uint32_t AT_FLAG_CLICKABLE = 0x10;
const uint32_t AT_FLAG_ANCHOR_HEAD = 0x20;   // anchored at the agent's height plus 12
const uint32_t AT_FLAG_ANCHOR_CHEST = 0x40;  // at 0.75 of its height plus 12

// The base of every text over an agent; one per frame, made by the kind's procedure on frame
// message 9 and deleted on 11.
class CAtBase {
public:
    CAtBase(uint32_t frameId, AgentId agent);
    virtual ~CAtBase() = default;
    CAtBase(const CAtBase&) = delete;
    CAtBase& operator=(const CAtBase&) = delete;

    // Projects the agent and computes the text's rectangle and position; false, with the text
    // hidden, while the agent has no view or is off screen.
    virtual bool UpdatePosition();
    // Puts the frame at the position UpdatePosition computed.
    void Place() const;
    // Projects the agent to the anchor; false, with the text hidden, when it is not on screen.
    bool Project();
    // Sets or clears flag bits.
    void SetFlags(uint32_t flags, bool on) { m_flags = on ? (m_flags | flags) : (m_flags & ~flags); }
    // Centres a rectangle of `size` on the anchor plus the offset and keeps it on the screen.
    void PlaceRect(Vec2 size);

    AgentId m_agent;
    Vec2 m_position = {0, 0};
    MathRect m_rect = {0, 0, 0, 0};  // left, bottom, right, top on the screen
    Vec2 m_anchor = {0, 0};
    uint32_t m_flags = 0;
    uint32_t m_frameId;
    Vec2 m_offset = {0, 0};
};

// A text that keeps clear of the other avoiding texts (name plates, party marks, bubbles).
class CAtAvoid : public CAtBase {
public:
    CAtAvoid(uint32_t frameId, AgentId agent);
    ~CAtAvoid() override;

    // The links of the avoid table and of the sorted list; the node is plain so that the lists
    // can name the links' offsets.
    struct Node {
        TLink<Node> tableLink;
        TLink<Node> sortedLink;
        CAtAvoid* text;
    };
    Node m_node;
};

// --- The layer ---

// Makes the resources the texts share; the in-game view calls it when it starts.
void AtInitialize();
// Releases them and every avoiding text still registered; called when the in-game view is
// destroyed, after its children are gone.
void AtShutdown();
// Places the avoiding texts for this frame, each lifted above the texts below it that it would
// cover; called once a frame after the camera moved.
void AtAvoidUpdate();

// The procedure every kind passes the messages it does not handle to: the background after
// drawing, the hit test and the mouse of clickable texts. The frame's class parameter holds the
// CAtBase.
uint32_t AtDefProc(const FrameMsgHdr* hdr, void* data, void* result);

// `agent` when it is an agent id a server may name (1..65535); otherwise logs a warning naming
// `operation` and returns 0, which no view has, so the text stays hidden.
AgentId AtCheckAgent(AgentId agent, const char* operation);
