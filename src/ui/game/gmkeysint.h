// The in-game view's key commands inside: the command table and the developer keys, which
// gmkeys.cpp offers each key to in turn.
#pragma once

#include <cstdint>

#include "engine/frame/frinput.h"

// Carries out command key `key` (128..306) of the command table; false for a key without a command.
bool IGmKeyCommand(uint32_t view, const FrameMsgKey& key);
// Ends what command key `key` does while held.
void IGmKeyCommandUp(uint32_t key);

// A game master's developer keys, taken only with exactly Ctrl and Shift held; whether it took the
// key. Their registration, and the release of a held one.
bool IGmKeyDev(uint32_t view, const FrameMsgKey& key);
void IGmKeyDevRegister(uint32_t view);
void IGmKeyDevUp(uint32_t view, uint32_t key);
// The developer keys that work on the current map; whether `key` is one. Without a map they do
// nothing.
bool IGmKeyDevMap(uint32_t key);

// The hero and pet commands of the commander windows' keys; nothing for an empty slot or no pet.
void IGmKeyCommander(uint32_t view, uint32_t key);
void IGmKeyToggleHeroWindow(uint32_t slot);
void IGmKeyTogglePetWindow(uint32_t slot);
void IGmKeyToggleOwnPetWindow();

// Template dialog key 209 + `index` (0..4): opens its dialog, or closes it when shown; the
// equipment ones only for a character that may wear player-versus-player equipment.
void IGmKeyTemplateDialog(uint32_t index);
