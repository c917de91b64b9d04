// The hero reminders of gmviewint.h: on entering a map and when a hero is activated, the chat
// reminds the player of what a hero still lacks, naming the key that opens the window to give it.
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/item/itemcli.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/game/gmkeyname.h"
#include "ui/game/gmviewint.h"

namespace {

const uint32_t CHANNEL_HEROES = 11;

const uint32_t TEXT_SPEAKER_LINE = 1643;     // {who, what}
const uint32_t TEXT_ATTRIBUTE_POINTS = 56362;  // {points, key}
const uint32_t TEXT_EMPTY_SKILL_BAR = 56560;   // {key}
const uint32_t TEXT_NO_WEAPON = 56561;         // {key}
const uint32_t TEXT_HERO_NOTICE = 82876;       // {text}
const uint32_t TEXT_HERO_NOTICE_SUBJECT = 82779;
// What a hero does after its behaviour changed, by its mode.
const uint32_t TEXT_HERO_BEHAVIOUR[] = {56359, 56360, 56361};

// The keys of the skills and attributes window and of the inventory.
const uint32_t KEY_DECK_BUILDER = 143;
const uint32_t KEY_INVENTORY = 139;

// Fewer unspent points than this are not worth a line.
const int32_t POINTS_WORTH_A_REMINDER = 10;
// This hero has a notice of its own on the maps of this flag.
const uint32_t HERO_WITH_NOTICE = 16;
const uint32_t MAP_FLAG_HERO_NOTICE = 0x40000;
const uint32_t EQUIP_SLOT_WEAPON = 0;

const wchar_t* AgentLine(uint32_t agent, const wchar_t* what) {
    return TextEncodeArgs(TEXT_SPEAKER_LINE, TEXT_PARAM_SEG1, CharCliAgentGetName(agent), TEXT_PARAM_SEG2, what,
                          TEXT_PARAM_END);
}

// The hero's own name when the player gave it one, else its agent's.
const wchar_t* SpeakerLine(const CharCliHeroActive& hero, const wchar_t* what) {
    const CharCliHeroData* data = CharCliHeroGetData(hero.hero);
    if (data && data->custom && data->name[0])
        return TextEncodeArgs(TEXT_SPEAKER_LINE, TEXT_PARAM_STR1, data->name, TEXT_PARAM_SEG2, what, TEXT_PARAM_END);
    return AgentLine(hero.agent, what);
}

// Points left unspent, when they are many and more than half of what the hero was given.
void RemindAttributePoints(const CharCliHeroActive& hero) {
    const int32_t points = CharCliAgentGetAttribPoints(hero.agent);
    if (points < POINTS_WORTH_A_REMINDER || CharCliAgentGetAttribExtra(hero.agent) >= 2 * uint64_t(points))
        return;
    const wchar_t* what = TextEncodeArgs(TEXT_ATTRIBUTE_POINTS, TEXT_PARAM_NUM1, uint32_t(points), TEXT_PARAM_SEG1,
                                         GmKeyGetName(KEY_DECK_BUILDER), TEXT_PARAM_END);
    CommCliPrint(CHANNEL_HEROES, SpeakerLine(hero, what));
}

bool SkillBarIsEmpty(AgentId agent) {
    for (uint32_t hotKey = 0; hotKey < CHAR_SKILL_HOTKEYS; ++hotKey) {
        uint32_t skill = 0;
        uint32_t copy = 0;
        CharCliSkillbarGetSlot(agent, hotKey, &skill, &copy);
        if (skill)
            return false;
    }
    return true;
}

// Until the server sends the hero's inventory nothing is known to be missing.
bool HasNoWeapon(const CharCliHeroActive& hero) {
    uint32_t active = 0;
    return ItemCliHasInventory(hero.inventoryId) && !ItemCliGetEquippedItem(hero.inventoryId, EQUIP_SLOT_WEAPON, &active);
}

void RemindEquipment(const CharCliHeroActive& hero) {
    if (SkillBarIsEmpty(hero.agent))
        CommCliPrint(CHANNEL_HEROES, TextEncodeArgs(TEXT_EMPTY_SKILL_BAR, TEXT_PARAM_SEG1, GmKeyGetName(KEY_DECK_BUILDER),
                                             TEXT_PARAM_END));
    if (HasNoWeapon(hero))
        CommCliPrint(CHANNEL_HEROES, TextEncodeArgs(TEXT_NO_WEAPON, TEXT_PARAM_SEG1, GmKeyGetName(KEY_INVENTORY), TEXT_PARAM_END));
}

void NoticeHero(const GmViewMap& map, const CharCliHeroActive& hero) {
    if (hero.hero == HERO_WITH_NOTICE && (map.Flags() & MAP_FLAG_HERO_NOTICE))
        CommCliPrint(GM_CHAT_CHANNEL_NOTICES, TextEncodeArgs(TEXT_HERO_NOTICE, TEXT_PARAM_SEG1,
                                                             TextEncode(TEXT_HERO_NOTICE_SUBJECT), TEXT_PARAM_END));
}

}  // namespace

void IGmViewRemindHeroes(const GmViewMap& map) {
    uint32_t index = 0;
    while (const CharCliHeroActive* hero = CharCliHeroEnum(&index)) {
        RemindAttributePoints(*hero);
        if (map.Game())
            RemindEquipment(*hero);
        NoticeHero(map, *hero);
    }
}

void IGmViewRemindHero(const GmViewMap& map, const CharCliHeroActive& hero) {
    RemindAttributePoints(hero);
    NoticeHero(map, hero);
}

void IGmViewReportHeroBehaviour(const CharCliHeroActive& hero) {
    if (hero.aiMode >= sizeof(TEXT_HERO_BEHAVIOUR) / sizeof(TEXT_HERO_BEHAVIOUR[0])) {
        LogMsg(2, "GmView: hero agent %u in behaviour mode %u, which has no report", hero.agent, hero.aiMode);
        return;
    }
    CommCliPrint(CHANNEL_HEROES, AgentLine(hero.agent, TextEncode(TEXT_HERO_BEHAVIOUR[hero.aiMode])));
}
