// The salvage window of invsalvage.h: its options, the chance text, the confirmation and the
// requests that end the salvage.
#include "ui/game/inventory/invsalvage.h"

#include <algorithm>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/game/inventory/invitem.h"
#include "ui/game/inventory/invrequest.h"
#include "ui/uiconfirm.h"
#include "ui/uictlbtn.h"

namespace {


// Runs the salvage dialog from its create record to the answer sent to the item client. Creation
// checks the record's items, builds the child controls and lists the options. The list's
// notifications set the chosen option, and the Salvage button then sends a component, sends the
// materials or asks for confirmation first. Ending the window runs its destroy message, which
// broadcasts the cleared salvage state unless the item was a stack. The image list is shared by
// the open windows and counted, so each create must be matched by a destroy.
const uint32_t SALVAGE_CONFIRM_STYLE = 0x254030;
const uint32_t SALVAGE_CANCEL_STYLE = 0x20000;
const uint32_t SALVAGE_BUTTON_STYLE = 0x20300;
const uint32_t SALVAGE_TEXT_STYLE = 0x300;
const uint32_t SALVAGE_LIST_STYLE = 0x18300;
const uint32_t SALVAGE_OPTION_STYLE = 0x200;

const uint32_t SALVAGE_TEXT_CANCEL = 24;
const uint32_t SALVAGE_TEXT_SALVAGE = 38526;
const uint32_t SALVAGE_TEXT_PROMPT_COMPONENTS = 38527;
const uint32_t SALVAGE_TEXT_CHANCE = 38528;
const uint32_t SALVAGE_TEXT_CONFIRM_MATERIALS = 44177;
const uint32_t SALVAGE_TEXT_PROMPT_STACK = 50580;
const uint32_t SALVAGE_TEXT_PROMPT_MATERIALS = 51162;
const uint32_t SALVAGE_TEXT_MATERIALS = 52136;

const uint32_t SALVAGE_NAME_ALL = 255;
const uint32_t SALVAGE_NAME_COLOURED = 1;
// Items whose data flags hold these give no materials.
const uint32_t SALVAGE_FLAGS_NO_MATERIALS = 0x1100;
// An item of this flag is offered by what it is rather than by its name.
const uint32_t SALVAGE_FLAG_OFFERED_AS_ITEM = 0x80000;
// The tool kind that never keeps a component.
const uint32_t SALVAGE_TOOL_KIND_EXPERT = 6;
// Used where there is no known tool; as it differs from the expert kind, materials can still be
// offered and the chance follows the titles.
const uint32_t SALVAGE_TOOL_KIND_NONE = 10;
// Armour of these equipment slots worn by someone other than the player shows no chance.
const uint32_t SALVAGE_EQUIP_SLOT_ARMOUR_FIRST = 2;
const uint32_t SALVAGE_EQUIP_SLOT_ARMOUR_LAST = 8;
// The two salvage titles whose tiers lower the chance.
const uint32_t SALVAGE_TITLE_SALVAGE_FIRST = 45;
const uint32_t SALVAGE_TITLE_SALVAGE_SECOND = 46;
const uint32_t SALVAGE_TITLE_CURRENT_TIER_WORD = 2;

// The window's picture of the materials.
const uint32_t SALVAGE_ART_SALVAGE = 144535;
const uint32_t SALVAGE_IMAGES = 3;
const Vec2 SALVAGE_PICTURE_SIZE = {32, 32};
// Shared by the salvage windows: made for the first and closed with the last, as s_salvageWindows
// counts them.
HFrameImageList s_salvageImageList;
uint32_t s_salvageWindows;

const float SALVAGE_BUTTON_WIDTH = 100;
// Counted in half lines: the chance text gets 7 / 2 = 3.5 lines of the window's font.
const float SALVAGE_CHANCE_HALF_LINES = 7;

// The window's record, made on create and destroyed with the frame. Its item ids are 0 where the
// create record had none or the item client has no details of them.
struct Salvage {
    uint32_t frameId;
    uint32_t item;
    // Indexed by option, with gaps kept: {A, 0, B} offers options 0 and 2.
    uint32_t components[INV_SALVAGE_COMPONENTS];
    // An index into components or INV_SALVAGE_OPTION_MATERIALS, which is one past their end and
    // must not be used as an index.
    uint32_t option;
    // Whether the stack held more than one at creation; it is not refreshed while the window is
    // open.
    bool several;
    uint32_t toolId;
};

// The server names the items; one the item client does not describe counts as none.
uint32_t SalvageDescribed(uint32_t item, const char* what) {
    // A 0 passes without a log line, since an empty component place is normal.
    if (!item || ItemCliHasDetails(item))
        return item;
    LogMsg(2, "InvSalvageProc: the %s %u is not known", what, item);
    return 0;
}

uint32_t SalvageChild(const Salvage* salvage, uint32_t code) {
    return FrameGetChild(salvage->frameId, code);
}

bool SalvageAnyComponent(const Salvage* salvage) {
    for (uint32_t component : salvage->components) {
        if (component)
            return true;
    }
    return false;
}

bool SalvageOffersMaterials(uint32_t namedItem, uint32_t tool) {
    if (!namedItem)
        return false;
    ItemCliData data = {};
    ItemCliGetData(namedItem, &data);
    uint32_t toolKind = tool ? ItemCliGetToolType(tool) : SALVAGE_TOOL_KIND_NONE;
    // Either of the two bits in SALVAGE_FLAGS_NO_MATERIALS is enough to refuse, and a formula
    // equal to ITEM_FORMULAS means the item has none.
    return !(data.flags & SALVAGE_FLAGS_NO_MATERIALS) && ItemCliGetFormula(namedItem) != ITEM_FORMULAS &&
           toolKind != SALVAGE_TOOL_KIND_EXPERT;
}

// Armour someone else wears keeps its chance to itself.
bool SalvageShowsChance(uint32_t item) {
    // Without a known item there is no wearer to consider, so the chance is shown.
    if (!item)
        return true;
    uint32_t slot = ItemCliGetEquippedSlot(item);
    bool armour = slot >= SALVAGE_EQUIP_SLOT_ARMOUR_FIRST && slot <= SALVAGE_EQUIP_SLOT_ARMOUR_LAST;
    return !armour || InvIsPlayerInventory(ItemCliItemGetInventoryId(item));
}

// Gives the value of the title's current tier, or 0 when the title is not held or its tier is not
// known, so that such a title leaves the chance as it is.
uint32_t SalvageTitleTierValue(uint32_t title) {
    if (!CharCliHasTitle(title))
        return 0;
    uint32_t tier = CharCliTitleGetData(title)[SALVAGE_TITLE_CURRENT_TIER_WORD];
    if (!CharCliTitleHasTier(tier))
        return 0;
    CharCliTierData data = {};
    CharCliTitleGetTier(tier, &data);
    return data.value;
}

void SalvageSetText(uint32_t frameId, const wchar_t* coded) {
    // The frame can be 0: no chance text is created for armour someone else wears, yet
    // SalvageChoose sets its text in every case.
    if (frameId)
        CtlTextMlSetCodedText(frameId, coded);
}

void SalvageDestroy(const Salvage* salvage) {
    // The destroy message ends the record too, so a caller must not touch `salvage` after this.
    FrameDestroy(salvage->frameId);
}

void SalvageChoose(Salvage* salvage, uint32_t option) {
    bool materials = option == INV_SALVAGE_OPTION_MATERIALS;
    // The materials value 3 would fail the range test, so it is let through first; the range is
    // tested before the component is read. An option refused here leaves the earlier choice
    // standing.
    if (!materials && (option >= INV_SALVAGE_COMPONENTS || !salvage->components[option]))
        return;
    salvage->option = option;
    FrameShow(SalvageChild(salvage, INV_SALVAGE_CHILD_PICTURE), materials);
    uint32_t chance = SalvageChild(salvage, INV_SALVAGE_CHILD_CHANCE);
    if (materials) {
        SalvageSetText(chance, TextEncode(SALVAGE_TEXT_MATERIALS));
    } else {
        uint32_t component = salvage->components[option];
        uint32_t percent = InvSalvageChance(salvage->toolId ? ItemCliGetToolType(salvage->toolId) : SALVAGE_TOOL_KIND_NONE);
        SalvageSetText(chance, TextEncodeArgs(SALVAGE_TEXT_CHANCE, TEXT_PARAM_NUM1, percent, TEXT_PARAM_SEG1,
                                       ItemCliGetName(component, SALVAGE_NAME_COLOURED, 0), TEXT_PARAM_END));
    }
    // The picture may have appeared or gone and the text has changed, so the children need placing
    // again.
    FrameInvalidateLayout(salvage->frameId);
}

void SalvageAskToConfirm(const Salvage* salvage) {
    // The window is disabled while the question stands; the answer comes back to
    // SalvageOnChildNotify as a notification from INV_SALVAGE_CHILD_CONFIRM.
    UiConfirmCreate(salvage->frameId, INV_SALVAGE_CHILD_CONFIRM, SALVAGE_CONFIRM_STYLE,
                    TextEncode(SALVAGE_TEXT_CONFIRM_MATERIALS));
}

// A stack salvages one at a time: the window stays for the server's next answer. Its Cancel
// still answers, so that the player can give up the rest of the stack and close the window.
void SalvageAwaitNextOfStack(const Salvage* salvage) {
    FrameEnable(SalvageChild(salvage, INV_SALVAGE_CHILD_SALVAGE), false);
    FrameEnable(SalvageChild(salvage, INV_SALVAGE_CHILD_OPTIONS), false);
    // SalvageOnSalvagePressed disabled the whole window. Enabling it again gives Cancel back to
    // the player, while the two children above stay disabled on their own.
    FrameEnable(salvage->frameId, true);
}

// Reached directly when the item has no components, otherwise only after the player has confirmed.
void SalvageMaterials(const Salvage* salvage) {
    ItemCliToolConfirm();
    if (salvage->several)
        SalvageAwaitNextOfStack(salvage);
    else
        SalvageDestroy(salvage);
}

void SalvageOnSalvagePressed(const Salvage* salvage) {
    // Stays disabled while a confirmation is open; declining it, or waiting for the next of a
    // stack, enables the window again.
    FrameEnable(salvage->frameId, false);
    // A component needs no confirmation and ends the window at once, even for a stack. The item
    // client is told its index, not its item id.
    if (salvage->option != INV_SALVAGE_OPTION_MATERIALS) {
        ItemCliToolChoose(salvage->option);
        SalvageDestroy(salvage);
        return;
    }
    if (SalvageAnyComponent(salvage))
        SalvageAskToConfirm(salvage);
    else
        SalvageMaterials(salvage);
}

void SalvageOnChildNotify(Salvage* salvage, const FrameNotifyRecord& note) {
    switch (note.childCode) {
    case INV_SALVAGE_CHILD_OPTIONS:
        // The value is the option code that SalvageAddOption gave the list item.
        if (note.notifyId == CTL_FRAMELIST_NOTIFY_SELECTED)
            SalvageChoose(salvage, uint32_t(note.value));
        break;
    case INV_SALVAGE_CHILD_SALVAGE:
        if (note.notifyId == 6)
            SalvageOnSalvagePressed(salvage);
        break;
    case INV_SALVAGE_CHILD_CANCEL:
        if (note.notifyId == 6) {
            ItemCliToolCancel();
            SalvageDestroy(salvage);
        }
        break;
    case INV_SALVAGE_CHILD_CONFIRM:
        // Button 6 confirms the materials; button 4 declines and hands the window back with the
        // chosen option unchanged.
        if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            SalvageMaterials(salvage);
        else if (note.notifyId == DLGMSG_NOTIFY_BUTTON_4)
            FrameEnable(salvage->frameId, true);
        break;
    default: break;
    }
}

uint32_t SalvagePromptText(const Salvage* salvage) {
    // Tested first, so a stack gets its own prompt even when it has components.
    if (salvage->several)
        return SALVAGE_TEXT_PROMPT_STACK;
    return SalvageAnyComponent(salvage) ? SALVAGE_TEXT_PROMPT_COMPONENTS : SALVAGE_TEXT_PROMPT_MATERIALS;
}

void SalvageAddOption(uint32_t list, uint32_t option, uint32_t item) {
    // The create parameter points to this function's own argument, so the option must read the
    // item while it is being created and not keep the pointer.
    CtlFrameListAddItem(list, SALVAGE_OPTION_STYLE, option, InvSalvageOptionProc, &item);
}

// Lists the components in index order and the materials last, and makes the first component the
// initial choice: {0, A, B} lists 1 and 2 and starts on 1.
void SalvageBuildOptions(Salvage* salvage, uint32_t list, uint32_t namedItem) {
    salvage->option = INV_SALVAGE_OPTION_MATERIALS;
    for (uint32_t option = 0; option < INV_SALVAGE_COMPONENTS; ++option) {
        if (!salvage->components[option])
            continue;
        SalvageAddOption(list, option, salvage->components[option]);
        // Still the materials value means no component has been taken yet, so later ones do not
        // replace the first.
        if (salvage->option == INV_SALVAGE_OPTION_MATERIALS)
            salvage->option = option;
    }
    if (!SalvageOffersMaterials(namedItem, salvage->toolId))
        return;
    ItemCliData data = {};
    if (salvage->item)
        ItemCliGetData(salvage->item, &data);
    // Without a known item the flags stay 0 and the option gets 0, the plain materials. Note that
    // the offer was tested on namedItem, while this flag is read from the salvaged item.
    SalvageAddOption(list, INV_SALVAGE_OPTION_MATERIALS, (data.flags & SALVAGE_FLAG_OFFERED_AS_ITEM) ? salvage->item : 0);
}

void SalvageCreatePicture(uint32_t frameId) {
    uint32_t picture = FrameCreate(frameId, SALVAGE_TEXT_STYLE, INV_SALVAGE_CHILD_PICTURE, CtlImgProc, nullptr, nullptr);
    Vec2 texDims = {}, texPos = {};
    HGrMaterial material = FrameImageListGetImage(s_salvageImageList, 0, &texDims, &texPos);
    CtlImgSetImage(picture, material, SALVAGE_PICTURE_SIZE, texDims, texPos);
    HandleCloseSafe(material);
    // Hidden until SalvageChoose selects the materials; SalvageArrange gives a hidden child no
    // room.
    FrameShow(picture, false);
}

// Pairs with SalvageImagesRelease. With two windows open the count is 2 and the list has been
// built once; it is closed only when the second of them goes.
void SalvageImagesAcquire() {
    if (s_salvageWindows++)
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(SALVAGE_ART_SALVAGE, art);
    s_salvageImageList = FrameImageListCreate(19, 7, 0, Coord2u(64, 64), Coord2u(256, 64), art, SALVAGE_IMAGES);
}

void SalvageImagesRelease() {
    if (--s_salvageWindows)
        return;
    HandleCloseSafe(s_salvageImageList);
    s_salvageImageList = nullptr;
}

// Fills the record before building anything that reads it: the options need the components and the
// tool, and the prompt needs the components and the stack test.
void SalvageOnCreate(Salvage* salvage, const InvSalvageCreate* create) {
    uint32_t frameId = salvage->frameId;
    SalvageImagesAcquire();
    // Without a create record every id is 0: no option is listed and the prompt takes
    // LANG_TEXT_NONE for the name.
    InvSalvageCreate record = create ? *create : InvSalvageCreate{};
    uint32_t namedItem = SalvageDescribed(record.namedItem, "item");
    salvage->item = SalvageDescribed(record.item, "item");
    salvage->toolId = SalvageDescribed(record.tool, "tool");
    // Only logged: the window still opens and SALVAGE_TOOL_KIND_NONE takes the place of the tool's
    // kind.
    if (!salvage->toolId)
        LogMsg(2, "InvSalvageProc: the salvage names no tool");
    for (uint32_t i = 0; i < INV_SALVAGE_COMPONENTS; ++i)
        salvage->components[i] = SalvageDescribed(record.components[i], "component");
    salvage->several = salvage->item && ItemCliGetQuantity(salvage->item) > 1;
    if (SalvageShowsChance(salvage->item))
        FrameCreate(frameId, SALVAGE_TEXT_STYLE, INV_SALVAGE_CHILD_CHANCE, CtlTextMlProc, nullptr, nullptr);
    FrameCreate(frameId, SALVAGE_CANCEL_STYLE, INV_SALVAGE_CHILD_CANCEL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(SALVAGE_TEXT_CANCEL)), nullptr);
    FrameCreate(frameId, SALVAGE_BUTTON_STYLE, INV_SALVAGE_CHILD_SALVAGE, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(SALVAGE_TEXT_SALVAGE)), nullptr);
    SalvageCreatePicture(frameId);
    uint32_t list = FrameCreate(frameId, SALVAGE_LIST_STYLE, INV_SALVAGE_CHILD_OPTIONS, CtlFrameListProc, nullptr,
                                nullptr);
    FramePushClass(list, CtlFrameListSelectProc, 0);
    SalvageBuildOptions(salvage, list, namedItem);
    uint32_t prompt =
        FrameCreate(frameId, SALVAGE_TEXT_STYLE, INV_SALVAGE_CHILD_PROMPT, CtlTextMlProc, nullptr, nullptr);
    const wchar_t* name = namedItem ? ItemCliGetName(namedItem, SALVAGE_NAME_ALL, 0) : TextEncode(LANG_TEXT_NONE);
    SalvageSetText(prompt, TextEncodeArgs(SalvagePromptText(salvage), TEXT_PARAM_SEG1, name, TEXT_PARAM_END));
    // This is how the window learns that its tool is gone; a window waiting on a stack would
    // otherwise stay until cancelled.
    FrameSubscribe(frameId, UI_MSG_ITEM_SLOT_REMOVED);
}

