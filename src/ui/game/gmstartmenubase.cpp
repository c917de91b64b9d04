// The start menu's items of gmstartmenu.h: their table, the rules of where each is shown and may be
// chosen, and the places of their floating icons in the window preferences.
#include <cmath>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/const/constmission.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmint.h"
#include "ui/game/gmstartmenu.h"

namespace {

// Visibility.
const uint32_t ITEM_PRIVILEGED = 0x1;
const uint32_t ITEM_PRIVILEGED_OR_GM = 0x2;
const uint32_t ITEM_GAME_MAP = 0x10;
const uint32_t ITEM_OBSERVING = 0x100;
const uint32_t ITEM_NOT_OBSERVING = 0x80;
// Asks for the outpost kind of map in particular, so it is not simply the opposite of
// ITEM_GAME_MAP, which goes by IGmInGameMap.
const uint32_t ITEM_OUTPOST = 0x200;
// Availability.
const uint32_t ITEM_NEEDS_MAP_FLAG_40000 = 0x800;
const uint32_t ITEM_AVAILABLE_IN_OUTPOST = 0x400;
const uint32_t ITEM_NOT_WHILE_OBSERVING = 0x40;
const uint32_t ITEM_NOT_MAP_TYPE_4 = 0x4;
const uint32_t ITEM_NOT_MAP_FLAG_80000 = 0x1000;
// Met in either of two ways: a game map with flag 0x40000, or at least one score in the client's
// list, wherever the player is.
const uint32_t ITEM_NEEDS_SCORES = 0x2000;
const uint32_t ITEM_NOT_SPECIAL_GAME = 0x8;

const uint32_t MAP_FLAG_40000 = 0x40000;
const uint32_t MAP_FLAG_80000 = 0x80000;
const uint32_t MAP_TYPE_4 = 4;

// This and ITEM_DECK_BUILDER are row numbers of MENU_ITEMS, so moving rows means changing them
// too.
const uint32_t ITEM_PARTY_SEARCH = 14;
const uint32_t ITEM_DECK_BUILDER = 2;
const uint32_t DECK_BUILDER_SPECIAL_NAME = 78943;

// Window preference flags of a floating icon.
const uint32_t ICON_PLACE_SAVED = 0x1;
// Only this bit says that there is no icon. A preference without it counts as a kept icon, whether
// ICON_PLACE_SAVED is set or not.
const uint32_t ICON_NONE = 0x2;
const uint32_t ICON_LEFT = 0x4;
const uint32_t ICON_TOP = 0x8;
const uint32_t ICON_RIGHT = 0x10;
const uint32_t ICON_BOTTOM = 0x20;

struct StartMenuItem {
    uint32_t nameText;
    uint32_t action;
    uint32_t windowPref;
    // Visibility and availability bits in one word, where each bit set adds a condition and 0
    // means shown and available everywhere. For example, 0x480 is 0x80, hidden from observers,
    // with 0x400, available in an outpost.
    uint32_t flags;
};

// The row number is the item number that callers pass, so the order is fixed. Rows 10 and 11 share
// action and preference, one for players and one for observers; rows 13 and 14 do the same for
// game maps and outposts.
const StartMenuItem MENU_ITEMS[START_MENU_ITEMS] = {
    {843, 184, 35, 0x48},    {844, 138, 36, 0x48}, {35893, 143, 37, 0x40},   {846, 135, 38, 0},
    {847, 185, 39, 0},       {848, 186, 40, 0},    {69098, 228, 41, 0},      {849, 139, 42, 0x48},
    {850, 140, 43, 0},       {851, 182, 44, 0x4},  {852, 194, 45, 0x480},    {853, 194, 45, 0x100},
    {854, 141, 46, 0},       {855, 191, 47, 0x10}, {47732, 191, 47, 0x1200}, {856, 142, 49, 0x40},
    {1151, 189, 50, 0x2000},
};

// The anchors of the icon preference flags and of the frame position record, pairwise.
const struct {
    uint32_t pref;
    uint32_t anchor;
} ICON_ANCHORS[] = {{ICON_LEFT, FRAME_ANCHOR_LEFT},
                    {ICON_RIGHT, FRAME_ANCHOR_RIGHT},
                    {ICON_BOTTOM, FRAME_ANCHOR_BOTTOM},
                    {ICON_TOP, FRAME_ANCHOR_TOP}};

// START_MENU_ITEM_NONE equals the number of rows, so the item of an empty hover fails this check
// and must be sorted out by the caller.
const StartMenuItem& Item(uint32_t item) {
    ASSERT_MSG(item < START_MENU_ITEMS, "item < START_MENU_ITEMS");
    return MENU_ITEMS[item];
}

bool HasMap() {
    return MissionCliGetMapId() < MISSIONS;
}

bool InOutpost() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST;
}

