// The view's announcements of gmviewannounce.h.
#include "ui/game/gmviewannounce.h"

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/guild/guildcli.h"
#include "engine/frame/frame.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/guild/guildinvite.h"

namespace {

// The notices queue's message {coded text}.
const uint32_t UI_MSG_NOTIFY_TEXT = 0x100000A0;

// By invitation kind: an alliance names the guild alone, a guest or member invitation its tag and
// then its name.
const uint32_t TEXT_INVITES[GUILD_INVITE_KINDS] = {32919, 1844, 32920};
const uint32_t TEXT_CHALLENGE_UPDATED = 1735;

bool ChallengeHeld(uint32_t id) {
    uint32_t index = 0;
    for (int32_t held = CharCliChallengeEnum(&index); held >= 0; held = CharCliChallengeEnum(&index)) {
        if (uint32_t(held) == id)
            return true;
    }
    return false;
}

}  // namespace

bool GmViewGuildInviteAnnounce(uint32_t, uint32_t, void* data) {
    const auto& invite = *static_cast<const GuildCliInvite*>(data);
    if (invite.kind >= GUILD_INVITE_KINDS)
        return true;
    // The names are server texts in literal parameters, which cannot carry control characters.
    if (TextLiteralUnfit(invite.guildName) || TextLiteralUnfit(invite.tag)) {
        LogMsg(GM_LOG_WARNING, "GmView: a guild invitation with an unprintable name; not printed");
        return true;
    }
    const uint32_t id = TEXT_INVITES[invite.kind];
    CommCliPrint(GM_CHAT_CHANNEL_NOTICES, invite.kind == GUILD_INVITE_KIND_ALLIANCE
                                              ? TextEncodeArgs(id, TEXT_PARAM_STR1, invite.guildName, TEXT_PARAM_END)
                                              : TextEncodeArgs(id, TEXT_PARAM_STR1, invite.tag, TEXT_PARAM_STR2,
                                                               invite.guildName, TEXT_PARAM_END));
    return true;
}

bool GmViewChallengeAnnounce(uint32_t, uint32_t, void* data) {
    const uint32_t id = GmPanelWord(data);
    // The character client posts the updates of the challenges it holds, and its text lookup
    // takes no other id.
    if (!ChallengeHeld(id)) {
        LogMsg(GM_LOG_WARNING, "GmView: an update of challenge %u, which the character client does not hold", id);
        return true;
    }
    CharCliChallengeText text = {};
    CharCliChallengeGetText(id, &text);
    if (!text.name[0])
        return true;
    if (!TextValidateCoded(text.name)) {
        LogMsg(GM_LOG_WARNING, "GmView: challenge %u has a malformed name; no notice", id);
        return true;
    }
    const wchar_t* notice = TextEncodeArgs(TEXT_CHALLENGE_UPDATED, TEXT_PARAM_SEG1, text.name, TEXT_PARAM_END);
    FrameBroadcast(UI_MSG_NOTIFY_TEXT, const_cast<wchar_t*>(notice), 0);
    return true;
}
