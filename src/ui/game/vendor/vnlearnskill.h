// The skill trainer's page: the trainer's skills, of which the player buys one at a time for one
// unspent skill point and a gold price that rises with the skills bought before. The purchase is
// over when the skill arrives among the character's skills, or when the server refuses it.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "engine/frame/frame.h"

enum VnLearnSkillChild : uint32_t {
    VN_LEARN_SKILL_CHILD_ACCEPT = 0,
    VN_LEARN_SKILL_CHILD_CANCEL = 1,
    VN_LEARN_SKILL_CHILD_ERROR = 2,
    VN_LEARN_SKILL_CHILD_LIST = 3,
    VN_LEARN_SKILL_CHILD_COST = 4,
};

// The offer's own words: the trainer's skills as pairs {skill id, offer flag}.
struct VnLearnSkillOffer {
    uint32_t count;
    const uint32_t* pairs;
};

// The character stats the price follows: the unspent skill points and all skill points earned.
const uint32_t VN_STAT_SKILL_POINTS_UNSPENT = 13;
const uint32_t VN_STAT_SKILL_POINTS_TOTAL = 14;

// The gold a skill costs after `bought` skills (the points earned less those unspent); the price
// stops rising after 20. An unspent count above the earned one counts as none bought.
uint32_t VnLearnSkillPrice(uint32_t earned, uint32_t unspent);

// Appends to `out` (empty or a coded text) the cost of `skillPoints` points (none when 0) and
// `gold` gold; with `warn`, a part the player cannot afford is marked with the warning colour.
// Whether the player can afford both.
bool VnFormatCost(TArray<wchar_t>* out, uint32_t gold, uint32_t skillPoints, bool warn);

// The page's frame procedure; its create parameter is the offer.
uint32_t VnLearnSkillProc(const FrameMsgHdr* hdr, void* data, void* result);

// The dialogue answer that buys the trainer's skill: this plus the skill id.
const uint32_t VN_ANSWER_LEARN_SKILL = 0xA000000;

// Sends the trainer's and the unlock pages' requests, which go as dialogue answers to the vendor.
void VnSendAnswer(uint32_t answer);
// Test hook: every answer is handed to `recorder` (null: none) as it is sent.
void VnTestSetAnswerRecorder(void (*recorder)(uint32_t answer));