// The current map's flags and type; a view between maps has none.
uint32_t MapFlags() {
    return HasMap() ? MissionCliGetMapFlags() : 0;
}

uint32_t MapType() {
    return HasMap() ? MissionCliGetMapType() : 0;
}

bool HasScores() {
    // Starts the enumeration at the beginning and takes one step, which is enough to tell an empty
    // list from a filled one.
    uint32_t index = 0;
    return CharCliScoreEnum(&index) != 0;
}

// The nearest of an axis' near edge, far edge and centre for an icon at `p`, `s` long, in a parent
// `total` long: the near anchor bit, the far one, or 0 for the centre. Ties keep the near edge, then
// the edge over the centre, so that a small parent does not flip an icon back and forth.
uint32_t NearestAnchor(float p, float s, float total, uint32_t nearBit, uint32_t farBit) {
    // For an icon 20 long at 700 in a parent of 800, the near edge is 700 away, the far one |700 +
    // 20 - 800| = 80 and the centre |710 - 400| = 310, so the far bit wins. At 390 the centre is 0
    // away and the result is 0.
    float best = std::fabs(p);
    uint32_t anchor = nearBit;
    const float far = std::fabs(p + s - total);
    if (far < best) {
        best = far;
        anchor = farBit;
    }
    if (std::fabs(p + s / 2 - total / 2) < best)
        anchor = 0;
    return anchor;
}

// The item's icon as child `code` of `parent`, in place of the one there.
uint32_t NewIcon(uint32_t item, uint32_t parent, uint32_t code) {
    // The old child goes first, so that the code names a single icon at any time.
    if (uint32_t old = FrameGetChild(parent, code))
        FrameDestroy(old);
    return FrameCreate(parent, 0, code, GmStartMenuIconProc, reinterpret_cast<void*>(uintptr_t(item)), nullptr);
}

}  // namespace

uint32_t GmStartMenuGetWindowPref(uint32_t item) {
    return Item(item).windowPref;
}

const wchar_t* GmStartMenuGetItemName(uint32_t item) {
    // The item has a second name on a special map. HasMap is asked first, so the special map
    // question is put only while there is a map.
    if (item == ITEM_DECK_BUILDER && HasMap() && MissionCliIsSpecialMap())
        return TextEncode(DECK_BUILDER_SPECIAL_NAME);
    return TextEncode(Item(item).nameText);
}

// Each condition can only hide the item, so the order of the checks does not matter and one unmet
// condition is enough.
uint32_t GmStartMenuIsItemVisible(uint32_t item) {
    const uint32_t flags = Item(item).flags;
    if ((flags & ITEM_PRIVILEGED) && !MissionCliIsPrivileged())
        return 0;
    if ((flags & ITEM_PRIVILEGED_OR_GM) && !MissionCliIsPrivileged() && !MissionCliIsGameMaster())
        return 0;
    if ((flags & ITEM_GAME_MAP) && !IGmInGameMap())
        return 0;
    if ((flags & ITEM_OUTPOST) && !InOutpost())
        return 0;
    if ((flags & ITEM_OBSERVING) && !MissionCliIsObserver())
        return 0;
    if ((flags & ITEM_NOT_OBSERVING) && MissionCliIsObserver())
        return 0;
    return 1;
}

uint32_t GmStartMenuIsItemAvailable(uint32_t item) {
    const uint32_t flags = Item(item).flags;
    if ((flags & ITEM_NEEDS_MAP_FLAG_40000) && !(IGmInGameMap() && (MapFlags() & MAP_FLAG_40000)))
        return 0;
    if ((flags & ITEM_AVAILABLE_IN_OUTPOST) && !InOutpost())
        return 0;
    if ((flags & ITEM_NOT_WHILE_OBSERVING) && MissionCliIsObserver())
        return 0;
    // Between maps the type reads as 0 and the flags as 0, so this rule and the one on flag
    // 0x80000 leave the item available there.
    if ((flags & ITEM_NOT_MAP_TYPE_4) && MapType() == MAP_TYPE_4)
        return 0;
    if ((flags & ITEM_NOT_MAP_FLAG_80000) && (MapFlags() & MAP_FLAG_80000))
        return 0;
    if ((flags & ITEM_NEEDS_SCORES) && !(IGmInGameMap() && (MapFlags() & MAP_FLAG_40000)) && !HasScores())
        return 0;
    if ((flags & ITEM_NOT_SPECIAL_GAME) && IGmInGameMap() && MissionCliIsSpecialMap())
        return 0;
    return 1;
}

