// The salvage window's option of invsalvage.h: a component's picture and name lines, or the
// materials' picture and text, selectable in the window's option list.
#include <algorithm>

#include "base/rtl/file.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/gmtipitem.h"
#include "ui/game/inventory/invint.h"
#include "ui/game/inventory/invsalvage.h"
#include "ui/uiart.h"
#include "ui/uiicon.h"

namespace {

// Shows one selectable entry of an option list: a picture at the left edge and up to two texts
// beside it. InvSalvageOptionProc takes the messages. Creation and the set-item message store an
// item id in the frame's record and have OptionShow rebuild the child frames, and measuring,
// layout and drawing then work from that record and whichever children exist. Selection belongs to
// the list: a mouse press only asks for it, and the record follows the list's reply. The two image
// lists are shared by the options and counted, so each creation needs its matching destruction.
const uint32_t OPTION_CHILD_PICTURE = 0;
const uint32_t OPTION_CHILD_NAME = 1;
const uint32_t OPTION_CHILD_LINE = 2;
const uint32_t OPTION_TEXT_STYLE = 7;
const uint32_t OPTION_TEXT_MATERIALS = 44176;
const uint32_t OPTION_NAME_COLOURED = 1;
const uint32_t OPTION_TIP_ALL_LINES = 255;
const uint32_t OPTION_TIP_ANCHOR = 12;
const uint32_t OPTION_TIP_ALIGN = 3;
const uint32_t OPTION_FLAG_OFFERED_AS_ITEM = 0x80000;
const uint32_t OPTION_HIGHLIGHT_LAYER = 2;
const Vec2 OPTION_PICTURE_SIZE = {39, 48};
const float OPTION_TEXT_GAP = 4;

// The materials' pictures, and the slot backgrounds (on a 256 x 256 sheet here), one of which
// lies behind the picture.
const uint32_t ART_OPTION_MATERIALS = 175137;
const uint32_t OPTION_MATERIAL_IMAGES = 11;
const uint32_t OPTION_MATERIAL_IMAGE = 3;
const uint32_t OPTION_BACKGROUND_IMAGE = 13;
const uint32_t OPTION_BACKGROUND_LAYER = 0;
HFrameImageList s_materialsImageList;
HFrameImageList s_backgroundImageList;
uint32_t s_optionCount;

// The record kept for each option frame. An item of 0 stands for the materials; a nonzero id is
// kept even while its details are not available and the materials are shown in its place.
struct SalvageOption {
    uint32_t frameId;
    uint32_t item;
    bool selected;
};

// The test reads the count before it is raised: the first option sees 0 and creates both lists, a
// second sees 1 and returns.
void OptionImagesAcquire() {
    if (s_optionCount++)
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(ART_OPTION_MATERIALS, art);
    s_materialsImageList =
        FrameImageListCreate(19, 7, 0, Coord2u(64, 64), Coord2u(256, 256), art, OPTION_MATERIAL_IMAGES);
    // The name buffer is used again here, so the materials' list has to be created before this
    // call overwrites it.
    IInvSlotBackgroundArt(art);
    s_backgroundImageList =
        FrameImageListCreate(19, 7, 0, Coord2u(52, 64), Coord2u(256, 256), art, INV_SLOT_BACKGROUND_IMAGES);
}

// The count is lowered before the test: going from 2 to 1 keeps the lists, going from 1 to 0
// closes them. Each call must match an earlier OptionImagesAcquire.
void OptionImagesRelease() {
    if (--s_optionCount)
        return;
    HandleCloseSafe(s_materialsImageList);
    s_materialsImageList = nullptr;
    HandleCloseSafe(s_backgroundImageList);
    s_backgroundImageList = nullptr;
}

// A line the item has not (null) shows no text child.
void OptionSetText(uint32_t parent, uint32_t code, const wchar_t* coded) {
    if (!coded)
        return;
    uint32_t text = FrameGetChild(parent, code);
    // The style is set only on a newly created child; one already there under this code just gets
    // the new text.
    if (!text) {
        text = FrameCreate(parent, 0, code, CtlTextMlProc, nullptr, nullptr);
        FrameSetTextStyle(text, OPTION_TEXT_STYLE);
    }
    CtlTextMlSetCodedText(text, coded);
}

// Builds the children for the option's item, or for the materials without one.
void OptionShow(SalvageOption* option) {
    uint32_t frameId = option->frameId;
    // Starting from no children matters twice: the picture child uses a different control for an
    // item than for the materials, and OptionSetText leaves an old line standing when the new text
    // is null.
    FrameDestroyChildren(frameId);
    // An id without details counts as no item from here on, so the name and data calls below are
    // reached only for items that have them.
    uint32_t item = option->item && ItemCliHasDetails(option->item) ? option->item : 0;
    if (item) {
        const GmItemImageCreate image = {0, 0, item, GM_CTL_ITEM_TYPE_ITEM};
        FrameCreate(frameId, 0, OPTION_CHILD_PICTURE, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), nullptr);
        const GmTipItemCreate tip = {item, OPTION_TIP_ALL_LINES};
        FrameSetTooltip(frameId, 0, GmTipItemProc, &tip, sizeof(tip));
        FrameUpdateTooltip(frameId, OPTION_TIP_ANCHOR, OPTION_TIP_ALIGN, Vec2{0, 0});
    } else {
        uint32_t picture = FrameCreate(frameId, 0, OPTION_CHILD_PICTURE, CtlImgProc, nullptr, nullptr);
        Vec2 texDims = {}, texPos = {};
        HGrMaterial material = FrameImageListGetImage(s_materialsImageList, OPTION_MATERIAL_IMAGE, &texDims, &texPos);
        CtlImgSetImage(picture, material, Vec2{64, 64}, texDims, texPos);
        // The picture has been given the material by now, so the handle obtained above is released
        // here.
        HandleCloseSafe(material);
        // The tooltip sits on the option's own frame, which outlives the children, so that of an
        // earlier item must be removed explicitly.
        FrameClearTooltip(frameId);
    }
    ItemCliData data = {};
    if (item)
        ItemCliGetData(item, &data);
    // An item with this flag keeps its own picture and tooltip but gets the materials' text in
    // place of its names.
    if (!item || (data.flags & OPTION_FLAG_OFFERED_AS_ITEM)) {
        OptionSetText(frameId, OPTION_CHILD_NAME, TextEncode(OPTION_TEXT_MATERIALS));
        return;
    }
    const wchar_t* name = nullptr;
    const wchar_t* fullName = nullptr;
    ItemCliBuildName(item, OPTION_NAME_COLOURED, 0, 0, &name, &fullName);
    OptionSetText(frameId, OPTION_CHILD_NAME, name);
    OptionSetText(frameId, OPTION_CHILD_LINE, fullName);
}

