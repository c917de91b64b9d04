// The account page of the attribute window (attribframe.h): the account's name, a line of
// information and the statistics section with its one row.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribframe.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlstat.h"
#include "ui/uictltip.h"

namespace {

const uint32_t TEXT_ACCOUNT_NAME = 59947;
const uint32_t TEXT_INFO = 59946;
const uint32_t TEXT_SECTION_HEADER = 68600;
const uint32_t TEXT_STAT_NAME = 68598;
const uint32_t TEXT_STAT_TIP = 68599;
// The character flag whose change renews the information line.
const uint32_t CHAR_FLAG_INFO = 549;
// The account counter the statistic row shows.
const uint32_t ACCOUNT_WORD_STAT = 5;
const uint32_t SECTION_STATS = 1;
const uint32_t SECTION_CHILD_STYLE = 0x4300;
const int32_t SECTION_HEADER_TEXT_STYLE = 8;
const float SECTION_MIN_WIDTH = 120;

// The page's per-frame record. It keeps nothing but the frame id, since the texts are fetched or
// delivered again whenever a line has to change.
struct AccountPage {
    uint32_t frameId;
};

uint32_t AccountChild(uint32_t frameId, uint32_t code) {
    return FrameGetChild(frameId, code);
}

// Fills the name line, or hides it when there is no name: null data, a null name pointer and an
// empty string all count as unnamed. It serves both the first fill, with the data looked up, and
// the two name messages, with the data they carry.
void SetName(const AccountPage& page, const CharCliAcctNameData* data) {
    const uint32_t line = AccountChild(page.frameId, ATTRIB_ACCOUNT_CHILD_NAME);
    // The order of the tests matters: data is checked before its name pointer, and the pointer
    // before its first character is read.
    const bool named = data && data->name && *data->name;
    FrameShow(line, named);
    if (named) {
        const wchar_t* text = TextEncodeArgs(TEXT_ACCOUNT_NAME, TEXT_PARAM_STR1, data->name, TEXT_PARAM_END);
        FrameSendMessage(line, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(text), nullptr);
    }
    // Needed in the unnamed case too, because PlacePage skips hidden lines and the lines below
    // must move up into the freed space.
    FrameInvalidateLayout(page.frameId);
}

// Sends the same coded text each time and lets it be encoded afresh, so a text that depends on
// game state can change although its id stays the same.
void SetInfo(const AccountPage& page) {
    const uint32_t line = AccountChild(page.frameId, ATTRIB_ACCOUNT_CHILD_INFO);
    FrameSendMessage(line, CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(TextEncode(TEXT_INFO)), nullptr);
    FrameShow(line, true);
    FrameInvalidateLayout(page.frameId);
}

// Builds the page: record first, then the children, then the texts, then the subscriptions.
// SetName and SetInfo look their lines up by child code, so both lines have to exist before they
// run.
void AccountCreatePage(const FrameMsgHdr* hdr) {
    AccountPage* page = GmPanelRecordCreate<AccountPage>(hdr);
    FrameCreate(page->frameId, 0, ATTRIB_ACCOUNT_CHILD_NAME, CtlTextMlProc, nullptr, nullptr);
    FrameCreate(page->frameId, 0, ATTRIB_ACCOUNT_CHILD_INFO, CtlTextMlProc, nullptr, nullptr);
    FrameCreate(page->frameId, 0, ATTRIB_ACCOUNT_CHILD_SECTION, AttribAccountSectionProc,
                reinterpret_cast<void*>(uintptr_t(SECTION_STATS)), nullptr);
    SetName(*page, CharCliGetAccountInfo());
    SetInfo(*page);
    // The first two messages renew the name line and the other three the information line;
    // OnPageMessage has a case for each, so a message added here needs one there as well.
    for (uint32_t msgId : {UI_MSG_ACCOUNT_NAME_DATA_SET, UI_MSG_ACCOUNT_NAME_CHANGED, UI_MSG_HERO_ADDED,
                           UI_MSG_MISSION_COMPLETION_CHANGED, UI_MSG_MISSION_COMPLETE_SET_BIT})
        FrameSubscribe(page->frameId, msgId);
}

// Lays the shown lines out from the top, each followed by a gap of a font's height; or, with
// `occupied`, adds up what they take.
void PlacePage(const AccountPage& page, MathRect* margins, Vec2* occupied) {
    const float gap = FrameGetFontHeight(page.frameId);
    for (uint32_t code : {ATTRIB_ACCOUNT_CHILD_NAME, ATTRIB_ACCOUNT_CHILD_INFO, ATTRIB_ACCOUNT_CHILD_SECTION}) {
        const uint32_t child = AccountChild(page.frameId, code);
        // A hidden line takes neither height nor gap. With the name hidden, the information line
        // starts at the very top.
        if (!FrameIsShown(child))
            continue;
        // The section differs from the text lines: it is placed at the left with a minimum width
        // of 120 instead of filling the page's width. Only it gets the params; the text lines pass
        // null.
        const bool section = code == ATTRIB_ACCOUNT_CHILD_SECTION;
        const uint32_t flags = FRAME_PLACE_TOP | FRAME_PLACE_TAKE_HEIGHT | (section ? FRAME_PLACE_LEFT : FRAME_PLACE_FILL_WIDTH);
        FrameMarginsParams params = {FRAME_MARGINS_WIDTH_MIN, SECTION_MIN_WIDTH, 0, 0, 0, 0, 0};
        // Measuring and placing must use the same flags, params and gap, or the size reported for
        // the page would not match what layout later needs. That is why both run through this one
        // loop.
        if (occupied) {
            FrameMarginsAdd(child, flags, margins, occupied, section ? &params : nullptr);
            FrameMarginsReserve(gap, FRAME_EDGE_TOP, margins, occupied);
        } else {
            FrameMarginsPlace(child, flags, margins, section ? &params : nullptr);
            FrameMarginsAdjust(gap, FRAME_EDGE_TOP, margins);
        }
    }
}

// Returns true when the message belongs to the page, which then stops it from reaching
// FrameDefProc.
bool OnPageMessage(const AccountPage& page, uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_ACCOUNT_NAME_DATA_SET:
    case UI_MSG_ACCOUNT_NAME_CHANGED: SetName(page, static_cast<const CharCliAcctNameData*>(data)); return true;
    case UI_MSG_MISSION_COMPLETE_SET_BIT:
        // The first word of the data is the number of the flag that was set. Other flags change
        // nothing here, but the message still counts as handled.
        if (static_cast<const uint32_t*>(data)[0] == CHAR_FLAG_INFO)
            SetInfo(page);
        return true;
    case UI_MSG_HERO_ADDED:
    case UI_MSG_MISSION_COMPLETION_CHANGED: SetInfo(page); return true;
    default: return false;
    }
}

