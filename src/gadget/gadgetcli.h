// The gadget client: the world gadgets of the current map, kept from the game server's gadget
// messages (gadgetmsg.h).
//
// Interim: the gadget client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// A gadget definition as the views read it.
struct GadgetCliDef {
    uint32_t modelFileId;
    uint32_t flags;  // 0x2 or 0x4: selectable
    uint8_t scale;   // percent
};

// The definition of index `index`, or null when there is none. Interim: no definitions are kept
// yet, so null.
const GadgetCliDef* GadgetCliGetDef(uint32_t index);

// The coded name of gadget `agent`, or null. Interim: no names are kept yet, so null.
const wchar_t* GadgetCliAgentGetName(uint32_t agent);

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void GadgetCliReceive(const void* record);