// The background lies where the layout puts the picture.
void OptionDrawBackground(const SalvageOption* option, const MathRect& client) {
    const MathRect picture = {client.x1, client.y2 - OPTION_PICTURE_SIZE.y, client.x1 + OPTION_PICTURE_SIZE.x,
                              client.y2};
    FrameContentAddImageListImage(option->frameId, picture, s_backgroundImageList, OPTION_BACKGROUND_IMAGE,
                                  OPTION_BACKGROUND_LAYER, nullptr);
}

// Stacks the texts from the client's full height towards 0, the name first. Text starts at x = 39
// + 4 = 43; with a client height of 60 and a name 16 high, the name takes 44 to 60 and the next
// line ends at 44. A missing child leaves no gap.
void OptionLayout(const SalvageOption* option, const FrameMsgLayout& layout) {
    if (uint32_t picture = FrameGetChild(option->frameId, OPTION_CHILD_PICTURE))
        FrameSetRect(picture, Vec2{0, layout.clientHeight - OPTION_PICTURE_SIZE.y}, OPTION_PICTURE_SIZE);
    float x = OPTION_PICTURE_SIZE.x + OPTION_TEXT_GAP;
    // An option narrower than 43 would otherwise give the texts a negative width.
    float width = std::max(0.0f, layout.clientWidth - x);
    float top = layout.clientHeight;
    for (uint32_t code : {OPTION_CHILD_NAME, OPTION_CHILD_LINE}) {
        uint32_t text = FrameGetChild(option->frameId, code);
        if (!text)
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, text, Vec2{width, top});
        FrameSetRect(text, Vec2{x, top - size.y}, Vec2{width, size.y});
        top -= size.y;
    }
}

