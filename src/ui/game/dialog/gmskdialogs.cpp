// The shared helpers of the skill dialogs (gmskdialogs.h).
#include "ui/game/dialog/gmskdialogs.h"

#include "base/rtl/log.h"
#include "engine/const/constskill.h"

namespace gmskdialogs {

// Checks skill and profession values before the dialogs use them, and queries and fills their
// skill lists through frame messages. A bad skill is refused and a bad profession becomes 0, each
// with a warning that names the calling dialog.
const int SK_DIALOG_WARNING = 2;

}  // namespace gmskdialogs

bool GmSkIsListable(uint32_t skillId, const char* owner) {
    // Both 0 and CONST_SKILLS itself are refused; the last valid id is CONST_SKILLS - 1.
    if (skillId && skillId < CONST_SKILLS)
        return true;
    LogMsg(gmskdialogs::SK_DIALOG_WARNING, "%s: skill %u is no skill and is left out", owner, skillId);
    return false;
}

uint32_t GmSkProfessionOf(uint32_t profession, const char* owner) {
    if (profession < CHAR_PROFESSIONS)
        return profession;
    LogMsg(gmskdialogs::SK_DIALOG_WARNING, "%s: profession %u is no profession and is taken as none", owner, profession);
    return 0;
}

bool GmSkListHolds(uint32_t list, uint32_t skillId) {
    const GmCtlSkListEntry entry = {skillId, 0};
    // Starts at 0 so that a list that writes no answer counts as not holding the skill.
    uint32_t copies = 0;
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, const_cast<GmCtlSkListEntry*>(&entry), &copies);
    return copies != 0;
}

void GmSkListAddSkill(uint32_t list, uint32_t skillId, bool known) {
    const GmCtlSkListEntry entry = {skillId, known ? GM_SK_ENTRY_KNOWN : 0u};
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_ADD, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
}