uint32_t GmStartMenuIsItemEnabled(uint32_t item) {
    if (!GmStartMenuIsItemVisible(item) || !GmStartMenuIsItemAvailable(item))
        return 0;
    // The party condition stands here and not in the availability rules, so
    // GmStartMenuIsItemAvailable still answers 1 for the party search without a party.
    return item != ITEM_PARTY_SEARCH || PartyCliGetPlayerPartyId() != 0;
}

uint32_t GmStartMenuGetItemKey(uint32_t item, uint32_t* action, uint32_t* key) {
    *action = Item(item).action;
    uint32_t enumIndex = 0;
    // A single step from index 0 fetches the first binding; further keys bound to the same action
    // are not looked at.
    if (!FrameKeyEnum(*action, &enumIndex, key))
        *key = START_MENU_NO_KEY;
    return *key;
}

// Counts matching rows until it reaches the one asked for. For action 194, occurrence 0 gives item
// 10 and becomes 1, then gives item 11 and becomes 2; after that it stays 2 and nothing is found.
uint32_t GmStartMenuFindItemByAction(uint32_t action, uint32_t* occurrence) {
    uint32_t seen = 0;
    for (uint32_t item = 0; item < START_MENU_ITEMS; ++item) {
        if (MENU_ITEMS[item].action != action)
            continue;
        if (seen++ == *occurrence) {
            ++*occurrence;
            return item;
        }
    }
    return START_MENU_ITEM_NONE;
}

uint32_t GmStartMenuHasFloatingIcon(uint32_t item) {
    PrefWindow window;
    PrefGetWindow(GmStartMenuGetWindowPref(item), &window);
    return !(window.flags & ICON_NONE);
}

uint32_t GmStartMenuCreateFloatingIcon(uint32_t item, uint32_t parent, uint32_t code) {
    PrefWindow window;
    PrefGetWindow(GmStartMenuGetWindowPref(item), &window);
    uint32_t icon = NewIcon(item, parent, code);
    FramePosition position = {0, window.x1, window.y1, window.x2, window.y2};
    // Translates the stored bits into the frame's own, starting from none. An axis without a
    // stored bit gets no anchor, which holds the icon to the centre there.
    for (const auto& anchor : ICON_ANCHORS) {
        if (window.flags & anchor.pref)
            position.flags |= anchor.anchor;
    }
    FrameSetAnchors(icon, position);
    return icon;
}

uint32_t GmStartMenuSaveFloatingIcon(uint32_t item, uint32_t parent, uint32_t code, Vec2 point) {
    const uint32_t pref = GmStartMenuGetWindowPref(item);
    // The icon is made before its place is known, because its measured size goes into the choice
    // of anchors.
    uint32_t icon = NewIcon(item, parent, code);
    Vec2 size, parentSize;
    FrameGetRects(icon, nullptr, nullptr, &parentSize, nullptr);
    FrameMeasure(&size, icon, parentSize);
    // The vertical axis runs upward, so its near edge is the bottom. Each axis gives one bit or 0,
    // and the two are joined into one set of anchors.
    const uint32_t anchors = NearestAnchor(point.x, size.x, parentSize.x, FRAME_ANCHOR_LEFT, FRAME_ANCHOR_RIGHT) |
                             NearestAnchor(point.y, size.y, parentSize.y, FRAME_ANCHOR_BOTTOM, FRAME_ANCHOR_TOP);
    FrameSetRectAnchored(icon, point, size, anchors);
    FramePosition position;
    // Reads back the position as the frame keeps it for these anchors, so that the preference
    // holds what GmStartMenuCreateFloatingIcon hands to FrameSetAnchors and not the raw drop
    // point.
    FrameGetPosition(icon, &position);
    PrefWindow window = {ICON_PLACE_SAVED, position.x1, position.y2, position.x2, position.y1};
    for (const auto& anchor : ICON_ANCHORS) {
        if (position.flags & anchor.anchor)
            window.flags |= anchor.pref;
    }
    PrefSetWindow(pref, window);
    return icon;
}

// The preference is written even when there is no icon under the code. Since items 13 and 14 share
// one preference, as do 10 and 11, removing the icon of one clears the stored place of the other.
void GmStartMenuRemoveFloatingIcon(uint32_t item, uint32_t parent, uint32_t code) {
    const uint32_t pref = GmStartMenuGetWindowPref(item);
    if (uint32_t icon = FrameGetChild(parent, code))
        FrameDestroy(icon);
    PrefSetWindow(pref, PrefWindow{ICON_PLACE_SAVED | ICON_NONE, 0, 0, 0, 0});
}
