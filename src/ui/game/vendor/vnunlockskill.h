// The skill unlock page: the skills of one profession at a time, which the player unlocks for the
// account with reward points (vnrewardpoints.h), one at a time. Checking a profession asks the
// server for that profession's skills; unlocks arrive one by one and mark their entries.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum VnUnlockSkillChild : uint32_t {
    VN_UNLOCK_SKILL_CHILD_UNLOCK = 1,
    VN_UNLOCK_SKILL_CHILD_CANCEL = 2,
    VN_UNLOCK_SKILL_CHILD_ERROR = 3,
    VN_UNLOCK_SKILL_CHILD_LIST = 4,
    VN_UNLOCK_SKILL_CHILD_BALANCE = 5,
    VN_UNLOCK_SKILL_CHILD_COST = 6,
    VN_UNLOCK_SKILL_CHILD_HELP = 7,
    VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST = 8,  // to 17
};

// The professions of the filter's buttons, child by child.
const uint32_t VN_UNLOCK_SKILL_PROFESSIONS[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 9};
const uint32_t VN_UNLOCK_SKILL_PROFESSION_COUNT =
    sizeof(VN_UNLOCK_SKILL_PROFESSIONS) / sizeof(VN_UNLOCK_SKILL_PROFESSIONS[0]);

// The server's skills of a profession (UI_MSG_VENDOR_UNLOCK_SKILL_LIST): those unlocked already,
// then those still locked.
struct VnUnlockSkillList {
    uint32_t kind;
    uint32_t unlockedCount;
    const uint32_t* unlocked;
    uint32_t lockedCount;
    const uint32_t* locked;
};

// The reward points a skill's unlock takes: more for an elite skill.
uint32_t VnUnlockSkillCost(uint32_t skillId);
// The dialogue answers: the skills of a profession (the profession's answer is this plus the
// profession, shifted up 16 bits); a skill's unlock (this plus the skill id).
const uint32_t VN_ANSWER_SKILL_PROFESSION = 0x1000;
const uint32_t VN_ANSWER_UNLOCK_SKILL = 0x10000000;

// The account unlocked a skill (data: {skill, ...}).
const uint32_t VN_MSG_ACCOUNT_SKILL_UNLOCKED = 0x100000C1;

// The page's frame procedure; its create parameter is the offer, of which it reads the kind.
uint32_t VnUnlockSkillProc(const FrameMsgHdr* hdr, void* data, void* result);
