// The skill list's menu buttons of gmctlsklist.h: a drop menu whose button and entries show one
// 24x24 icon of the choice, with the choice's tooltip.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/uictldropmenu.h"
#include "ui/uictltip.h"
#include "ui/uiimagelists.h"

namespace {

// Runs a menu button that shows its current choice as an icon and offers the choices of one mode
// at a time. A mode message to GmCtlSkListMenuProc goes to SkMenuTake, which finds the value in
// that mode's table, stores mode and row in the SkMenu and lets SkMenuRefresh push icon and
// tooltip to the child drop menu. The child reports back by notification: SkMenuFill then lists
// the rows, and a pick passes through SkMenuTake again before it is announced. SkMenuItemProc
// draws button and entries from image lists shared by the class.
enum SkMenuMode : uint32_t {
    SK_MENU_MODE_NONE,
    SK_MENU_MODE_RARITY,
    SK_MENU_MODE_ON_OFF,
    SK_MENU_MODE_SORT,
    SK_MENU_MODE_VIEW,
    SK_MENU_MODE_FILTER,
};

// `value` is what messages and notifications carry; `icon` is an index into SK_MENU_ICON_BASE, not
// an image number.
struct SkMenuChoice {
    uint32_t value;
    uint32_t icon;
    TextId text;
    TextId tip;
};

// Each mode's choices in the order the menu lists them.
const SkMenuChoice SK_MENU_RARITY[] = {{2, 2, 57742, 57743}, {1, 1, 57740, 57741}, {0, 0, 57738, 57739}};
const SkMenuChoice SK_MENU_ON_OFF[] = {{0, 4, 57749, 57750}, {1, 3, 57747, 57748}};
// The values are the sort methods GmCtlSkListGroupOf switches on. Rows are found by value, so they
// can be reordered freely, but a value missing here cannot be shown or picked.
const SkMenuChoice SK_MENU_SORT[] = {{0, 5, 901, 57811},     {4, 8, 57816, 57817},  {6, 10, 57825, 57826},
                                     {2, 7, 57814, 57815},   {7, 11, 57827, 57828}, {5, 9, 57823, 57824},
                                     {3, 2, 59867, 59868},   {1, 6, 57812, 57813}};
const SkMenuChoice SK_MENU_VIEW[] = {{2, 14, 57751, 57752}, {1, 13, 57755, 57756}, {0, 12, 57753, 57754}};
const SkMenuChoice SK_MENU_FILTER[] = {{1, 15, 89070, 89071}, {0, 16, 89072, 89073}};

struct SkMenuChoices {
    const SkMenuChoice* choices;
    uint32_t count;
    const char* variable;  // named by the assertion of a value without a choice
    uint32_t notifyId;
};

// N is deduced from the array, so the count follows when a row is added to a table.
template <size_t N>
SkMenuChoices SkMenuTable(const SkMenuChoice (&choices)[N], const char* variable, uint32_t notifyId) {
    return SkMenuChoices{choices, uint32_t(N), variable, notifyId};
}

// For a mode without a table the count is 0, so a search finds nothing and ends in the assertion
// text given here.
SkMenuChoices SkMenuChoicesOf(uint32_t mode) {
    switch (mode) {
    case SK_MENU_MODE_RARITY:
        return SkMenuTable(SK_MENU_RARITY, "No valid case for switch variable 'rarityFilter'",
                           GM_CTL_SK_LIST_MENU_NOTIFY_RARITY);
    case SK_MENU_MODE_ON_OFF:
        return SkMenuTable(SK_MENU_ON_OFF, "No valid case for switch variable 'flag'", GM_CTL_SK_LIST_MENU_NOTIFY_ON_OFF);
    case SK_MENU_MODE_SORT:
        return SkMenuTable(SK_MENU_SORT, "No valid case for switch variable 'sortMethod'", GM_CTL_SK_LIST_MENU_NOTIFY_SORT);
    case SK_MENU_MODE_VIEW:
        return SkMenuTable(SK_MENU_VIEW, "No valid case for switch variable 'viewMode'", GM_CTL_SK_LIST_MENU_NOTIFY_VIEW);
    case SK_MENU_MODE_FILTER:
        // The filter mode announces a pick under the view mode's id, so the id alone does not tell
        // the two apart.
        return SkMenuTable(SK_MENU_FILTER, "No valid case for switch variable 'filter'", GM_CTL_SK_LIST_MENU_NOTIFY_VIEW);
    default: return SkMenuChoices{nullptr, 0, "No valid case for switch variable 'm_menuMode'", 0};
    }
}

// Until a mode is set the button shows no icon and the text one past the last.
const SkMenuChoice SK_MENU_INITIAL = {0, 17, 100298, 100298};
// 17 is one past the last index of SK_MENU_ICON_BASE. An icon added there needs this number moved
// up, or SkMenuDrawIcon would skip the new icon as "none".
const uint32_t SK_MENU_ICON_NONE = SK_MENU_INITIAL.icon;

const uint32_t SK_MENU_DROP_STYLE = FRAME_STYLE_FILL_PARENT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t SK_MENU_CHILD_DROP = 0;
const TextId SK_MENU_TIP_DISABLED_CHOICE = 58762;
const TextId SK_MENU_TIP_DISABLED = 3;
const float SK_MENU_ITEM_SIDE = 23;

struct SkMenu {
    uint32_t frameId = 0;
    uint32_t mode = SK_MENU_MODE_NONE;
    SkMenuChoice choice = SK_MENU_INITIAL;
};

// --- The item drawer's art ---

HFrameImageList sm_backgroundImageList;
HFrameImageList sm_iconImageList;
HFrameImageList sm_highlightImageList;

// The counts 3, 36 and 1 cover what is drawn below: backgrounds 0 to 2, icons 0 to 35 (base 34
// plus 1 for closed) and the single highlight.
const UiImageListArt SK_MENU_ART[] = {
    {&sm_backgroundImageList, "sm_backgroundImageList", 3, Coord2u(24, 24), Coord2u(64, 64), 293022, 19, 7, 18},
    {&sm_iconImageList, "sm_iconImageList", 36, Coord2u(24, 24), Coord2u(256, 128), 277156, 19, 7, 18},
    {&sm_highlightImageList, "sm_highlightImageList", 1, Coord2u(32, 32), Coord2u(32, 32), 152636, 21, 14, 0x100000},
};

// The enabled icon: one image for the closed and one for the open menu.
const uint32_t SK_MENU_ICON_BASE[] = {16, 14, 12, 9, 7, 18, 20, 22, 24, 26, 28, 30, 4, 2, 0, 34, 32};
// Covers icons 0 to 4, those of the rarity and on/off modes. Sort value 3 shares icon 2, so it
// also takes image 11 when disabled.
const uint32_t SK_MENU_ICON_DISABLED[] = {11, 11, 11, 6, 6};

// Turns an icon index into an image. Icon 3 has base 9: the open menu draws image 9, the closed
// one 10, and a disabled frame draws 6 for either.
void SkMenuDrawIcon(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    uint32_t icon = draw.value2;
    if (icon == SK_MENU_ICON_NONE)
        return;
    // Keeps an index beyond the table from reading past its end; the "none" icon has already
    // returned above.
    if (icon >= sizeof(SK_MENU_ICON_BASE) / sizeof(SK_MENU_ICON_BASE[0])) {
        ASSERT_NO_SWITCH_CASE(skillMenuIconIndex);
        return;
    }
    // The filter icons have their own greyed images; the sort and view icons have none and stay as
    // they are when the menu is disabled.
    bool disabled = !FrameIsEnabled(frameId) && icon < sizeof(SK_MENU_ICON_DISABLED) / sizeof(SK_MENU_ICON_DISABLED[0]);
    uint32_t image = disabled ? SK_MENU_ICON_DISABLED[icon]
                              : SK_MENU_ICON_BASE[icon] + (draw.value1 == UI_CTL_DROP_MENU_PART_LABEL_CLOSED ? 1 : 0);
    FrameContentAddImageListImage(frameId, draw.rect, sm_iconImageList, image, draw.layer, draw.outModel);
}

// Called once per part of the control, with the part in `value1`; parts not named here draw
// nothing.
void SkMenuDraw(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    switch (draw.value1) {
    case UI_CTL_DROP_MENU_PART_HOVER:
        FrameContentAddImageListImage(frameId, draw.rect, sm_highlightImageList, 0, draw.layer, draw.outModel);
        break;
    case UI_CTL_DROP_MENU_PART_LABEL_CLOSED:
    case UI_CTL_DROP_MENU_PART_LABEL_OPEN: SkMenuDrawIcon(frameId, draw); break;
    case UI_CTL_DROP_MENU_PART_CLOSED:
    case UI_CTL_DROP_MENU_PART_OPEN: {
        // Disabled wins over open and closed: image 0 is disabled, 1 open and 2 closed.
        uint32_t image = !FrameIsEnabled(frameId) ? 0 : draw.value1 == UI_CTL_DROP_MENU_PART_CLOSED ? 2 : 1;
        FrameContentAddImageListImage(frameId, draw.rect, sm_backgroundImageList, image, draw.layer, draw.outModel);
        break;
    }
    default: break;
    }
}

// The button of the drop menu and the icon of its entries.
uint32_t SkMenuItemProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Makes the drop menu's own button the base, so this procedure replaces only art and size;
    // other messages reach FrameDefProc.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc; return 0;
    case FRAME_MSG_CLASS_INIT:
        UiImageListsOpen(SK_MENU_ART);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        UiImageListsClose(SK_MENU_ART);
        return 0;
    // Both background and icon depend on the enabled state, so the frame has to be redrawn when it
    // changes.
    case FRAME_MSG_ENABLE: FrameInvalidate(hdr->frameId); return FrameDefProc(hdr, data, result);
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{SK_MENU_ITEM_SIDE, SK_MENU_ITEM_SIDE};
        return 0;
    case FRAME_MSG_DRAW: SkMenuDraw(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// --- The menu button ---

uint32_t SkMenuDrop(const SkMenu* menu) {
    return FrameGetChild(menu->frameId, SK_MENU_CHILD_DROP);
}

// Brings the child in line with `choice`. The tooltip depends on the child's enabled state and on
// `mode`, so this has to run after either changes, not before.
void SkMenuRefresh(const SkMenu* menu) {
    uint32_t drop = SkMenuDrop(menu);
    FrameSendMessage(drop, UI_CTL_DROP_MENU_MSG_SET_LABEL, reinterpret_cast<void*>(uintptr_t(menu->choice.icon)), nullptr);
    uint32_t button = 0;
    FrameSendMessage(drop, UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
    ASSERT_MSG(button, "buttonFrameId");
    if (!button)
        return;
    TextId tip = menu->choice.tip;
    // A disabled menu explains itself instead of its choice: the rarity and on/off modes have
    // their own text, and the other modes, including none, share one.
    if (!FrameIsEnabled(drop))
        tip = menu->mode == SK_MENU_MODE_RARITY || menu->mode == SK_MENU_MODE_ON_OFF ? SK_MENU_TIP_DISABLED_CHOICE
                                                                                     : SK_MENU_TIP_DISABLED;
    const wchar_t* text = TextEncode(tip);
    // The size is in bytes and includes the terminating null: with two-byte characters, a text of
    // 5 takes 12.
    FrameSetTooltip(button, 0, UiTipProc, text, uint32_t((StrLen(text) + 1) * sizeof(wchar_t)));
}

// Takes the choice of `value` in `mode`; a value without one is a programming error.
bool SkMenuTake(SkMenu* menu, uint32_t mode, uint32_t value) {
    SkMenuChoices table = SkMenuChoicesOf(mode);
    for (uint32_t i = 0; i < table.count; ++i) {
        if (table.choices[i].value == value) {
            // Mode and row are stored together before the refresh reads them. On a value without a
            // row neither is touched, so the menu keeps its last valid choice.
            menu->mode = mode;
            menu->choice = table.choices[i];
            SkMenuRefresh(menu);
            return true;
        }
    }
    ASSERT_FAIL(table.variable);
    return false;
}

// Answers the child's request for entries. Before a mode is set there is no table, so the menu
// stays empty.
void SkMenuFill(const SkMenu* menu) {
    if (menu->mode == SK_MENU_MODE_NONE)
        return;
    SkMenuChoices table = SkMenuChoicesOf(menu->mode);
    ASSERT_MSG(table.choices, table.variable);
    for (uint32_t i = 0; i < table.count; ++i) {
        // Passed by address below and gone at the end of this pass, so the pointer must not be
        // used after the message returns.
        uint32_t icon = table.choices[i].icon;
        UiCtlDropMenuAdd add = {table.choices[i].value, {nullptr, SkMenuItemProc, &icon, TextEncode(table.choices[i].text)}};
        FrameSendMessage(SkMenuDrop(menu), UI_CTL_DROP_MENU_MSG_ADD, &add, nullptr);
    }
}

// Ignores notifications from children other than the drop menu.
void SkMenuOnNotify(SkMenu* menu, const FrameNotifyRecord& note) {
    if (note.childCode != SK_MENU_CHILD_DROP)
        return;
    if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL) {
        SkMenuFill(menu);
    } else if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN) {
        uint32_t value = uint32_t(note.value);
        // The choice is stored before the announcement, so a receiver that queries or changes the
        // menu meets the new state. Choices set by message take no such path: SkMenuTake itself
        // announces nothing.
        if (SkMenuTake(menu, menu->mode, value))
            FrameNotify(menu->frameId, SkMenuChoicesOf(menu->mode).notifyId, value, nullptr);
    }
}

// Stores the SkMenu in the frame's parameter slot, where GmCtlSkListMenuProc finds it on later
// messages. If the slot is already filled, the existing object is kept and no second child is
// created.
void SkMenuCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    if (*hdr->param)
        return;
    // The object is in its slot, with its frame id, before the child is created, so a notification
    // sent during creation would already find it.
    auto* menu = MemNewObject<SkMenu>(__FILE__, __LINE__);
    *hdr->param = menu;
    menu->frameId = hdr->frameId;
    uint32_t icon = menu->choice.icon;
    UiCtlDropMenuCreate create = {SkMenuItemProc, &icon};
    FrameCreate(hdr->frameId, SK_MENU_DROP_STYLE, SK_MENU_CHILD_DROP, UiCtlDropMenuProc, &create, nullptr);
}

}  // namespace

