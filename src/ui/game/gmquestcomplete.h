// The quest completion panel: a trophy turning in the middle of the screen, the completion notes
// above and the rewards below, each shown for a while and written to the chat. The in-game view
// makes it on the first quest-completion message and passes the messages on; it goes by itself
// once the trophy's animation and both texts are over.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"

const uint32_t UI_MSG_QUEST_COMPLETE = 0x10000150;

const uint32_t GM_QUEST_COMPLETE_CHILD_NOTES = 0;
const uint32_t GM_QUEST_COMPLETE_CHILD_REWARDS = 1;

// Reward kinds: 1 to 3 the mission medals, 4 a simple reward.
const uint32_t GM_QUEST_REWARD_MEDAL_FIRST = 1;
const uint32_t GM_QUEST_REWARD_MEDAL_LAST = 3;
const uint32_t GM_QUEST_REWARD_SIMPLE = 4;

const uint32_t COMPLETION_FLAG_PRIMARY = 0x1;
const uint32_t COMPLETION_FLAG_SECONDARY = 0x2;

// A reward as the server sends it: eight words, of which the panel reads the kind and three numbers.
struct GmQuestReward {
    uint32_t kind;
    uint32_t number[3];
    uint32_t unread[4];
};

// The payload of the five messages. The medal message ends with its medal; only the non-medal
// message carries the flags gained.
struct GmQuestCompleteMsg {
    const wchar_t* notes;  // coded, or null
    uint32_t rewardCount;
    const GmQuestReward* rewards;
    uint32_t medalOrFlagsHeld;
    uint32_t flagsGained;
};

// The panel's class. Malformed server data (a medal, map kind or completion flags it has no trophy
// for, a simple reward among several, an unknown reward kind, a trophy without its sequence) is
// logged and leaves that part out.
uint32_t GmQuestCompleteProc(const FrameMsgHdr* hdr, void* data, void* result);
