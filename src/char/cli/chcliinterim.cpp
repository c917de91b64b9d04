// The interim operations of the character client (chcliinterim.h).
#include "char/cli/chcliinterim.h"

#include "base/rtl/log.h"

// Writes each challenge call and its arguments to the log and does nothing else; no state is kept
// here, so the calls need no order. Every function reads through point, which must not be null,
// and leaves its zero field out of the line.
void CharCliChallengeSet(uint32_t challenge, const CharCliMsgPoint* point, uint32_t a, uint32_t b, const wchar_t* text1,
                         const wchar_t* text2, const wchar_t* text3, uint32_t c) {
    // The format is wide because the three texts are wchar_t strings; the calls below log only
    // numbers.
    LogMsgUnicode(0, L"CharCliChallengeSet (interim) %u (%g %g %u) %u %u \"%s\" \"%s\" \"%s\" %u", challenge,
                  double(point->x), double(point->y), point->plane, a, b, text1, text2, text3, c);
}

void CharCliChallengeSetPosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value) {
    LogMsg(0, "CharCliChallengeSetPosition (interim) %u (%g %g %u) %u", challenge, double(point->x), double(point->y),
           point->plane, value);
}

void CharCliChallengeUpdatePosition(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value) {
    LogMsg(0, "CharCliChallengeUpdatePosition (interim) %u (%g %g %u) %u", challenge, double(point->x),
           double(point->y), point->plane, value);
}

void CharCliChallengeMakeCurrent(uint32_t challenge, const CharCliMsgPoint* point, uint32_t value) {
    LogMsg(0, "CharCliChallengeMakeCurrent (interim) %u (%g %g %u) %u", challenge, double(point->x), double(point->y),
           point->plane, value);
}
