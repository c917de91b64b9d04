// The skill-use chat log of gmviewskilllog.h.
#include "ui/game/gmviewskilllog.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/comm/commcli.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/uiint.h"

namespace {

// The record of the skill-use messages.
struct SkillUse {
    uint32_t agent;
    uint32_t skill;
};

// What the agent did, by message from the first on.
const wchar_t* const SKILL_USE_VERBS[] = {L" canceled ", L" executed ", L" used ", L" was interrupted while using ",
                                          L" is warming up "};
const uint32_t CHANNEL_SKILL_USE = 5;

}  // namespace

bool GmViewSkillUseLogged(uint32_t, uint32_t msgId, void* data) {
    // Turns the message id into an index into SKILL_USE_VERBS: 0x10000025 gives 2, " used ". An id
    // below the first one wraps to a huge unsigned number, so the single upper bound asserted next
    // catches ids on both sides of the range.
    const uint32_t verb = msgId - GM_SKILL_USE_MSG_FIRST;
    ASSERT(verb < std::size(SKILL_USE_VERBS));
    const SkillUse& use = *static_cast<const SkillUse*>(data);
    // The id comes from the message and is checked before ConstSkillGet looks it up below.
    if (use.skill >= CONST_SKILLS) {
        LogMsg(2, "GmView: the skill use of agent %u names skill %u, which does not exist", use.agent, use.skill);
        return true;
    }
    const wchar_t* who = IGmAgentName(use.agent);
    // The verb is plain text, so it goes in as the string parameter of UI_TEXT_LITERAL. Its own
    // spaces separate it from the agent's name and the skill's.
    const wchar_t* did = TextConcatArgs(who, UI_TEXT_LITERAL, TEXT_PARAM_STR1, SKILL_USE_VERBS[verb], TEXT_PARAM_END);
    CommChatPrint line = {CHANNEL_SKILL_USE, TextConcat(did, ConstSkillGet(use.skill)->name)};
    FrameBroadcast(UI_MSG_CHAT_PRINT, &line, 0);
    return true;
}