uint32_t GmCtlSkListMenuProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Null until FRAME_MSG_CREATE has filled the slot and again after FRAME_MSG_DESTROY; the cases
    // below check for that.
    auto* menu = hdr->param ? static_cast<SkMenu*>(*hdr->param) : nullptr;
    // The menu's own messages carry a plain number in the pointer itself; for frame messages with
    // a real structure this value is unused.
    const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: SkMenuCreate(hdr); return 0;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(menu);
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_ENABLE:
        if (menu) {
            // The child is switched first, because SkMenuRefresh asks it whether to show the
            // disabled tooltip.
            FrameEnable(SkMenuDrop(menu), data != nullptr);
            SkMenuRefresh(menu);
        }
        return 0;
    case FRAME_MSG_NOTIFY:
        if (menu)
            SkMenuOnNotify(menu, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The button has no size of its own and takes that of the drop menu.
        if (menu)
            FrameMeasure(measure->result, SkMenuDrop(menu), Vec2{measure->availWidth, measure->availHeight});
        return 0;
    }
    default: break;
    }
    // The messages below all change the object, so without one they go to the default procedure.
    if (!menu)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case GM_CTL_SK_LIST_MENU_MSG_RARITY: SkMenuTake(menu, SK_MENU_MODE_RARITY, value); return 0;
    // The table knows only 0 and 1, so any nonzero value is reduced to 1; passing 2 would
    // otherwise fail the lookup.
    case GM_CTL_SK_LIST_MENU_MSG_ON_OFF: SkMenuTake(menu, SK_MENU_MODE_ON_OFF, value ? 1 : 0); return 0;
    case GM_CTL_SK_LIST_MENU_MSG_SORT: SkMenuTake(menu, SK_MENU_MODE_SORT, value); return 0;
    case GM_CTL_SK_LIST_MENU_MSG_VIEW: SkMenuTake(menu, SK_MENU_MODE_VIEW, value); return 0;
    // The message's number is ignored: the filter mode starts at value 0.
    case GM_CTL_SK_LIST_MENU_MSG_FILTER: SkMenuTake(menu, SK_MENU_MODE_FILTER, 0); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
