// The gadget client: the interactive objects of a map (agents of definition 2, and those of
// definition 3 it keeps nothing for), the gadget definitions the game server sends, and the
// server's gadget messages (gadgetmsg.h): agent states, colours, teams and names, the animation,
// colour, team texture and blocking of map props, and gadget texts for the interface. Its state
// lives in slot 14 of the thread's property context; everything runs on the thread that pumps the
// main event context.
#pragma once

#include <cstdint>

// UI messages.
const uint32_t UI_MSG_GADGET_TEXT = 0x100000A2;   // GadgetText
const uint32_t UI_MSG_AGENT_SPEECH = 0x100000A4;  // GadgetText; a null text when nothing was said

struct GadgetText {
    uint32_t zero;
    uint32_t id;
    const wchar_t* text;
};

// Definition ids run below this; the server's larger ones are refused.
const uint32_t GADGET_DEFS_MAX = 0x10000;
// Gadget flags: the gadget has no view.
const uint32_t GADGET_FLAG_NO_VIEW = 0x1;
const uint32_t KV_AGENTDEF_GADGET_PLAIN = 3;

struct GadgetDef {
    uint32_t modelFileId;
    uint32_t flags;
    uint8_t scale;  // percent
    wchar_t* name;  // owned, null when none
};

// The definition `id`, null when the server sent none of that id.
const GadgetDef* GadgetCliGetDef(uint32_t id);
// The name of gadget agent `agent`: its own, else its definition's; null when the agent is no
// gadget or neither has a name.
const wchar_t* GadgetCliAgentGetName(uint32_t agent);

// --- Operations of the game server's messages; agents are gadgets' ids or ignored ---

void GadgetCliSetDef(uint32_t id, uint32_t modelFileId, uint32_t flags, uint32_t scale, const wchar_t* name);  // 262
void GadgetCliMarkDef(uint32_t id);                                                              // 263
void GadgetCliText(uint32_t id, const wchar_t* text);                                            // 264
void GadgetCliAppendSpeech(const wchar_t* text);                                                 // 266
void GadgetCliPublishSpeech(uint32_t id);                                                        // 267
void GadgetCliLaunch(uint32_t agent);                                                            // 268
// An animation number past the table plays nothing.
void GadgetCliPropAnimate(uint32_t prop, uint32_t animation, uint32_t playBits);                 // 269
void GadgetCliPropColor(uint32_t prop, uint32_t color);                                          // 270
void GadgetCliPropTeam(uint32_t prop, uint32_t teamToken);                                       // 271
void GadgetCliPropBlocking(uint32_t prop, uint32_t states, uint32_t mask);                       // 272
void GadgetCliSetColor(uint32_t agent, uint32_t color);                                          // 273
void GadgetCliSetName(uint32_t agent, const wchar_t* name);                                      // 274
void GadgetCliSetTeam(uint32_t agent, uint32_t teamToken);                                       // 275
void GadgetCliSetState(uint32_t agent, uint32_t state);                                          // 276

// The state word of gadget agent `agent`, 0 when it is none.
uint32_t GadgetCliAgentGetState(uint32_t agent);

// --- For tests ---

// The gadget views' operations the client calls.
struct GadgetViewOps {
    void (*create)(uint32_t agent, uint32_t definition);
    void (*destroy)(uint32_t agent);
    void (*launch)(uint32_t agent);
    void (*playActivate)(uint32_t agent, uint32_t state);
    void (*playIdle)(uint32_t agent, uint32_t state);
    void (*setHidden)(uint32_t agent, uint32_t hidden);
    void (*setTeamColor)(uint32_t agent, uint32_t color);
    void (*setParty)(uint32_t agent, uint32_t team);
};
// Replaces the views' operations (null: the real ones).
void GadgetCliTestSetViews(const GadgetViewOps* views);