void SalvageOnDestroy(const FrameMsgHdr* hdr, const Salvage* salvage) {
    // Must be read before the record is destroyed below. A stack's window does not send the {0, 0}
    // state, whichever way it ends.
    if (!salvage->several) {
        const uint32_t state[2] = {0, 0};
        FrameBroadcast(UI_MSG_SALVAGE_STATE, const_cast<uint32_t*>(state), 0);
    }
    GmPanelRecordDestroy<Salvage>(hdr);
    SalvageImagesRelease();
}

// Places (`occupied` null) or measures the children from the top: the prompt, the two buttons side
// by side, the options, the materials picture when shown and the chance text.
void SalvageArrange(const Salvage* salvage, MathRect margins, Vec2* occupied) {
    const uint32_t TOP = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH;
    const uint32_t TOP_CENTER = FRAME_PLACE_TAKE_HEIGHT | FRAME_PLACE_TOP | FRAME_PLACE_CENTER;
    // Absent and hidden children are skipped and take no room. Measuring and placing go through
    // the same calls in the same order, so the measured size fits the layout; each call takes its
    // share from this function's own copy of the margins.
    auto put = [&](uint32_t code, uint32_t flags, FrameMarginsParams* params) {
        uint32_t child = SalvageChild(salvage, code);
        if (!child || !FrameIsShown(child))
            return;
        if (occupied)
            FrameMarginsAdd(child, flags, &margins, occupied, params);
        else
            FrameMarginsPlace(child, flags, &margins, params);
    };
    put(INV_SALVAGE_CHILD_PROMPT, TOP, nullptr);
    uint32_t ok = SalvageChild(salvage, INV_SALVAGE_CHILD_SALVAGE);
    uint32_t cancel = SalvageChild(salvage, INV_SALVAGE_CHILD_CANCEL);
    Vec2 button = {0, 0};
    // Both buttons get the height measured for Salvage.
    FrameMeasure(&button, ok, Vec2{SALVAGE_BUTTON_WIDTH, margins.y2 - margins.y1});
    if (occupied) {
        // The buttons do not go through put, so their room is added by hand: at least 2 x 100 =
        // 200 wide and one button high.
        occupied->x = std::max(occupied->x, 2 * SALVAGE_BUTTON_WIDTH);
        occupied->y += button.y;
    } else {
        // With margins from 0 to 300 the middle is 150: Salvage covers 50 to 150 and Cancel 150 to
        // 250.
        float middle = (margins.x1 + margins.x2) / 2;
        FrameSetRect(ok, Vec2{middle - SALVAGE_BUTTON_WIDTH, margins.y2 - button.y}, Vec2{SALVAGE_BUTTON_WIDTH, button.y});
        FrameSetRect(cancel, Vec2{middle, margins.y2 - button.y}, Vec2{SALVAGE_BUTTON_WIDTH, button.y});
    }
    // The top edge is y2, so the button row is taken off there; the clamp keeps the margins from
    // crossing when the window is too low.
    margins.y2 = std::max(margins.y1, margins.y2 - button.y);
    put(INV_SALVAGE_CHILD_OPTIONS, TOP, nullptr);
    put(INV_SALVAGE_CHILD_PICTURE, TOP_CENTER, nullptr);
    FrameMarginsParams chance = {};
    chance.inputMask = FRAME_MARGINS_HEIGHT;
    chance.height = SALVAGE_CHANCE_HALF_LINES * FrameGetFontHeight(salvage->frameId) / 2;
    put(INV_SALVAGE_CHILD_CHANCE, TOP, &chance);
}

}  // namespace

