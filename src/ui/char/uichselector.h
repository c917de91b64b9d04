// The card selector of character select: one carousel card per character slot, each showing a
// live portrait of its character over a picture of the region where the character last was, a
// plain card for an empty slot. It tells character select which card the player picked or
// activated; character select tells it which cards exist, which is selected and which were
// deleted or renamed.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/gr/grmaterial.h"
#include "engine/net/gamelib/gc.h"
#include "ui/char/uichmodel.h"

// Messages of UiCharSelectorProc.
const uint32_t UI_CHAR_SELECTOR_MSG_ADD = 70;        // UiCharSelectorAdd
const uint32_t UI_CHAR_SELECTOR_MSG_CLEAR = 71;
const uint32_t UI_CHAR_SELECTOR_MSG_SELECT = 72;     // data: a name, null for no card
const uint32_t UI_CHAR_SELECTOR_MSG_GET_INDEX = 73;  // result: int32_t, the carousel's current card
const uint32_t UI_CHAR_SELECTOR_MSG_REMOVE = 74;     // data: a name
const uint32_t UI_CHAR_SELECTOR_MSG_RENAME = 75;     // data: old and new name, GC_CHARACTER_NAME_CHARS each

// A slot: the character's record and model, both null for an empty slot. The selector copies the
// record and takes its own reference to the model.
struct UiCharSelectorAdd {
    const GcCharacterEntry* record;
    UiCharModel* model;
};

// Notification to character select: a card was picked (or activated) by the player.
const uint32_t UI_CHAR_SELECTOR_NOTIFY_PICKED = 7;  // value: const UiCharSelectorPick*

struct UiCharSelectorPick {
    const wchar_t* name;  // null for an empty slot
    uint32_t activate;
    int32_t index;
};

uint32_t UiCharSelectorProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- For tests ---

// The selector's carousel.
uint32_t UiCharSelectorTestCarousel(uint32_t frameId);
// Whether the selector renders portraits, and the material that empty cards show.
bool UiCharSelectorTestPortraits(uint32_t frameId);
HGrMaterial UiCharSelectorTestEmptyMaterial(uint32_t frameId);
// The name on card `index`, empty for an empty slot; null past the cards.
const wchar_t* UiCharSelectorTestName(uint32_t frameId, uint32_t index);
