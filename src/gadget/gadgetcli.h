// The gadget client: the world gadgets of the current map, kept from the game server's gadget
// messages (gadgetmsg.h).
//
// Interim: the gadget client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void GadgetCliReceive(const void* record);