uint32_t InvSalvageChance(uint32_t toolKind) {
    if (toolKind == SALVAGE_TOOL_KIND_EXPERT)
        return 0;
    // Single precision as the chance has always been computed; many tiers would make it negative.
    const float step = 0.03f;
    // Added in 64 bits, so that two large tier values cannot wrap before the conversion to float.
    float tiers = float(SalvageTitleTierValue(SALVAGE_TITLE_SALVAGE_FIRST) + uint64_t(SalvageTitleTierValue(SALVAGE_TITLE_SALVAGE_SECOND)));
    // Each tier point costs 3 percent: none gives 50, a sum of 5 gives (0.5 - 0.15) * 100 = 35,
    // and from 17 on the result is below 0.
    float chance = (0.5f - step * tiers) * 100.0f;
    // The sign is tested before the cast because converting a value of -1 or less to uint32_t is
    // undefined; a fraction is cut off.
    return chance > 0 ? uint32_t(chance) : 0;
}

uint32_t InvSalvageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The data of a create message holds the address of the create pointer, hence the two
        // levels; the pointer itself may be null.
        SalvageOnCreate(GmPanelRecordCreate<Salvage>(hdr), *static_cast<const InvSalvageCreate* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    Salvage* salvage = GmPanelRecordGet<Salvage>(hdr);
    if (!salvage)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    // The record is gone after this; only the default handling follows, which does not use it.
    case FRAME_MSG_DESTROY: SalvageOnDestroy(hdr, salvage); break;
    case FRAME_MSG_CLOSE_QUERY:
        // Closing cancels the salvage.
        if (result)
            *static_cast<uint32_t*>(result) = 1;
        // Goes through the Cancel button, so closing sends the same request and ends the window
        // the same way as a click.
        CtlBtnPress(SalvageChild(salvage, INV_SALVAGE_CHILD_CANCEL));
        return 0;
    case FRAME_MSG_NOTIFY: SalvageOnChildNotify(salvage, *static_cast<const FrameNotifyRecord*>(data)); return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        SalvageArrange(salvage, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        SalvageArrange(salvage, MathRect{0, 0, measure.availWidth, measure.availHeight}, measure.result);
        return 0;
    }
    case UI_MSG_ITEM_SLOT_REMOVED: {
        // Word 1 is the removed item. Testing toolId for 0 keeps a window without a known tool
        // from ending on a message whose word is 0.
        const auto* words = static_cast<const uint32_t*>(data);
        // The tool is used up.
        if (words && salvage->toolId && words[1] == salvage->toolId) {
            SalvageDestroy(salvage);
            return 0;
        }
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
