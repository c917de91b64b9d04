// The skill-use chat log of gmviewskilllog.h.
#include "ui/game/gmviewskilllog.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "char/cli/chcliapi.h"
#include "comm/commcli.h"
#include "const/constskill.h"
#include "engine/agent/agent.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"

namespace {

// The record of the skill-use messages.
struct SkillUse {
    uint32_t agent;
    uint32_t skill;
};

const uint32_t UI_MSG_SKILL_USE_FIRST = 0x10000023;
// What the agent did, by message from the first on.
const wchar_t* const SKILL_USE_VERBS[] = {L" canceled ", L" executed ", L" used ", L" was interrupted while using ",
                                          L" is warming up "};
const uint32_t CHANNEL_SKILL_USE = 5;
const uint32_t TEXT_PLAIN = 8;
const uint32_t TEXT_UNKNOWN_AGENT = 3;

}  // namespace

bool GmViewSkillUseLogged(uint32_t, uint32_t msgId, void* data) {
    const uint32_t verb = msgId - UI_MSG_SKILL_USE_FIRST;
    ASSERT(verb < std::size(SKILL_USE_VERBS));
    const SkillUse& use = *static_cast<const SkillUse*>(data);
    if (use.skill >= CONST_SKILLS) {
        LogMsg(2, "GmView: the skill use of agent %u names skill %u, which does not exist", use.agent, use.skill);
        return true;
    }
    const wchar_t* who = AgentValidate(use.agent) ? CharCliAgentGetName(use.agent) : TextEncode(TEXT_UNKNOWN_AGENT);
    const wchar_t* did = TextConcatArgs(who, TEXT_PLAIN, TEXT_PARAM_STR1, SKILL_USE_VERBS[verb], TEXT_PARAM_END);
    CommChatPrint line = {CHANNEL_SKILL_USE, TextConcat(did, ConstSkillGet(use.skill)->name)};
    FrameBroadcast(UI_MSG_CHAT_PRINT, &line, 0);
    return true;
}
