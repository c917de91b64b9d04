// The cells of the crafting page's rows (vncraft.h): a material's icon with the amount needed, in
// red while the player holds less, and the skill points needed.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "engine/const/constitem.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vncraft.h"
#include "ui/uictltip.h"

namespace vncraftcell {

// Builds, lays out and fills two kinds of cell that share the same children and the same show
// message. A material cell receives a struct and draws its icon from a shared image list; the
// skill point cell receives a bare number and compares it with the character's stat. Each show
// message sets number, colour and tooltip afresh, so the cells store no amounts of their own and
// change only when told to. The image list is counted by material cells, taken on create and
// released on destroy.
const uint32_t CELL_STYLE_AMOUNT = 4096;
const uint32_t CELL_STYLE_TOOLTIP = 8192;
// The elements' icons, 16 units square, eight to a row of their art.
const uint32_t ART_ELEMENT_ICONS = 143027;
const uint32_t ICON_SIDE = 16;
const uint32_t ICON_ART_SIDE = 128;
// Two icons of the art stand in each other's place.
const uint32_t ELEMENT_SWAPPED_A = 38, ELEMENT_SWAPPED_B = 40;
const uint32_t COLOR_SHORT = GM_GOLD_COLOR_UNAFFORDABLE;
const uint32_t COLOR_HELD = GM_GOLD_COLOR;
const uint32_t SKILL_POINT_COLOR_SHORT = 0xFFFF0000;
const uint32_t SKILL_POINT_COLOR = 0xFFFFFFFF;
const TextId TEXT_NUMBER = 4, TEXT_NO_NAME = 3, TEXT_LINE = 2506, TEXT_SHORT = 974, TEXT_ENOUGH = 973;
const TextId TEXT_SKILL_POINTS = 69952;
const uint32_t STAT_SKILL_POINTS = 13;

// The icon list lives while any cell does.
HFrameImageList s_icons;
uint32_t s_iconUsers;

void IconsAcquire() {
    // Only the step from zero users to one loads the art; later cells just raise the count.
    if (s_iconUsers++)
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ART_ELEMENT_ICONS, art);
    s_icons = FrameImageListCreate(19, 7, 0, Coord2u(ICON_SIDE, ICON_SIDE), Coord2u(ICON_ART_SIDE, ICON_ART_SIDE), art,
                                   ITEM_ELEMENTS);
}

void IconsRelease() {
    // Each release must pair with one acquire, as the count is unsigned and would wrap below zero.
    // The list is closed when the last user leaves, and clearing the handle lets ShowMaterial see
    // that there is none.
    if (--s_iconUsers || !s_icons)
        return;
    HandleClose(s_icons);
    s_icons = nullptr;
}

uint32_t Amount(uint32_t cell) {
    return FrameGetChild(cell, VN_CRAFT_CELL_CHILD_AMOUNT);
}

void ShowNumber(uint32_t cell, uint32_t number, uint32_t color) {
    // A cell created without the amount style has no such child, and the number is then simply not
    // shown.
    if (uint32_t amount = Amount(cell)) {
        CtlTextSetCodedText(amount, TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, number, TEXT_PARAM_END));
        CtlTextSetColor(amount, color);
    }
}

// "n of <name>", with what is missing when the player holds less.
void SetTip(uint32_t cell, uint32_t needed, const wchar_t* name, uint32_t held) {
    TArray<wchar_t> line, tip;
    TextEncodeArgsTo(&line, TEXT_LINE, TEXT_PARAM_NUM1, needed, TEXT_PARAM_SEG1, name, TEXT_PARAM_END);
    // The comparison also guards the unsigned subtraction: 10 needed and 4 held reports 6 missing,
    // while holding 12 would wrap if it came this way.
    if (held < needed)
        TextEncodeArgsTo(&tip, TEXT_SHORT, TEXT_PARAM_SEG1, line.Ptr(), TEXT_PARAM_NUM1, needed - held, TEXT_PARAM_END);
    else
        TextEncodeArgsTo(&tip, TEXT_ENOUGH, TEXT_PARAM_SEG1, line.Ptr(), TEXT_PARAM_END);
    // The size is in bytes and includes the terminating zero, so a tip of 5 characters passes 6 *
    // sizeof(wchar_t).
    FrameSetTooltip(cell, 0, UiTipProc, tip.Ptr(), uint32_t((StrLen(tip.Ptr()) + 1) * sizeof(wchar_t)));
}

