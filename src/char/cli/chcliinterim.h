// Operations of the character client whose own work has not landed yet (challenges, server
// texts, completion sets, skill bars, titles): their receive entries already unpack the
// messages into the arguments below. Each is interim: it logs its call at debug level.
#pragma once

#include <cstdint>

#include "char/cli/chcliapi.h"

// A point as the challenge and camera messages pass it: x, y (f32), plane, 0.
struct CharCliMsgPoint {
    float x;
    float y;
    uint32_t plane;
    uint32_t zero;
};

// A widened minimap knot or ping point.
struct CharCliKnot {
    int32_t x;
    int32_t y;
};

// A row of the hero unlock list: 30 words, 0 to 6 and the flags word 8 filled.
const uint32_t CHAR_UNLOCK_ROW_WORDS = 30;

// Messages 72 and 76, 80, 82: a challenge with its position, and its position alone.
void CharCliChallengeSet(uint32_t challenge, const CharCliMsgPoint* point, uint32_t a, uint32_t b, const wchar_t* text1,
                         const wchar_t* text2, const wchar_t* text3, uint32_t c);
void CharCliChallengeSetPosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
void CharCliChallengeUpdatePosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
void CharCliChallengeMakeCurrent(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
// Message 119: the hero unlock list, `count` rows of CHAR_UNLOCK_ROW_WORDS words.
void CharCliVendorUnlockHeroList(uint32_t first, uint32_t count, const uint32_t* rows);
// Message 130: one of six notices, its three fields.
void CharCliServerNotice(const uint32_t* fields);
// Messages 144 and 145: a minimap drawing and a ping.
void CharCliMinimapDraw(uint32_t a, uint32_t b, uint32_t count, const CharCliKnot* knots);
void CharCliMinimapPing(const CharCliKnot* point, uint32_t value);
// Message 147: the five mission completion sets, each as bytes and words.
void CharCliMissionCompleteSetAll(const uint32_t* bytes, const uint32_t* const* words);
// Messages 157 and 191: game dialog texts and items.
void CharCliGameDialogText(uint32_t agent, const wchar_t* text1, const wchar_t* text2, uint32_t value);
void CharCliGameDialogItem(uint32_t a, const wchar_t* text1, uint32_t b, const wchar_t* text2, uint32_t c);
// Message 217: the skill bar of `agent` set by the server: `count` skills and copies.
void CharCliSkillbarServerSet(uint32_t agent, uint32_t count, const uint32_t* skills, const uint32_t* copies,
                              uint32_t value);
// Message 242: a title tier.
void CharCliTitleTierSet(uint32_t tier, const uint32_t* values, const wchar_t* text);
