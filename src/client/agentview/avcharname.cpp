// Implements the name text of avcharview.h: the character client's name, a player's guild tag
// beside it, and a dead non-player's name as a corpse's.
#include "client/agentview/avcharview.h"
#include "client/agentview/avmapinfo.h"
#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"

namespace {

// {name, tag}: any guild's tag, the local player's own guild's tag in an outpost, and there the tag
// of a guild allied with it.
const TextId TEXT_NAME_WITH_TAG = 2067;
const TextId TEXT_NAME_WITH_OWN_TAG = 2068;
const TextId TEXT_NAME_WITH_ALLIED_TAG = 32577;
// The alliance rank from which an allied guild's tag is shown as allied.
const uint32_t ALLIED_TAG_MIN_RANK = 2;
// {name}: a dead non-player.
const TextId TEXT_NAME_DEAD = 2027;

// The parameter type that carries `name`: names come coded, but a player's own name may be plain,
// and a plain one must not be read as code.
TextParamType NameParam(const wchar_t* name) {
    return TextValidateCoded(name) ? TEXT_PARAM_SEG1 : TEXT_PARAM_STR1;
}

}  // namespace

const wchar_t* CCharView::GetNameText() const {
    const wchar_t* name = CharCliAgentGetName(m_agentId);
    if (!name || !*name)
        return name;
    if (!m_playerId) {
        if (m_viewFlags & CHAR_VIEW_SHOWN_DEAD)
            return TextEncodeArgs(TEXT_NAME_DEAD, NameParam(name), name, TEXT_PARAM_END);
        return name;
    }
    uint32_t guild = m_charData ? m_charData->guild : 0;
    const wchar_t* tag = guild ? GuildCliGuildGetTag(guild) : nullptr;
    if (!tag || !*tag || ((m_viewFlags & CHAR_VIEW_OWN_PLAYER) && CharCliHideOwnGuildTag()))
        return name;
    TextId text = TEXT_NAME_WITH_TAG;
    if (AvMapGetKind() == MISSION_MAP_OUTPOST) {
        if (guild == GuildCliGetPlayerGuild())
            text = TEXT_NAME_WITH_OWN_TAG;
        else if (GuildCliGuildIsAllianceMember(guild) && GuildCliAllianceGetRank(guild) >= ALLIED_TAG_MIN_RANK)
            text = TEXT_NAME_WITH_ALLIED_TAG;
    }
    return TextEncodeArgs(text, NameParam(name), name, TEXT_PARAM_STR2, tag, TEXT_PARAM_END);
}
