// The name entry rules of uinamecreator.h.
#include "ui/uinamecreator.h"

#include "base/rtl/assertion.h"

namespace {

// Row order is the order the rule lines stand in, so check 2 comes last although its number is
// lower than 3, 4 and 5. Its row covers two flags, 0x10 and 0x20, and either one alone brings up
// the line.
const struct {
    uint32_t flags, check;
} NAME_RULE_TABLE[] = {{0x1, 0}, {0x2, 1}, {0x4, 3}, {0x8, 4}, {0x40, 5}, {0x30, 2}};

const uint32_t TEXT_NO_MODE = 3;
// The zeros stand at checks 2 and 3, whose text depends on the naming mode and comes from the
// tables below.
const uint32_t RULE_FAILED_TEXT[RULE_CHECKS] = {1179, 1181, 0, 0, 1191, 1205};
const uint32_t RULE_SCRIPT_TEXT[NAME_MODES] = {1193, 1195, 1197, 1199, 1201};
const uint32_t RULE_SCRIPT_TAG_TEXT = 1203;
const uint32_t RULE_FOREIGN_TEXT[NAME_MODES] = {18430, 1185, 0, 1187, 1189};
const uint32_t STATUS_TOO_LONG = 1173;
const uint32_t STATUS_VACANT = 1171;
const uint32_t STATUS_FINE = 1172;

}  // namespace

uint32_t UiNameCreatorRuleChecks(uint32_t flags, uint32_t (&checks)[RULE_CHECKS]) {
    uint32_t count = 0;
    for (const auto& row : NAME_RULE_TABLE) {
        if (flags & row.flags) {
            checks[count++] = row.check;
            flags &= ~row.flags;
        }
    }
    return count;
}

uint32_t UiNameCreatorRuleFlags(uint32_t check) {
    for (const auto& row : NAME_RULE_TABLE) {
        if (row.check == check)
            return row.flags;
    }
    ASSERT_MSG(false, "check < RULE_CHECKS");
    return 0;
}

uint32_t UiNameCreatorRuleText(uint32_t check, uint32_t mode, uint32_t creatorType, bool passed) {
    ASSERT_MSG(check < RULE_CHECKS, "m_rulesCheck < RULE_CHECKS");
    if (mode == UI_NAME_MODE_NONE)
        return TEXT_NO_MODE;
    ASSERT_MSG(mode < NAME_MODES, "m_nameMode < NAME_MODES");
    uint32_t failed = RULE_FAILED_TEXT[check];
    if (check == 2)
        failed = mode == 4 && creatorType == NAME_CREATOR_GUILD_TAG ? RULE_SCRIPT_TAG_TEXT : RULE_SCRIPT_TEXT[mode];
    else if (check == 3)
        failed = RULE_FOREIGN_TEXT[mode];
    ASSERT_MSG(failed, "No valid case for switch variable 'm_nameMode'");
    // Each passed text directly follows its failed one: check 0 gives 1179 when failed and 1180
    // when passed.
    return passed ? failed + 1 : failed;
}

uint32_t UiNameCreatorStatusText(uint32_t failedFlags, int32_t vacant) {
    // Too long wins over the count of characters left: flags 0x3 with 4 vacant still give 1173.
    if (failedFlags & 0x1)
        return STATUS_TOO_LONG;
    return vacant ? STATUS_VACANT : STATUS_FINE;
}

void UiNameCreatorMarks(const wchar_t* result, uint32_t length, uint32_t* marks) {
    bool ended = false;
    for (uint32_t i = 0; i < length; ++i) {
        // What the validator could not read lies past its result: it counts as ended, as the
        // characters after an early end of the result do.
        if (i >= NAME_CREATOR_CHARS || !result[i])
            ended = true;
        // Once set, ended stays set, so result is not read past its terminator or its 33
        // characters. A result of "Ab#c" with length 6 gives the marks 0, 0, 1, 0, 1, 1.
        marks[i] = ended || result[i] == L'#' ? 1 : 0;
    }
}