// Uses the same text width formula as OptionLayout. Texts of 100 x 16 and 120 x 14 with a font
// height of 12 give a width of 43 + 120 = 163 and a height of max(30, 48 + 12) = 60. A missing
// child counts as 0 x 0.
void OptionMeasure(const SalvageOption* option, const FrameMsgMeasure& measure) {
    float x = OPTION_PICTURE_SIZE.x + OPTION_TEXT_GAP;
    float width = std::max(0.0f, measure.availWidth - x), texts = 0, widest = 0;
    for (uint32_t code : {OPTION_CHILD_NAME, OPTION_CHILD_LINE}) {
        Vec2 size = {0, 0};
        if (uint32_t text = FrameGetChild(option->frameId, code))
            FrameMeasure(&size, text, Vec2{width, measure.availHeight});
        texts += size.y;
        widest = std::max(widest, size.x);
    }
    float least = OPTION_PICTURE_SIZE.y + FrameGetFontHeight(option->frameId);
    *measure.result = Vec2{x + widest, std::max(texts, least)};
}

// The creation data is a pointer to a pointer to the item id; the inner one may be null, which
// selects the materials. The image lists must be acquired before OptionShow, which takes the
// materials' picture from one of them.
void OptionOnCreate(const FrameMsgHdr* hdr, void* data) {
    SalvageOption* option = GmPanelRecordCreate<SalvageOption>(hdr);
    const auto* item = static_cast<const uint32_t*>(*static_cast<void**>(data));
    option->item = item ? *item : 0;
    OptionImagesAcquire();
    FrameSubscribe(hdr->frameId, UI_MSG_ITEM_ICON_REFRESHED);
    OptionShow(option);
}

}  // namespace

uint32_t InvSalvageOptionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    // Creation comes before the record lookup because OptionOnCreate is what makes the record.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        OptionOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    SalvageOption* option = GmPanelRecordGet<SalvageOption>(hdr);
    if (!option)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY:
        // The option pointer is invalid after this call; the default procedure below gets only the
        // message itself.
        GmPanelRecordDestroy<SalvageOption>(hdr);
        OptionImagesRelease();
        break;
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & (1u << OPTION_BACKGROUND_LAYER))
            OptionDrawBackground(option, draw.client);
        if (draw.invalidLayers & (1u << OPTION_HIGHLIGHT_LAYER))
            UiArtDrawHighlight(hdr->frameId, draw.client, OPTION_HIGHLIGHT_LAYER, option->selected, false, nullptr);
        break;
    }
    case FRAME_MSG_MOUSE_DOWN:
        FrameNotify(hdr->frameId, CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0, nullptr);
        break;
    case FRAME_MSG_LAYOUT: OptionLayout(option, *static_cast<const FrameMsgLayout*>(data)); break;
    case FRAME_MSG_MEASURE: OptionMeasure(option, *static_cast<const FrameMsgMeasure*>(data)); return 0;
    case CTL_FRAMELIST_ITEM_DESELECTED:
    case CTL_FRAMELIST_ITEM_SELECTED:
        option->selected = hdr->msgId == CTL_FRAMELIST_ITEM_SELECTED;
        FrameInvalidate(hdr->frameId);
        return 0;
    case INV_SALVAGE_OPTION_MSG_SET_ITEM:
        // The id is the value of the data pointer itself, not something it points to. The new
        // texts may differ in size, hence the new layout after the rebuild.
        option->item = uint32_t(reinterpret_cast<uintptr_t>(data));
        OptionShow(option);
        FrameInvalidateLayout(hdr->frameId);
        return 0;
    case UI_MSG_ITEM_ICON_REFRESHED:
        // The test for a nonzero item keeps an option showing the materials from matching a
        // message word of 0.
        if (option->item && GmPanelWord(data) == option->item)
            FrameInvalidate(hdr->frameId);
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
