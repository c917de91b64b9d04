// Operations of the character client whose own work has not landed yet (challenges): their
// receive entries already unpack the messages into the arguments below. Each is interim: it logs its call at debug level.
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

// Messages 72 and 76, 80, 82: a challenge with its position, and its position alone.
void CharCliChallengeSet(uint32_t challenge, const CharCliMsgPoint* point, uint32_t a, uint32_t b, const wchar_t* text1,
                         const wchar_t* text2, const wchar_t* text3, uint32_t c);
void CharCliChallengeSetPosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
void CharCliChallengeUpdatePosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
void CharCliChallengeMakeCurrent(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value);
