// The character summary the Game frame sends when the player leaves a map, of uitravel.h.
#include <cstring>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avchardata.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/net/gamelib/gcrequest.h"
#include "ui/char/uichsummary.h"
#include "ui/uitravel.h"

namespace {

// The login server keeps at most this many bytes of a summary.
const uint32_t UI_SAVE_SUMMARY_BYTES_MAX = 64;
// A guild hall: its key is kept once the guild has grown enough to own one.
const uint32_t UI_SAVE_MAP_TYPE_GUILD_HALL = 4;
const uint32_t UI_SAVE_GUILD_HALL_LEVEL = 40;
const uint32_t UI_SAVE_MAP_KIND_PLAIN = 1;
const uint32_t UI_SAVE_OWN_GUILD = 0;

const UiSummarySaveHooks DEFAULT_HOOKS = {CompositeGetSummary, CompositeIsItem, GcStoreCharacterSummary};
const UiSummarySaveHooks* s_hooks = &DEFAULT_HOOKS;

// The composite shows what the server told it: a profession or item it does not know is logged,
// and the summary is not saved rather than saved wrong.
bool CompositeSummaryIsValid(const CompositeSummary& composite) {
    UiCharSummary appearance;
    appearance.appearance = composite.appearance;
    if (UiCharSummaryGetPrimaryProfession(appearance) >= CHAR_PROFESSIONS) {
        LogMsg(1, "Character summary profession invalid");
        return false;
    }
    for (uint32_t i = 0; i < composite.count && i < COMPOSITE_SUMMARY_ENTRIES; ++i) {
        if (!s_hooks->isItem(composite.ids[i])) {
            LogMsg(1, "Character summary item invalid (%u)", composite.ids[i]);
            return false;
        }
    }
    return true;
}

// Where the character is: the given map, or the current one for MISSIONS (false without one).
bool Location(uint32_t map, uint32_t value, UiCharSummary* summary) {
    summary->map = map;
    summary->value = value;
    summary->flag = 1;
    if (map != MISSIONS)
        return true;
    summary->map = MissionCliGetMapId();
    if (summary->map == MISSIONS)
        return false;
    summary->value = MissionCliGetItemValue();
    uint32_t type = MissionCliGetMapType();
    summary->flag = MissionCliGetMap() != UI_SAVE_MAP_KIND_PLAIN && type != 0;
    if (type == UI_SAVE_MAP_TYPE_GUILD_HALL && GuildCliGuildGetLevel(UI_SAVE_OWN_GUILD) >= UI_SAVE_GUILD_HALL_LEVEL &&
        !GuildCliGuildTestFlag4(UI_SAVE_OWN_GUILD)) {
        if (const uint8_t* key = GuildCliGetPlayerGuildData())
            std::memcpy(summary->instanceKey, key, sizeof(summary->instanceKey));
    }
    return true;
}

}  // namespace

void UiSummarySaveTestSetHooks(const UiSummarySaveHooks* hooks) {
    s_hooks = hooks ? hooks : &DEFAULT_HOOKS;
}

void UiGameSaveCharSummary(uint32_t map, uint32_t value) {
    CompositeSummary composite = {};
    if (!s_hooks->composite(nullptr, &composite) || !CompositeSummaryIsValid(composite))
        return;
    UiCharSummary summary;
    summary.appearance = composite.appearance;
    for (uint32_t i = 0; i < composite.count && i < COMPOSITE_SUMMARY_ENTRIES; ++i)
        summary.equipment.Add(UiCharSummaryItem{composite.ids[i], composite.colors[i], composite.materials[i]});
    if (!Location(map, value, &summary))
        return;
    uint32_t agent = CharCliAgentGetControlled();
    if (agent && AvCharExists(agent)) {
        uint8_t primary = 0, secondary = 0;
        AvCharGetProfessions(agent, &primary, &secondary);
        summary.secondary = secondary;
        uint8_t level = AvCharGetLevel(agent);
        summary.level = level == AV_CHAR_LEVEL_UNKNOWN ? 0 : level;
    }
    TArray<uint8_t> block;
    UiCharSummaryEncode(summary, &block);
    if (block.Count() > UI_SAVE_SUMMARY_BYTES_MAX) {
        LogMsg(1, "Ui: a character summary of %u bytes is not sent", block.Count());
        return;
    }
    s_hooks->store(MissionCliGetCharacterName(), MissionCliGetCharacter(), block.Count(), block.Ptr());
}
