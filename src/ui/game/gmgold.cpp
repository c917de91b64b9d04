// The gold display of gmgold.h.
#include "ui/game/gmgold.h"

#include <algorithm>

#include "base/rtl/handle.h"
#include "base/rtl/str.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictltip.h"

namespace {

// Shows an amount of gold as numbers with icons, either as one number or split into platinum and
// gold. The frame's style decides nearly everything: which children exist, which purse is
// followed, whether the colour tells if the player can pay, and the side the row is aligned to. A
// new amount goes through one function that sets the texts, shows or hides the parts, recolours
// and asks for a new layout. Measuring and placing walk the same shown children and must agree on
// their widths and gaps.
const uint32_t GOLD_PER_PLATINUM = 1000;
const uint32_t GOLD_TEXT_STYLE = 0xA8300;
const uint32_t GOLD_TEXT_LABEL = 31685;
const uint32_t GOLD_TIP_GOLD = 765;
const uint32_t GOLD_TIP_PLATINUM = 766;
// The icons' art: the platinum icon, then the gold icon, 32 x 32 each.
const wchar_t GOLD_ICON_ART[] = L"/Art/Ui/Game/Gold/GoldIcons.tga";
const uint32_t GOLD_ICON_SIDE = 32;
const float GOLD_GAP = 4;
// The texts stand one unit lower than the icons.
const float GOLD_TEXT_DROP = 1;

struct GoldDisplay {
    uint32_t frameId;
    uint32_t amount;
};

// The payload of both gold messages; only `amount` is read here.
struct GoldChange {
    uint32_t inventory;
    uint32_t amount;
};

uint32_t GoldStyle(const GoldDisplay* display) {
    // The mask has all bits set, so the whole style comes back; callers test single flags on it.
    return FrameTestStyles(display->frameId, ~0u);
}

uint32_t GoldChild(const GoldDisplay* display, uint32_t code) {
    return FrameGetChild(display->frameId, code);
}

// The gold the player has to pay with, as the display's style counts it.
uint64_t GoldAvailable(uint32_t style) {
    // Without an inventory an amount above 0 counts as unaffordable, while 0 still passes.
    if (!ItemCliHasPlayerInventory())
        return 0;
    // 64 bits, because the sum of two purses can pass the 32-bit limit: 4,000,000,000 and
    // 1,000,000,000 would wrap.
    uint64_t available = uint32_t(ItemCliGetGold());
    if (style & GM_GOLD_STYLE_AFFORD_ALL)
        available += uint32_t(ItemCliGetStorageGold());
    return available;
}

void GoldRecolour(const GoldDisplay* display) {
    uint32_t style = GoldStyle(display);
    // Without an affordability style the texts keep the colour they were created with.
    if (!(style & (GM_GOLD_STYLE_AFFORD_CARRIED | GM_GOLD_STYLE_AFFORD_ALL)))
        return;
    // Having exactly the amount is enough.
    uint32_t color = GoldAvailable(style) < display->amount ? GM_GOLD_COLOR_UNAFFORDABLE : GM_GOLD_COLOR;
    for (uint32_t code : {GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_LABEL}) {
        // The label is created only for the single-number style, so it can be missing.
        if (uint32_t child = GoldChild(display, code))
            CtlTextSetColor(child, color);
    }
}

void GoldShowNumber(const GoldDisplay* display, uint32_t code, uint32_t number) {
    // The largest 32-bit number has 10 digits, so 16 characters hold it with its terminator.
    wchar_t text[16];
    StrPrintf(text, 16, L"%u", number);
    CtlTextSetText(GoldChild(display, code), text);
}

void GoldShowPart(const GoldDisplay* display, uint32_t textCode, uint32_t iconCode, bool shown) {
    FrameShow(GoldChild(display, textCode), shown);
    FrameShow(GoldChild(display, iconCode), shown);
}

void GoldSetAmount(GoldDisplay* display, uint32_t amount) {
    // Stored first, since the recolouring below compares against it.
    display->amount = amount;
    uint32_t style = GoldStyle(display);
    if (style & GM_GOLD_STYLE_SINGLE) {
        GoldShowNumber(display, GM_GOLD_CHILD_GOLD_TEXT, amount);
        GoldShowPart(display, GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_GOLD_ICON, true);
        GoldShowPart(display, GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_PLATINUM_ICON, false);
    } else {
        // 12345 becomes 12 platinum and 345 gold; 2000 becomes 2 and 0, as the gold part is shown
        // even at zero. 345 alone hides the platinum part unless the style demands it.
        uint32_t platinum = amount / GOLD_PER_PLATINUM;
        GoldShowNumber(display, GM_GOLD_CHILD_PLATINUM_TEXT, platinum);
        GoldShowPart(display, GM_GOLD_CHILD_PLATINUM_TEXT, GM_GOLD_CHILD_PLATINUM_ICON,
                     platinum > 0 || (style & GM_GOLD_STYLE_ALWAYS_PLATINUM));
        GoldShowNumber(display, GM_GOLD_CHILD_GOLD_TEXT, amount % GOLD_PER_PLATINUM);
        GoldShowPart(display, GM_GOLD_CHILD_GOLD_TEXT, GM_GOLD_CHILD_GOLD_ICON, true);
    }
    GoldRecolour(display);
    // Comes last, because the widths depend on the new texts and on which parts are shown.
    FrameUpdateLayout(display->frameId);
}

void GoldCreateText(uint32_t frameId, uint32_t code, const wchar_t* coded) {
    uint32_t text = FrameCreate(frameId, GOLD_TEXT_STYLE, code, CtlTextProc, const_cast<wchar_t*>(coded), nullptr);
    CtlTextSetColor(text, GM_GOLD_COLOR);
}

void GoldCreateIcons(uint32_t frameId, uint32_t style) {
    // An icon gets a drag style only if the display follows a purse and dragging is not switched
    // off; carried wins when both purses are set.
    uint32_t iconStyle = 0;
    if (!(style & GM_GOLD_STYLE_NO_DRAG)) {
        if (style & GM_GOLD_STYLE_CARRIED)
            iconStyle = GM_GOLD_ICON_STYLE_CARRIED;
        else if (style & GM_GOLD_STYLE_STORED)
            iconStyle = GM_GOLD_ICON_STYLE_STORED;
    }
    HFrameImageList list = FrameImageListCreate(3, 7, 0, Coord2u(GOLD_ICON_SIDE, GOLD_ICON_SIDE),
                                                Coord2u(2 * GOLD_ICON_SIDE, GOLD_ICON_SIDE), GOLD_ICON_ART, 2);
    // Image 0 is the left half of the art, platinum, and image 1 the right half, gold.
    const struct {
        uint32_t code;
        uint32_t image;
        uint32_t tip;
    } icons[] = {{GM_GOLD_CHILD_PLATINUM_ICON, 0, GOLD_TIP_PLATINUM}, {GM_GOLD_CHILD_GOLD_ICON, 1, GOLD_TIP_GOLD}};
    for (const auto& icon : icons) {
        GmGoldIconCreate create = {list, icon.image};
        uint32_t child = FrameCreate(frameId, iconStyle, icon.code, GmGoldIconProc, &create, nullptr);
        const wchar_t* tip = TextEncode(icon.tip);
        // The size is in bytes and includes the terminator.
        FrameSetTooltip(child, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }
    // Gives up this function's own handle once both icons are created; an icon that uses the list
    // longer has to hold its own.
    if (list)
        HandleClose(list);
}

void GoldCreate(const FrameMsgHdr* hdr) {
    GoldDisplay* display = GmPanelRecordCreate<GoldDisplay>(hdr);
    uint32_t style = GoldStyle(display);
    GoldCreateText(display->frameId, GM_GOLD_CHILD_GOLD_TEXT, nullptr);
    GoldCreateText(display->frameId, GM_GOLD_CHILD_PLATINUM_TEXT, nullptr);
    if (style & GM_GOLD_STYLE_SINGLE)
        GoldCreateText(display->frameId, GM_GOLD_CHILD_LABEL, TextEncode(GOLD_TEXT_LABEL));
    GoldCreateIcons(display->frameId, style);
    // A display shows the carried or else the stored gold; affordability needs the gold it counts.
    bool tracksStored = !(style & GM_GOLD_STYLE_CARRIED) && (style & GM_GOLD_STYLE_STORED);
    // The carried gold matters to a display that shows it and to both affordability styles, as
    // each counts it.
    if (style & (GM_GOLD_STYLE_CARRIED | GM_GOLD_STYLE_AFFORD_CARRIED | GM_GOLD_STYLE_AFFORD_ALL))
        FrameSubscribe(display->frameId, UI_MSG_ITEM_GOLD_CHANGED);
    if (tracksStored || (style & GM_GOLD_STYLE_AFFORD_ALL))
        FrameSubscribe(display->frameId, UI_MSG_ITEM_STORAGE_GOLD_CHANGED);
    // Stays 0 for a display that follows no purse; its amount comes later by
    // GM_GOLD_MSG_SET_AMOUNT.
    uint32_t amount = 0;
    if ((style & GM_GOLD_STYLE_CARRIED) && ItemCliHasPlayerInventory())
        amount = uint32_t(ItemCliGetGold());
    else if ((style & GM_GOLD_STYLE_STORED) && ItemCliHasPlayerInventory())
        amount = uint32_t(ItemCliGetStorageGold());
    // Must follow the creation of the children, whose texts and visibility it sets.
    GoldSetAmount(display, amount);
}

void GoldOnChange(GoldDisplay* display, uint32_t msgId, const GoldChange& change) {
    uint32_t style = GoldStyle(display);
    // Only the purse on display may change the number. A display of carried gold that also counts
    // the stored gold just recolours when the stored gold changes. With no purse followed this is
    // 0, so each change only recolours.
    uint32_t tracked = (style & GM_GOLD_STYLE_CARRIED)  ? UI_MSG_ITEM_GOLD_CHANGED
                       : (style & GM_GOLD_STYLE_STORED) ? UI_MSG_ITEM_STORAGE_GOLD_CHANGED
                                                        : 0;
    if (msgId == tracked)
        GoldSetAmount(display, change.amount);
    else
        GoldRecolour(display);
}

// The size of a shown child within `offered`; nothing for a hidden or missing one.
Vec2 GoldChildSize(const GoldDisplay* display, uint32_t code, Vec2 offered) {
    Vec2 size = {0, 0};
    uint32_t child = GoldChild(display, code);
    if (child && FrameIsShown(child))
        FrameMeasure(&size, child, offered);
    return size;
}

float GoldIconSide(float height) {
    // Icons shrink with a low display but do not grow past their art: height 20 gives 20, height
    // 50 gives 32.
    return std::min(height, float(GOLD_ICON_SIDE));
}

void GoldMeasure(const GoldDisplay* display, const FrameMsgMeasure& measure) {
    Vec2 offered = {measure.availWidth, measure.availHeight};
    float icon = GoldIconSide(measure.availHeight);
    Vec2 gold = GoldChildSize(display, GM_GOLD_CHILD_GOLD_TEXT, offered);
    Vec2 platinum = GoldChildSize(display, GM_GOLD_CHILD_PLATINUM_TEXT, offered);
    Vec2 label = GoldChildSize(display, GM_GOLD_CHILD_LABEL, offered);
    Vec2 size = {0, icon};
    // The text stands for its icon too, since both are shown and hidden together. At height 32,
    // with texts 30 wide for gold and 10 for platinum and no label, this adds 62 and the platinum
    // part 4 + 32 + 10 = 46, in all 108.
    if (FrameIsShown(GoldChild(display, GM_GOLD_CHILD_GOLD_TEXT)))
        size.x += icon + std::max(0.0f, gold.x) + label.x;
    if (FrameIsShown(GoldChild(display, GM_GOLD_CHILD_PLATINUM_TEXT)))
        size.x += GOLD_GAP + icon + std::max(0.0f, platinum.x);
    size.y = std::max({icon, gold.y, platinum.y, label.y});
    *measure.result = size;
}

// Places the shown children from the left, starting at `x`.
void GoldPlace(const GoldDisplay* display, float x, float icon) {
    // The order from left to right. The only gap follows the platinum icon, matching the one the
    // measuring adds, and it vanishes with a hidden platinum part.
    const struct {
        uint32_t code;
        bool isIcon;
        float gapAfter;
    } order[] = {{GM_GOLD_CHILD_PLATINUM_TEXT, false, 0}, {GM_GOLD_CHILD_PLATINUM_ICON, true, GOLD_GAP},
                 {GM_GOLD_CHILD_GOLD_TEXT, false, 0},     {GM_GOLD_CHILD_GOLD_ICON, true, 0},
                 {GM_GOLD_CHILD_LABEL, false, 0}};
    for (const auto& entry : order) {
        uint32_t child = GoldChild(display, entry.code);
        if (!child || !FrameIsShown(child))
            continue;
        // The huge width lets a text take its natural size, limited only by the icon's height.
        Vec2 size = entry.isIcon ? Vec2{icon, icon} : GoldChildSize(display, entry.code, Vec2{1e6f, icon});
        // The negative y is what puts the texts lower than the icons.
        FrameSetRect(child, Vec2{x, entry.isIcon ? 0 : -GOLD_TEXT_DROP}, size);
        x += size.x + entry.gapAfter;
    }
}

void GoldLayout(const GoldDisplay* display, const FrameMsgLayout& layout) {
    Vec2 size = {0, 0};
    // Measures into a local size, so that the alignment uses the same widths as the reported
    // measure.
    FrameMsgMeasure measure = {layout.clientWidth, layout.clientHeight, &size};
    GoldMeasure(display, measure);
    // Aligned to the right unless the style says otherwise: content 108 wide in a width of 200
    // starts at 92. Content wider than the display gets a negative start and runs out on the left.
    float x = (GoldStyle(display) & GM_GOLD_STYLE_FROM_LEFT) ? 0 : layout.clientWidth - size.x;
    GoldPlace(display, x, GoldIconSide(layout.clientHeight));
}

}  // namespace

uint32_t GmGoldProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        GoldCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    auto* display = GmPanelRecordGet<GoldDisplay>(hdr);
    if (!display)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<GoldDisplay>(hdr); break;
    case FRAME_MSG_MEASURE: GoldMeasure(display, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case FRAME_MSG_LAYOUT: GoldLayout(display, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // A drag from either icon is passed on as the display's own notification with the same
        // value, so the parent need not know the icons.
        if (note.notifyId == GM_GOLD_NOTIFY_DRAGGED &&
            (note.childCode == GM_GOLD_CHILD_GOLD_ICON || note.childCode == GM_GOLD_CHILD_PLATINUM_ICON)) {
            FrameNotify(display->frameId, GM_GOLD_NOTIFY_DRAGGED, note.value, nullptr);
            return 0;
        }
        break;
    }
    // The amount is carried in the pointer value itself, not behind it.
    case GM_GOLD_MSG_SET_AMOUNT: GoldSetAmount(display, uint32_t(reinterpret_cast<uintptr_t>(data))); return 0;
    case UI_MSG_ITEM_GOLD_CHANGED:
    case UI_MSG_ITEM_STORAGE_GOLD_CHANGED:
        GoldOnChange(display, hdr->msgId, *static_cast<const GoldChange*>(data));
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
