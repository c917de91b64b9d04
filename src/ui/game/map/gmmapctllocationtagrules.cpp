// The image set of a location icon (gmmapctllocationtag.h): the rules of each world that pick
// the images for the icon type, the completion of the track the party plays, the faction fill and
// the hover state.
#include "client/char/cli/chcliapi.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "ui/game/gmapi.h"
#include "ui/game/map/gmmapctllocationtag.h"
#include "ui/game/map/gmmapctllocationtagint.h"
#include "ui/game/map/gmmaphelpers.h"

namespace {

// The two sides of a fortress, and the three halls, that stand for other maps.
const uint32_t FORTRESS_MAPS[] = {374, 383};
const uint32_t HALL_MAP_FIRST = 756;
const uint32_t HALL_MAP_LAST = 758;

const uint32_t FACTION_FILL_TOKEN_LIST = 58;

// f: bit 0 the zoomed-out look, bit 1 a map left by ship.
const uint32_t LOOK_ZOOMED = 1;
const uint32_t LOOK_PORT = 2;

// Icon types the rules tell apart.
const uint32_t ICON_MISSION = 5;

// The zoomed-out variants of list 1 for icon type `t`, [first, term); false for none.
bool ZoomedVariants(uint32_t t, uint32_t* first, uint32_t* term) {
    switch (t) {
    case 1:
    case 12:
    case 15: *first = 10, *term = 15; return true;
    case 4: *first = 15, *term = 16; return true;
    case 5:
    case 6:
    case 7:
    case 9: *first = 0, *term = 5; return true;
    case 13:
    case 19: *first = 5, *term = 10; return true;
    default: return false;
    }
}

// The lists of a world's mission: unplayed (without the alternative track), the three marks and
// the highlight of a mission still to be done.
struct MissionLists {
    uint32_t unplayed;
    uint32_t marks[3];
    uint32_t pulse;
};
const MissionLists WORLD2_MISSION = {16, {18, 19, 20}, 17};
const MissionLists WORLD4_MISSION = {30, {31, 32, 33}, 24};
const MissionLists WORLD5_MISSION = {39, {40, 41, 42}, 24};
// The same in the alternative track.
const uint32_t ALT_MARKS[3] = {52, 53, 54};
const uint32_t ALT_PULSE = 51;
const uint32_t ALT_UNFINISHED = 50;
const uint32_t ALT_FINISHED = 55;

struct IconContext {
    uint32_t mission;
    uint32_t iconType;
    uint32_t look;
    uint32_t hover;
    bool alt;  // the party plays the alternative track
    TArray<GmMapImageToken>* set;