// --- Section and row ---

void LayoutStack(uint32_t frameId, const FrameMsgLayout& layout, uint32_t first, uint32_t second) {
    // The margins start as the whole client area and shrink with each placement, so the second
    // child lands directly below the first.
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    for (uint32_t code : {first, second})
        FrameMarginsPlace(AccountChild(frameId, code), FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT, &margins,
                          nullptr);
}

// Reports the size of two children stacked without a gap: the wider width and the sum of the
// heights. A header of 100 x 20 over a list of 140 x 30 gives 140 x 50. It has to agree with
// LayoutStack, which places the same two children.
void MeasureStack(uint32_t frameId, const FrameMsgMeasure& measure, uint32_t first, uint32_t second) {
    Vec2 a, b;
    FrameMeasure(&a, AccountChild(frameId, first), Vec2{measure.availWidth, 0});
    FrameMeasure(&b, AccountChild(frameId, second), Vec2{measure.availWidth, 0});
    *measure.result = Vec2{std::max(a.x, b.x), a.y + b.y};
}

// Shows the counter from the given account data. Null data leaves the number as it was, unlike
// SetName, which hides its line.
void SetStatValue(uint32_t row, const CharCliAcctNameData* data) {
    if (!data)
        return;
    FrameSendMessage(AccountChild(row, ATTRIB_STAT_ROW_CHILD_STAT), UI_CTL_STAT_MSG_SET_NUMBER,
                     reinterpret_cast<void*>(uintptr_t(data->words[ACCOUNT_WORD_STAT])), nullptr);
}