void ShowMaterial(uint32_t cell, const VnCraftCellShow& show) {
    const uint32_t icon = FrameGetChild(cell, VN_CRAFT_CELL_CHILD_ICON);
    const uint32_t index = VnCraftElementIcon(show.element);
    // An element without an icon hides the child, so a reused cell does not keep showing the
    // previous material's picture.
    FrameShow(icon, index != VN_CRAFT_NO_ICON);
    if (index != VN_CRAFT_NO_ICON && s_icons) {
        Vec2 texSize, texPos;
        HGrMaterial material = FrameImageListGetImage(s_icons, index, &texSize, &texPos);
        CtlImgSetImage(icon, material, Vec2{float(ICON_SIDE), float(ICON_SIDE)}, texSize, texPos);
    }
    // Holding exactly the amount needed counts as enough, the same rule SetTip uses for its text.
    ShowNumber(cell, show.needed, show.held < show.needed ? COLOR_SHORT : COLOR_HELD);
    if (!FrameTestStyles(cell, CELL_STYLE_TOOLTIP))
        return;
    const wchar_t* name = show.element < ITEM_ELEMENTS ? ItemCliGetElementName(show.element) : TextEncode(TEXT_NO_NAME);
    TArray<wchar_t> copy;
    // The name is copied with its terminator, so SetTip encodes its own texts from a buffer that
    // this function owns.
    copy.AddRange(name, uint32_t(StrLen(name) + 1));
    SetTip(cell, show.needed, copy.Ptr(), show.held);
}

void CreateCell(uint32_t cell, bool withAmount) {
    if (withAmount)
        FrameCreate(cell, 0, VN_CRAFT_CELL_CHILD_AMOUNT, CtlTextProc, nullptr, nullptr);
    FrameCreate(cell, 0, VN_CRAFT_CELL_CHILD_ICON, CtlImgProc, nullptr, nullptr);
}

void LayoutCell(uint32_t cell, const FrameMsgLayout& layout) {
    const float side = float(ICON_SIDE);
    // The icon sits against the right edge and the amount gets the rest: at a client width of 60
    // the icon starts at 44 and the text is 44 wide.
    FrameSetRect(FrameGetChild(cell, VN_CRAFT_CELL_CHILD_ICON), Vec2{layout.clientWidth - side, 0}, Vec2{side, side});
    if (uint32_t amount = Amount(cell))
        FrameSetRect(amount, Vec2{0, 0}, Vec2{layout.clientWidth - side, side});
}

}  // namespace vncraftcell

uint32_t VnCraftElementIcon(uint32_t element) {
    using namespace vncraftcell;
    // The range test comes first so that an index handed to the image list stays below
    // ITEM_ELEMENTS; the swap below keeps within that range too.
    if (element >= ITEM_ELEMENTS)
        return VN_CRAFT_NO_ICON;
    if (element == ELEMENT_SWAPPED_A)
        return ELEMENT_SWAPPED_B;
    if (element == ELEMENT_SWAPPED_B)
        return ELEMENT_SWAPPED_A;
    return element;
}

uint32_t VnCraftCellProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vncraftcell;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // Taken by every material cell, with or without an amount, so the list has been requested
        // before the first show message arrives.
        IconsAcquire();
        CreateCell(hdr->frameId, FrameTestStyles(hdr->frameId, CELL_STYLE_AMOUNT));
        break;
    case FRAME_MSG_DESTROY: IconsRelease(); break;
    case FRAME_MSG_LAYOUT: LayoutCell(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    // The show message ends here with 0, while create, destroy and layout go on to FrameDefProc
    // after their own work.
    case VN_CRAFT_CELL_MSG_SHOW: ShowMaterial(hdr->frameId, *static_cast<const VnCraftCellShow*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t VnCraftSkillPointProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vncraftcell;
    switch (hdr->msgId) {
    // Does not use the element icons, so it neither acquires nor releases the list.
    case FRAME_MSG_CREATE: CreateCell(hdr->frameId, true); break;
    case FRAME_MSG_LAYOUT: LayoutCell(hdr->frameId, *static_cast<const FrameMsgLayout*>(data)); break;
    case VN_CRAFT_CELL_MSG_SHOW: {
        // The data pointer is the number itself and must not be dereferenced. The points held are
        // read at this moment, so a later change to the stat appears only with the next show
        // message.
        const uint32_t needed = uint32_t(reinterpret_cast<uintptr_t>(data));
        const uint32_t held = CharCliGetStat(STAT_SKILL_POINTS);
        ShowNumber(hdr->frameId, needed, needed > held ? SKILL_POINT_COLOR_SHORT : SKILL_POINT_COLOR);
        TArray<wchar_t> name;
        name.AddRange(TextEncode(TEXT_SKILL_POINTS), uint32_t(StrLen(TextEncode(TEXT_SKILL_POINTS)) + 1));
        SetTip(hdr->frameId, needed, name.Ptr(), held);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
