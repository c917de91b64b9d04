// What the observer game list reads of a game (obgamelistint.h): the record's values that are
// its type, event and teams' colours and emblems, and the category, names, title and icon they
// give.
#include "base/rtl/log.h"
#include "client/pref/pref.h"
#include "engine/const/constmisc.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/game/observe/obgamelistint.h"

namespace {

// Game types 0 to 9 by category; type 0 splits further by its event.
const uint32_t TYPE_CATEGORY[CONST_OBSERVE_CATEGORIES] = {OB_CATEGORY_SPECIAL_EVENT, 7, 3, 4, 5, 8, 9, 6, 2, 1};
const uint32_t SPECIAL_EVENT_FIRST = 1;
const uint32_t SPECIAL_EVENT_LAST = 24;
// Categories from 0 up to here remember being collapsed, each in its own flag from the first.
const uint32_t CATEGORIES_REMEMBERED = 9;
const uint32_t PREF_FLAG_FIRST_COLLAPSED = 27;

const uint32_t TEXT_LITERAL_NAME = 8;
const uint32_t TEXT_SPECIAL_EVENTS = 2663;
const uint32_t TEXT_EVENT_NUMBER = 2670;
const uint32_t TEXT_VERSUS_TITLE = 835;

// Icons by event 1 to 14, then by map.
const uint32_t EVENT_ICONS[] = {22, 23, 24, 4, 5, 6, 7, 8, 9, 10, 11, 12, 29, 28};
const struct { uint32_t kind, icon; } MAP_KIND_ICONS[] = {{3, 0}, {16, 30}};
// One map has an icon of its own; the others go by the size their record gives.
const uint32_t MAP_WITH_OWN_ICON = 75;
const uint32_t OWN_ICON = 3;
const uint32_t ICON_SMALL = 1;
const uint32_t ICON_LARGE = 2;
const uint32_t LARGE_FROM = 7;

// A team's name as a literal segment; a name a text cannot carry is left out.
const wchar_t* EncodeTeamName(const MissionCliObserveTeam& team, TArray<wchar_t>* out) {
    if (!team.name || TextLiteralUnfit(team.name)) {
        LogMsg(OB_LIST_WARNING, "ObGameList: a team name that a text cannot carry is left out");
        return TextEncodeArgsTo(out, TEXT_LITERAL_NAME, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
    }
    return TextEncodeArgsTo(out, TEXT_LITERAL_NAME, TEXT_PARAM_STR1, team.name, TEXT_PARAM_END);
}

}  // namespace

uint32_t ObGameGetType(const MissionCliObserveEntry& game) {
    return game.values[0];
}

uint32_t ObGameGetEvent(const MissionCliObserveEntry& game) {
    return game.values[1];
}

const ConstMissionClientData* ObGameGetMap(const MissionCliObserveEntry& game) {
    if (game.mapId >= MISSIONS)
        return nullptr;
    return ConstMissionGetClientData(game.mapId);
}

const MissionCliObserveTeam* ObGameGetTeam(const MissionCliObserveEntry& game, uint32_t index) {
    return index < game.teamCount && index < MISSION_OBSERVE_TEAMS ? &game.teams[index] : nullptr;
}

uint32_t ObTeamGetColor(const MissionCliObserveTeam& team) {
    return team.value;
}

bool ObTeamHasEmblem(const MissionCliObserveTeam& team) {
    return team.flagB != 0;
}

GuildCliEmblem ObTeamGetEmblem(const MissionCliObserveTeam& team) {
    GuildCliEmblem emblem = {};
    for (uint32_t i = 0; i < 5; ++i)
        emblem.words[i] = team.values[i];
    emblem.words[5] = team.value16;
    emblem.words[6] = team.value8;
    return emblem;
}

uint32_t ObGetGameCategory(const MissionCliObserveEntry& game) {
    const uint32_t type = ObGameGetType(game);
    if (type >= CONST_OBSERVE_CATEGORIES)
        return OB_CATEGORY_UNKNOWN_TYPE;
    if (type != 0)
        return TYPE_CATEGORY[type];
    const uint32_t event = ObGameGetEvent(game);
    if (event >= SPECIAL_EVENT_FIRST && event <= SPECIAL_EVENT_LAST)
        return OB_CATEGORY_SPECIAL_EVENT;
    return event == 0 ? OB_CATEGORY_EVENT_NONE : OB_CATEGORY_EVENT_OTHER;
}

const wchar_t* ObGetCategoryName(uint32_t category, const MissionCliObserveEntry& game) {
    if (category == OB_CATEGORY_SPECIAL_EVENT)
        return TextEncode(TEXT_SPECIAL_EVENTS);
    if (category >= OB_CATEGORY_EVENT_NONE && category <= OB_CATEGORY_EVENT_OTHER) {
        const uint32_t event = ObGameGetEvent(game);
        const uint32_t name = ConstObserveGetTypeName(event);
        if (name != LANG_TEXT_NONE)
            return TextEncode(name);
        return TextEncodeArgs(TEXT_EVENT_NUMBER, TEXT_PARAM_NUM1, event, TEXT_PARAM_END);
    }
    // The name table has no row for a game type the client does not know.
    if (ObGameGetType(game) >= CONST_OBSERVE_CATEGORIES)
        return TextEncode(OB_TEXT_UNKNOWN);
    return TextEncode(ConstObserveGetCategoryName(ObGameGetType(game)));
}

uint32_t ObCategoryPrefFlag(uint32_t category) {
    return category < CATEGORIES_REMEMBERED ? PREF_FLAG_FIRST_COLLAPSED + category : PREF_FLAGS;
}

bool ObGameIsSpecialEvent(const MissionCliObserveEntry& game) {
    const uint32_t event = ObGameGetEvent(game);
    return event >= SPECIAL_EVENT_FIRST && event <= SPECIAL_EVENT_LAST;
}

const wchar_t* ObGetEventText(const MissionCliObserveEntry& game) {
    return TextEncode(ConstObserveGetTypeName(ObGameGetEvent(game)));
}

const wchar_t* ObGetGameTitle(const MissionCliObserveEntry& game) {
    const MissionCliObserveTeam* first = ObGameGetTeam(game, 0);
    const MissionCliObserveTeam* second = ObGameGetTeam(game, 1);
    if (!first)
        return TextEncode(OB_TEXT_UNKNOWN);
    TArray<wchar_t> firstName, secondName;
    EncodeTeamName(*first, &firstName);
    if (second)
        EncodeTeamName(*second, &secondName);
    else
        TextEncodeTo(&secondName, OB_TEXT_ONE_TEAM);
    return TextEncodeArgs(TEXT_VERSUS_TITLE, TEXT_PARAM_SEG1, firstName.Ptr(), TEXT_PARAM_SEG2, secondName.Ptr(),
                          TEXT_PARAM_END);
}

uint32_t ObGetGameIcon(const MissionCliObserveEntry& game) {
    const uint32_t event = ObGameGetEvent(game);
    if (event >= 1 && event <= sizeof(EVENT_ICONS) / sizeof(EVENT_ICONS[0]))
        return EVENT_ICONS[event - 1];
    const ConstMissionClientData* map = ObGameGetMap(game);
    if (!map)
        return OB_ICON_NONE;
    for (const auto& kindIcon : MAP_KIND_ICONS) {
        if (map->kind == kindIcon.kind)
            return kindIcon.icon;
    }
    if (game.mapId == MAP_WITH_OWN_ICON)
        return OWN_ICON;
    if (map->icon >= LARGE_FROM)
        return ICON_LARGE;
    return map->icon ? ICON_SMALL : OB_ICON_NONE;
}
