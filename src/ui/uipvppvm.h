// The PvP/roleplay choice, child 2 of the pre-game screen: before character creation starts the
// player picks a roleplay character (card 0) or a PvP character (card 1) from a carousel of two
// cards, then Next; Back returns to character select. The page tells the pre-game screen the
// chosen card's index.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The name the page is created with; its form has the same name.
extern const wchar_t UI_PVP_PVM_NAME[];

// Children.
const uint32_t UI_PVP_PVM_CHILD_TITLE = 1;
const uint32_t UI_PVP_PVM_CHILD_CAROUSEL = 2;
const uint32_t UI_PVP_PVM_CHILD_BACK = 3;
const uint32_t UI_PVP_PVM_CHILD_NEXT = 4;

// The cards, by carousel index.
const uint32_t UI_PVP_PVM_CARD_ROLEPLAY = 0;
const uint32_t UI_PVP_PVM_CARD_PVP = 1;

// Notifications to the parent: back (value 0), and chosen (value: the card index).
const uint32_t UI_PVP_PVM_NOTIFY_BACK = 6;
const uint32_t UI_PVP_PVM_NOTIFY_CHOSEN = 7;

// The page's class; no create parameter.
uint32_t UiPvpPvmProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- For tests ---

// Routes the page's click sound to `play` instead of the sound system; null restores it.
void UiPvpPvmTestSetSound(void (*play)(uint32_t fileId));
