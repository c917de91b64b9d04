// The upgrade window of invupgrade.h.
#include "ui/game/inventory/invupgrade.h"

#include "base/rtl/log.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlbtn.h"

namespace {

// Builds the upgrade dialog from its create record, lays it out and turns the player's choice into
// a request to the item client. Only the frame id is kept per window; the item ids are used up
// while the children are created. Layout and measuring run through the same arranging function, so
// the size asked for follows the same steps as the placement. Cancel closes the window and lets
// the close query send the cancellation, while accept sends the confirmation and destroys the
// window directly.
const uint32_t UPGRADE_BUTTON_STYLE = 0x20300;
const uint32_t UPGRADE_TEXT_STYLE = 0x300;
const int32_t UPGRADE_NAME_TEXT_STYLE = 7;

const uint32_t UPGRADE_TEXT_CANCEL = 24;
const uint32_t UPGRADE_TEXT_ACCEPT = 39909;
const uint32_t UPGRADE_TEXT_QUESTION = 52391;

const uint32_t UPGRADE_NAME_COLOURED = 1;
const uint32_t UPGRADE_NAME_FULL = 65;
const uint32_t UPGRADE_DESCRIPTION = 69;

const Vec2 UPGRADE_IMAGE_SIZE = {52, 64};

struct Upgrade {
    uint32_t frameId;
};

// The server names the items; one the item client does not describe shows as no text.
const wchar_t* UpgradeItemText(uint32_t item, uint32_t displayFlags, const char* what) {
    if (item && ItemCliHasDetails(item))
        return ItemCliGetName(item, displayFlags, 0);
    // Item 0 and an item without details both end here. The caller still gets a coded text, never
    // null, so it can be used as an argument of the question.
    LogMsg(2, "InvUpgradeProc: the %s %u is not known", what, item);
    return TextEncode(LANG_TEXT_NONE);
}

uint32_t UpgradeCreateText(uint32_t frameId, uint32_t code, const wchar_t* coded) {
    uint32_t text = FrameCreate(frameId, UPGRADE_TEXT_STYLE, code, CtlTextMlProc, nullptr, nullptr);
    // Null leaves the control empty, which is how the description stays blank when the result is
    // not known.
    if (coded)
        CtlTextMlSetCodedText(text, coded);
    return text;
}

void UpgradeOnCreate(const Upgrade* upgrade, const InvUpgradeCreate* create) {
    uint32_t frameId = upgrade->frameId;
    // Without a create record all ids are 0, so the window still opens, with the placeholder text
    // for each item.
    InvUpgradeCreate record = create ? *create : InvUpgradeCreate{};
    FrameCreate(frameId, UPGRADE_BUTTON_STYLE, INV_UPGRADE_CHILD_CANCEL, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(UPGRADE_TEXT_CANCEL)), nullptr);
    FrameCreate(frameId, UPGRADE_BUTTON_STYLE, INV_UPGRADE_CHILD_ACCEPT, UiCtlBtnProc,
                const_cast<wchar_t*>(TextEncode(UPGRADE_TEXT_ACCEPT)), nullptr);
    // Item names come in one shared buffer: the component's is copied before the target's is asked.
    TArray<wchar_t> component;
    TextAppendCodedTo(&component, UpgradeItemText(record.component, UPGRADE_NAME_COLOURED, "component"));
    const wchar_t* target = UpgradeItemText(record.target, UPGRADE_NAME_FULL, "target");
    // The question has to be built before the result's name is asked for below: `target` still
    // points into the shared name buffer, which that lookup reuses.
    UpgradeCreateText(frameId, INV_UPGRADE_CHILD_QUESTION,
                      TextEncodeArgs(UPGRADE_TEXT_QUESTION, TEXT_PARAM_SEG1, component.Ptr(), TEXT_PARAM_SEG2, target,
                                     TEXT_PARAM_END));
    // An unknown result becomes 0 for the image and the description. The name below is asked for
    // with the id as received, so that the log shows what the server sent.
    uint32_t resultItem = record.result && ItemCliHasDetails(record.result) ? record.result : 0;
    UpgradeCreateText(frameId, INV_UPGRADE_CHILD_DESCRIPTION,
                      resultItem ? ItemCliGetFullName(resultItem, UPGRADE_DESCRIPTION, 0) : nullptr);
    const GmItemImageCreate image = {0, 0, resultItem, GM_CTL_ITEM_TYPE_ITEM};
    FrameCreate(frameId, 0, INV_UPGRADE_CHILD_IMAGE, GmItemImageProc, const_cast<GmItemImageCreate*>(&image), nullptr);
    uint32_t name = UpgradeCreateText(frameId, INV_UPGRADE_CHILD_NAME,
                                      UpgradeItemText(record.result, UPGRADE_NAME_FULL, "result"));
    FrameSetTextStyle(name, UPGRADE_NAME_TEXT_STYLE);
}

