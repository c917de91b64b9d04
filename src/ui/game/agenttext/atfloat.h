// Floating texts: short lines over an agent that rise and fade out, keeping clear of each other
// sideways. The in-game view creates one as its child 0x1000000 + floater id; it destroys itself
// once it has risen its distance. The model numbers and texts (atmodelfloat.h) are floating texts
// too and share their list and separation.
#pragma once

#include <cstdint>

#include "base/rtl/list.h"
#include "engine/frame/frame.h"
#include "ui/game/agenttext/atbase.h"

// The in-game view's child code of floater 0 (add the floater id, below 0x1000000).
const uint32_t AT_FLOAT_CHILD_BASE = 0x1000000;

// The create parameter of a floating text.
struct AtFloatInfo {
    AgentId agent;
    uint32_t word;        // kept with the text
    const wchar_t* text;  // coded text
    uint32_t color;       // ARGB
    uint32_t style;       // text style
    uint32_t fast;        // non-zero: rises faster and fades sooner
};

class CAtFloat : public CAtBase {
public:
    CAtFloat(uint32_t frameId, AgentId agent);
    ~CAtFloat() override;

    // Moves the text on by `seconds`; may destroy the frame, and the object with it.
    virtual void Tick(float seconds);
    // The size the frame reports for message 52.
    virtual Vec2 Measure() const;

    // Moves the text sideways until it clears every floating text in the list, then `gap` further.
    void Separate(float gap);
    // Disables the frame, hides it until its first projection, subscribes the frame message and
    // links the text into the list.
    void Start();

    // The link of the list of floating texts; the node is plain so that the list can name the
    // link's offset.
    struct Node {
        TLink<Node> link;
        CAtFloat* text;
    };
    Node m_node;
    uint32_t m_color = 0;
    uint32_t m_kind = 0;
};

// The frame procedure of a floating text; its create parameter is an AtFloatInfo. The model
// numbers and texts pass it the messages they leave.
uint32_t AtFloatProc(const FrameMsgHdr* hdr, void* data, void* result);
