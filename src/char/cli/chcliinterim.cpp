// The interim operations of the character client (chcliinterim.h).
#include "char/cli/chcliinterim.h"

#include "base/rtl/log.h"

void CharCliChallengeSet(uint32_t challenge, const CharCliMsgPoint* point, uint32_t a, uint32_t b, const wchar_t* text1,
                         const wchar_t* text2, const wchar_t* text3, uint32_t c) {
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

void CharCliVendorUnlockHeroList(uint32_t first, uint32_t count, const uint32_t* rows) {
    LogMsg(0, "CharCliVendorUnlockHeroList (interim) %u rows %u first (%u %u %u %u %u %u %u flags %u)", first, count,
           count ? rows[0] : 0, count ? rows[1] : 0, count ? rows[2] : 0, count ? rows[3] : 0, count ? rows[4] : 0,
           count ? rows[5] : 0, count ? rows[6] : 0, count ? rows[8] : 0);
}

void CharCliServerNotice(const uint32_t* fields) {
    LogMsg(0, "CharCliServerNotice (interim) %u %u %u", fields[0], fields[1], fields[2]);
}

void CharCliMinimapDraw(uint32_t a, uint32_t b, uint32_t count, const CharCliKnot* knots) {
    LogMsg(0, "CharCliMinimapDraw (interim) %u %u knots %u first (%d %d)", a, b, count, count ? knots[0].x : 0,
           count ? knots[0].y : 0);
}

void CharCliMinimapPing(const CharCliKnot* point, uint32_t value) {
    LogMsg(0, "CharCliMinimapPing (interim) (%d %d) %u", point->x, point->y, value);
}

void CharCliMissionCompleteSetAll(const uint32_t* bytes, const uint32_t* const*) {
    LogMsg(0, "CharCliMissionCompleteSetAll (interim) bytes %u %u %u %u %u", bytes[0], bytes[1], bytes[2], bytes[3],
           bytes[4]);
}

void CharCliGameDialogText(uint32_t agent, const wchar_t* text1, const wchar_t* text2, uint32_t value) {
    LogMsgUnicode(0, L"CharCliGameDialogText (interim) %u \"%s\" \"%s\" %u", agent, text1, text2, value);
}

void CharCliGameDialogItem(uint32_t a, const wchar_t* text1, uint32_t b, const wchar_t* text2, uint32_t c) {
    LogMsgUnicode(0, L"CharCliGameDialogItem (interim) %u \"%s\" %u \"%s\" %u", a, text1, b, text2, c);
}

void CharCliSkillbarServerSet(uint32_t agent, uint32_t count, const uint32_t* skills, const uint32_t* copies,
                              uint32_t value) {
    LogMsg(0, "CharCliSkillbarServerSet (interim) %u skills %u first (%u %u) %u", agent, count, count ? skills[0] : 0,
           count ? copies[0] : 0, value);
}

void CharCliTitleTierSet(uint32_t tier, const uint32_t* values, const wchar_t* text) {
    LogMsgUnicode(0, L"CharCliTitleTierSet (interim) %u %u %u \"%s\"", tier, values[0], values[1], text);
}
