// What the skill capture, placement and tome dialogs share: the flags of a known skill in their
// skill lists, the checks of the skill and profession values the servers send them, and the
// messages they pass by value.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "ui/game/controls/gmctlsklist.h"

// A skill the character knows: shown greyed and marked.
const uint32_t GM_SK_ENTRY_KNOWN = GM_CTL_SK_LIST_ENTRY_DESATURATED | GM_CTL_SK_LIST_ENTRY_NOTE_903;

// The server's word that a skill capture is over; the character client names it for the
// message that carries it.
const uint32_t GM_SK_MSG_CAPTURE_END = UI_MSG_SKILL_CAPTURE_START;

// The words of a player's information block that hold the professions.
const uint32_t GM_SK_INFO_WORD_PRIMARY = 5;
const uint32_t GM_SK_INFO_WORD_SECONDARY = 6;

// Sends `msgId` with `value` as its data word.
inline uint32_t GmSkSendValue(uint32_t frameId, uint32_t msgId, uint32_t value) {
    return FrameSendMessage(frameId, msgId, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}

// Whether a skill id from the server names a skill; one that does not is logged for `owner`.
bool GmSkIsListable(uint32_t skillId, const char* owner);
// A profession from the server, or 0 (none), logged for `owner`, when it names none.
uint32_t GmSkProfessionOf(uint32_t profession, const char* owner);
// Whether the skill list `list` holds `skillId`.
bool GmSkListHolds(uint32_t list, uint32_t skillId);
// Adds `skillId` to the skill list `list`, marked known when the controlled character knows it.
void GmSkListAddSkill(uint32_t list, uint32_t skillId, bool known);