// Creates the statistic control, names it, attaches its tooltip and shows the first value.
// SetStatValue finds the control by child code, so it has to come after FrameCreate.
void CreateStatRow(uint32_t row) {
    const uint32_t stat = FrameCreate(row, 0, ATTRIB_STAT_ROW_CHILD_STAT, UiCtlStatProc, nullptr, nullptr);
    FrameSendMessage(stat, UI_CTL_STAT_MSG_SET_NAME, const_cast<wchar_t*>(TextEncode(TEXT_STAT_NAME)), nullptr);
    const wchar_t* tip = TextEncode(TEXT_STAT_TIP);
    // The tooltip data is the string itself, passed with its size in bytes including the
    // terminator: 10 characters count as 11 times sizeof(wchar_t).
    FrameSetTooltip(stat, UI_TIP_STYLE_NARROW, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    FrameUpdateTooltip(stat, FRAME_TIP_RIGHT | FRAME_TIP_UPPER, FRAME_TIP_LOWER | FRAME_TIP_LEFT, Vec2{0, 0});
    SetStatValue(row, CharCliGetAccountInfo());
    // Both messages lead to SetStatValue, which reads the number from the data they carry, so the
    // row refreshes itself without the page's help.
    FrameSubscribe(row, UI_MSG_ACCOUNT_NAME_DATA_SET);
    FrameSubscribe(row, UI_MSG_ACCOUNT_WORDS_CHANGED);
}

}  // namespace

// Runs the account page. Creation is handled before the record is looked up because the record
// does not exist until AccountCreatePage makes it. Layout goes on to FrameDefProc after the
// children are placed, while measuring and the handled game messages end here.
uint32_t AttribAccountPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        AccountCreatePage(hdr);
        return 0;
    }
    AccountPage* page = GmPanelRecordGet<AccountPage>(hdr);
    // Messages that arrive while the frame has no record get the default treatment, so the code
    // below can rely on a valid page.
    if (!page)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<AccountPage>(hdr); return 0;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
        PlacePage(*page, &margins, nullptr);
        break;
    }
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
        // Passing the result switches PlacePage from placing to adding up. The sum goes straight
        // into the caller's vector.
        PlacePage(*page, &margins, measure.result);
        return 0;
    }
    default:
        if (OnPageMessage(*page, hdr->msgId, data))
            return 0;
        break;
    }
    return FrameDefProc(hdr, data, result);
}

// Runs the statistics section, a header above a list. It keeps no record: the children are found
// by their codes under hdr->frameId, and their contents are kept by the child frames.
uint32_t AttribAccountSectionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: {
        const uint32_t header = FrameCreate(hdr->frameId, SECTION_CHILD_STYLE, ATTRIB_SECTION_CHILD_HEADER, CtlTextProc,
                                            const_cast<wchar_t*>(TextEncode(TEXT_SECTION_HEADER)), nullptr);
        FrameSetTextStyle(header, SECTION_HEADER_TEXT_STYLE);
        const uint32_t list =
            FrameCreate(hdr->frameId, SECTION_CHILD_STYLE, ATTRIB_SECTION_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
        // The row is a frame of its own run by AttribAccountStatProc, which fetches its value when
        // created, so the section never handles account data.
        CtlFrameListAddItem(list, 0, ATTRIB_SECTION_ROW_STAT, AttribAccountStatProc,
                            reinterpret_cast<void*>(uintptr_t(ATTRIB_SECTION_ROW_STAT)));
        return 0;
    }
    case FRAME_MSG_LAYOUT:
        LayoutStack(hdr->frameId, *static_cast<const FrameMsgLayout*>(data), ATTRIB_SECTION_CHILD_HEADER,
                    ATTRIB_SECTION_CHILD_LIST);
        break;
    case FRAME_MSG_MEASURE:
        MeasureStack(hdr->frameId, *static_cast<const FrameMsgMeasure*>(data), ATTRIB_SECTION_CHILD_HEADER,
                     ATTRIB_SECTION_CHILD_LIST);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

// Runs the single row. Like the section it has no record, since its one child can be looked up
// from the row's frame id.
uint32_t AttribAccountStatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: CreateStatRow(hdr->frameId); return 0;
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        // The row is exactly as large as its one control, whose measured size is written directly
        // to the caller's result.
        FrameMeasure(measure.result, AccountChild(hdr->frameId, ATTRIB_STAT_ROW_CHILD_STAT),
                     Vec2{measure.availWidth, measure.availHeight});
        return 0;
    }
    case UI_MSG_ACCOUNT_NAME_DATA_SET:
    case UI_MSG_ACCOUNT_WORDS_CHANGED: SetStatValue(hdr->frameId, static_cast<const CharCliAcctNameData*>(data)); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