    void List(uint32_t list) const { set->Add({IMAGE_TOKEN_TYPE_IMAGE_LIST, list, hover, 0}); }
    void Image(uint32_t list, uint32_t image) const { set->Add({IMAGE_TOKEN_TYPE_IMAGE_LIST, list, image, 0}); }
    void Pulse(uint32_t list) const { set->Add({IMAGE_TOKEN_TYPE_IMAGE_LIST, list, 0, 1}); }
    void Placeholder() const { set->Add({IMAGE_TOKEN_TYPE_PLACEHOLDER, 0, hover, 0}); }
    void FactionFill() const {
        set->Add({IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_BACKGROUND, FACTION_FILL_TOKEN_LIST, hover, 0});
        set->Add({IMAGE_TOKEN_TYPE_CHAPTER2_FACTION_FILL_EMBLEM, FACTION_FILL_TOKEN_LIST, hover, 0});
    }
};

uint32_t Completion(uint32_t mission, bool alt) {
    return alt ? CharCliMissionGetAltCompletion(mission) : CharCliMissionGetCompletion(mission);
}

void RulesDefault(const IconContext& icon) {
    const uint32_t t = icon.iconType;
    if (icon.look & LOOK_PORT) {
        icon.List(3 + (icon.look & LOOK_ZOOMED));
        return;
    }
    const bool incomplete = GmMapTagIsIncomplete(icon.mission, t);
    if (icon.look & LOOK_ZOOMED) {
        uint32_t first = 0, term = 0;
        if (!ZoomedVariants(t, &first, &term))
            return;
        // A fixed variant per map, so that neighbouring places look apart.
        const uint32_t image = first + icon.mission % (term - first);
        icon.Image(1, image);
        if (incomplete)
            icon.set->Add({IMAGE_TOKEN_TYPE_IMAGE_LIST, 2, image, 1});
        return;
    }
    const uint32_t c = Completion(icon.mission, icon.alt);
    const bool first = (c & 2) != 0, second = (c & 1) != 0;
    switch (t) {
    case 1:
    case 12:
    case 15: icon.List(11); break;
    case 2:
        if (icon.alt)
            icon.Image(49, CharCliMissionCompleteIsSet(GM_MAP_REACHABLE_SET, icon.mission) ? 0 : 1);
        break;
    case 4: icon.List(0); break;
    case ICON_MISSION:
        if (second)
            icon.Image(icon.alt ? 53 : 10, 0);
        if (first)
            icon.Image(icon.alt ? 52 : 9, 0);
        icon.List(icon.alt ? (first && second ? ALT_FINISHED : ALT_UNFINISHED) : 7);
        if (incomplete)
            icon.Pulse(icon.alt ? ALT_PULSE : 8);
        break;
    case 10: icon.List(12); break;
    case 11: icon.List(5); break;
    case 13: icon.List(13); break;
    case 17: icon.Image(icon.alt ? 56 : 47, first ? 1 : 0); break;
    case 18: icon.Image(icon.alt ? 57 : 48, first ? 1 : 0); break;
    case 19: icon.List(6); break;
    default: icon.Placeholder(); break;
    }
}

// A mission of worlds 2, 4 and 5: up to three marks of the track the party plays, the highlight
// while it is still to be done.
void MissionMarks(const IconContext& icon, const MissionLists& lists, bool factionFill) {
    const uint32_t c = Completion(icon.mission, icon.alt);
    if (!icon.alt)
        icon.List(lists.unplayed);
    if (factionFill)
        icon.FactionFill();
    for (uint32_t mark = 0; mark < 3; ++mark) {
        if (c > mark)
            icon.Image(icon.alt ? ALT_MARKS[mark] : lists.marks[mark], 0);
    }
    if (GmMapTagIsIncomplete(icon.mission, icon.iconType))
        icon.Pulse(icon.alt ? ALT_PULSE : lists.pulse);
    if (icon.alt)
        icon.List(c < 3 ? ALT_UNFINISHED : ALT_FINISHED);
}

void RulesWorld2(const IconContext& icon) {
    const bool factionFill = GmMapGetMissionFaction(icon.mission) != GM_MAP_FACTION_NONE;
    switch (icon.iconType) {
    case 1:
    case 12:
    case 15: icon.List(21); break;
    case 2:
    case 18: RulesDefault(icon); break;
    case 5:
    case 6: MissionMarks(icon, WORLD2_MISSION, factionFill); break;
    case 7:
    case 9:
    case 10:
    case 13:
        icon.List(icon.iconType == 10 ? 22 : icon.iconType == 13 ? 23 : 15);
        if (factionFill)
            icon.FactionFill();
        break;
    default: icon.Placeholder(); break;
    }
}

void RulesWorld4(const IconContext& icon) {
    switch (icon.iconType) {
    case 1: icon.List(34); break;
    case 2:
    case 18: RulesDefault(icon); break;
    case ICON_MISSION: MissionMarks(icon, WORLD4_MISSION, false); break;
    case 9: icon.List(29); break;
    case 10: icon.List(35); break;
    case 13: icon.List(36); break;
    default: icon.Placeholder(); break;
    }
}

void RulesWorld5(const IconContext& icon) {
    switch (icon.iconType) {
    case 2: RulesDefault(icon); break;
    case ICON_MISSION: MissionMarks(icon, WORLD5_MISSION, false); break;
    case 8: icon.List(37); break;
    case 9: icon.List(38); break;
    case 10: icon.List(43); break;
    case 13: icon.List(44); break;
    default: icon.Placeholder(); break;
    }
}

// A map that stands for others: a fortress's two halves, or a hall.
void RulesStandIn(const IconContext& icon) {
    const uint32_t zoomed = icon.look & LOOK_ZOOMED;
    if (icon.mission == FORTRESS_MAPS[0] || icon.mission == FORTRESS_MAPS[1]) {
        icon.Image(25 + 2 * zoomed, 0);
        icon.List(26 + 2 * zoomed);
    } else if (icon.mission >= HALL_MAP_FIRST && icon.mission <= HALL_MAP_LAST) {
        icon.List(45 + zoomed);
    } else {
        icon.Placeholder();
    }
}

}  // namespace

bool GmMapTagIsIncomplete(uint32_t mission, uint32_t iconType) {
    if (mission >= MISSIONS)
        return false;
    const uint32_t world = ConstMissionGetClientData(mission)->world;
    uint32_t c = Completion(mission, PartyCliGetModeFlag() != 0);
    switch (world) {
    case 0:
        // The first world counts the first set's mark only.
        c &= 2;
        return iconType == ICON_MISSION && !c;
    case 2: return (iconType == ICON_MISSION || iconType == 6) && !c;
    case 4:
    case 5: return iconType == ICON_MISSION && !c;
    default: return false;
    }
}

void GmMapLocationIconBuildSet(uint32_t mission, uint32_t look, bool hover, TArray<GmMapImageToken>* imageSet) {
    imageSet->Clear();
    if (mission >= MISSIONS)
        return;
    const ConstMissionClientData& map = *ConstMissionGetClientData(mission);
    const uint32_t f = (look == GM_MAP_LOCATION_LOOK_ZOOMED_OUT ? LOOK_ZOOMED : 0) |
                       (map.flags & GM_MAP_FLAG_PORT ? LOOK_PORT : 0);
    IconContext icon = {mission, 0, f, hover ? 1u : 0u, PartyCliGetModeFlag() != 0, imageSet};
    if (map.flags & GM_MAP_FLAG_SUCCESSOR) {
        RulesStandIn(icon);
        return;
    }
    icon.iconType = GmGetMissionIconType(mission);
    const bool ownRules = !f;
    switch (map.world) {
    case 2: ownRules ? RulesWorld2(icon) : RulesDefault(icon); break;
    case 4: ownRules ? RulesWorld4(icon) : RulesDefault(icon); break;
    case 5: ownRules ? RulesWorld5(icon) : RulesDefault(icon); break;
    case 0:
    case 1:
    case 3: RulesDefault(icon); break;
    default: icon.Placeholder(); break;
    }
}