// Places (`occupied` null) or measures the children from the top: the question, the two buttons in
// one row, then the result's image with its name and description beside it.
void UpgradeArrange(const Upgrade* upgrade, MathRect margins, Vec2* occupied) {
    // Both helpers hand the same `margins` by address to every call, so the order of the calls
    // decides the layout. A child that does not exist is skipped and takes no room.
    auto put = [&](uint32_t code, uint32_t flags, FrameMarginsParams* params) {
        uint32_t child = FrameGetChild(upgrade->frameId, code);
        if (!child)
            return;
        if (occupied)
            FrameMarginsAdd(child, flags, &margins, occupied, params);
        else
            FrameMarginsPlace(child, flags, &margins, params);
    };
    auto reserve = [&](float amount, uint32_t edges) {
        if (occupied)
            FrameMarginsReserve(amount, edges, &margins, occupied);
        else
            FrameMarginsAdjust(amount, edges, &margins);
    };
    const uint32_t TOP_ROW = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_HEIGHT;
    float halfLine = FrameGetFontHeight(upgrade->frameId) / 2;
    put(INV_UPGRADE_CHILD_QUESTION, TOP_ROW, nullptr);
    reserve(halfLine, FRAME_EDGE_TOP);
    // The row of buttons sits at the bottom, cancel rightmost.
    put(INV_UPGRADE_CHILD_CANCEL, FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_WIDTH, nullptr);
    // Cancel took only width, so accept lands to its left in the same row. Accept then takes the
    // height, which keeps the result above the buttons. Swapping the two flags would stack the
    // buttons instead.
    put(INV_UPGRADE_CHILD_ACCEPT, FRAME_PLACE_BOTTOM | FRAME_PLACE_RIGHT | FRAME_PLACE_TAKE_HEIGHT, nullptr);
    reserve(halfLine, FRAME_EDGE_TOP | FRAME_EDGE_BOTTOM);
    FrameMarginsParams image = {};
    // The mask marks width and height as given, so the image gets its fixed 52 x 64. It takes only
    // width, which leaves the space beside it to the name and, under the name, the description.
    image.inputMask = FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT;
    image.width = UPGRADE_IMAGE_SIZE.x;
    image.height = UPGRADE_IMAGE_SIZE.y;
    put(INV_UPGRADE_CHILD_IMAGE, FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH, &image);
    put(INV_UPGRADE_CHILD_NAME, TOP_ROW, nullptr);
    put(INV_UPGRADE_CHILD_DESCRIPTION, FRAME_PLACE_TOP | FRAME_PLACE_LEFT, nullptr);
}

}  // namespace

uint32_t InvUpgradeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    if (hdr->msgId == FRAME_MSG_CREATE) {
        // The message data is the address of the create parameter, so one dereference gives the
        // record pointer, which may be null. The window's own record must exist first, because the
        // children are created under its frameId.
        UpgradeOnCreate(GmPanelRecordCreate<Upgrade>(hdr), *static_cast<const InvUpgradeCreate* const*>(data));
        return FrameDefProc(hdr, data, result);
    }
    Upgrade* upgrade = GmPanelRecordGet<Upgrade>(hdr);
    // Messages that come while the window has no record get the default handling.
    if (!upgrade)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<Upgrade>(hdr); break;
    case FRAME_MSG_CLOSE_QUERY:
        // However the window is closed, the server learns that the upgrade is off.
        ItemCliUpgradeCancel();
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Only notification 6 from one of the two buttons acts; the others are swallowed.
        if (note.notifyId != 6)
            return 0;
        if (note.childCode == INV_UPGRADE_CHILD_CANCEL) {
            FrameClose(upgrade->frameId);
        } else if (note.childCode == INV_UPGRADE_CHILD_ACCEPT) {
            // Destroying instead of closing keeps FRAME_MSG_CLOSE_QUERY out of this path;
            // FrameClose here would send a cancellation right after the confirmation. The record
            // goes with the window, so `upgrade` must not be read after this.
            ItemCliUpgradeConfirm();
            FrameDestroy(upgrade->frameId);
        }
        return 0;
    }
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // An empty client area is not arranged, and the children keep the places they had.
        if (layout.clientWidth > 0 && layout.clientHeight > 0)
            UpgradeArrange(upgrade, MathRect{0, 0, layout.clientWidth, layout.clientHeight}, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        UpgradeArrange(upgrade, MathRect{0, 0, measure.availWidth, measure.availHeight}, measure.result);
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
