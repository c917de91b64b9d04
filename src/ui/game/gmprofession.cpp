// The profession texts of gmagentdoll.h.
#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avchardata.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"

namespace {

// Builds the coded text that names a character's one or two professions, with or without a level.
// GmGetAgentProfessionText reads the values from the agent view and hands them to
// GmFormatProfessionText, which replaces out-of-range professions with 0 and picks the text by
// what is left. A negative level means "no level" throughout.
const uint32_t PROFESSION_TEXT_BOTH = 826;
const uint32_t PROFESSION_TEXT_PRIMARY = 825;
const uint32_t PROFESSION_TEXT_LEVEL = 705;
const uint32_t PROFESSION_TEXT_EMPTY = 1;

// A profession as the agent view reports it from the server: one the tables lack shows as none.
uint32_t ProfessionChecked(uint32_t profession) {
    if (profession < CHAR_PROFESSIONS)
        return profession;
    LogMsg(2, "GmFormatProfessionText: profession %u out of range", profession);
    return 0;
}

const wchar_t* ProfessionAbbrev(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionAbbrev(profession));
}

// The level parameter is left out altogether when negative, so the cast to unsigned only sees
// values from 0 up.
const wchar_t* ProfessionEncode(uint32_t text, int32_t level, const wchar_t* primary, const wchar_t* secondary) {
    if (level < 0)
        return TextEncodeArgs(text, TEXT_PARAM_SEG1, primary, TEXT_PARAM_SEG2, secondary, TEXT_PARAM_END);
    return TextEncodeArgs(text, TEXT_PARAM_SEG1, primary, TEXT_PARAM_SEG2, secondary, TEXT_PARAM_NUM1, uint32_t(level),
                          TEXT_PARAM_END);
}

}  // namespace

// The secondary is tested first, so a secondary without a primary still takes the two-profession
// text, with the abbreviation of profession 0 in front. With neither, a level of 20 gives the
// level text alone, and no level gives the empty text.
const wchar_t* GmFormatProfessionText(uint32_t primary, uint32_t secondary, int32_t level) {
    primary = ProfessionChecked(primary);
    secondary = ProfessionChecked(secondary);
    if (secondary)
        return ProfessionEncode(PROFESSION_TEXT_BOTH, level, ProfessionAbbrev(primary), ProfessionAbbrev(secondary));
    if (primary) {
        if (level < 0)
            return TextEncodeArgs(PROFESSION_TEXT_PRIMARY, TEXT_PARAM_SEG1, ProfessionAbbrev(primary), TEXT_PARAM_END);
        return TextEncodeArgs(PROFESSION_TEXT_PRIMARY, TEXT_PARAM_SEG1, ProfessionAbbrev(primary), TEXT_PARAM_NUM1,
                              uint32_t(level), TEXT_PARAM_END);
    }
    if (level < 0)
        return TextEncode(PROFESSION_TEXT_EMPTY);
    return TextEncodeArgs(PROFESSION_TEXT_LEVEL, TEXT_PARAM_NUM1, uint32_t(level), TEXT_PARAM_END);
}

const wchar_t* GmGetAgentProfessionText(AgentId agent, bool withLevel) {
    // Stays -1 when no level is wanted or the agent's level is unknown; both cases format without
    // a level.
    int32_t level = -1;
    if (withLevel) {
        const uint8_t known = AvCharGetLevel(agent);
        if (known != AV_CHAR_LEVEL_UNKNOWN)
            level = known;
    }
    uint8_t primary = 0;
    uint8_t secondary = 0;
    AvCharGetProfessions(agent, &primary, &secondary);
    return GmFormatProfessionText(primary, secondary, level);
}
