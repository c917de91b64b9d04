// The chat log of gmchatlog.h: its lines in a scrolling list, their life from new to expired and
// faded, the channels the player hides, the disclaimers of template links.
#include "ui/game/gmchatlog.h"

#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/gmchatlogint.h"
#include "ui/game/gmint.h"
#include "ui/uichatline.h"
#include "ui/uictlskins.h"

namespace {

// The log replays the stored lines when it is created and then adds one for each chat message it
// hears. Lines live in a list of at most CHAT_LOG_SIZE items inside a scrolling view; when it is
// full the oldest item is reused. An item's code is also its timer's code, its user data is its
// channel, and the item itself keeps its expired flag. The interactive state decides whether
// expired lines show and whether the reader's scroll position is respected. Questions and clicks
// from the items come back through the view's notifications.
const uint32_t VIEW_CHILD = 0;
const uint32_t LOG_VIEW_STYLE =
    FRAME_STYLE_FILL_PARENT | CTL_VIEW_STYLE_PAGE_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_LEFT | CTL_VIEW_STYLE_SCROLL_ALWAYS;
const MathRect PAGE_MARGINS = {12, 0, 0, 0};
// While open in full the player scrolls the list and clicks its links.
const uint32_t INTERACTIVE_MOUSE_FLAGS = FRAME_MOUSE_LEFT | FRAME_MOUSE_HOVER | FRAME_MOUSE_DROP | FRAME_MOUSE_WHEEL;

// After 18.5 seconds the line expires, and the fade of 2.5 seconds then ends at 21; in an
// interactive log it expires without fading.
const float LINE_SHOWN_SECONDS = 18.5f;
const float LINE_FADE_SECONDS = 2.5f;

// Both ends count: a change of any flag from 4 to 10 shows and hides the items anew.
const uint32_t FIRST_FILTER_PREF = 4;
const uint32_t LAST_FILTER_PREF = 10;

// The disclaimers of skill and equipment templates, by template type.
const TextId TEXT_DISCLAIMERS[ACCOUNT_TEMPLATE_TYPES] = {75648, 75647};

// The messages the log subscribes to. The interactive message is not among them, so it has to be
// sent to the log's frame itself.
const uint32_t LOG_MESSAGES[] = {FRAME_MSG_TEXT_LANGUAGE,    UI_MSG_CHAT_PRINT,       UI_MSG_CHAT_SERVER_MESSAGE,
                                 UI_MSG_CHAT_SERVER_TEXT,    UI_MSG_CHAT_PLAYER_TEXT, UI_MSG_CHAT_FILTER_LEVEL_CHANGED,
                                 PREF_MSG_FLAG_CHANGED};

struct Log {
    uint32_t frame = 0;
    // Also the code of the next new item. It stops growing at CHAT_LOG_SIZE, since items are
    // reused and not removed.
    uint32_t itemCount = 0;
    uint32_t interactive = 0;
    // By template type; an entry has no characters, not even a terminator, until its text is
    // decoded.
    TArray<wchar_t> disclaimers[ACCOUNT_TEMPLATE_TYPES];
    // The scroll range after the page last changed size: where its end was before it changes again.
    int32_t pageEnd = 0;
};

Log* LogRecord(const FrameMsgHdr* hdr) {
    return static_cast<Log*>(*hdr->param);
}

uint32_t LogView(const Log* log) {
    return FrameGetChild(log->frame, VIEW_CHILD);
}

uint32_t List(const Log* log) {
    return CtlViewGetPageFrame(LogView(log));
}

// Pushed over the list's class to answer the margins alone; everything else passes through to the
// list.
uint32_t PageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_NC_MARGINS)
        return FrameDefProc(hdr, data, result);
    *static_cast<MathRect*>(result) = PAGE_MARGINS;
    return 0;
}

// At once, ending a fade that runs.
void SetOpacityNow(uint32_t frameId, float opacity) {
    // Equal start and end with no duration make the fade a plain assignment.
    FrameFadeOpacity(frameId, opacity, opacity, 0, FRAME_FADE_FROM_SOURCE);
}

// The scroll position that shows the last page: a range ending at 500 with a page of 120 gives
// 380.
int32_t EndPosition(const CtlViewScrollData& data) {
    return data.max - data.pageSize;
}

// A range that fits the page counts as being at the end, because it cannot be scrolled.
bool IsAtEnd(const CtlViewScrollData& data) {
    return data.max - data.min <= data.pageSize || data.position >= EndPosition(data);
}

void ScrollToEnd(uint32_t view) {
    CtlViewSetScrollPos(view, EndPosition(CtlViewGetVertScrollData(view)));
}

// The argument travels in the data pointer. The answer starts at 0 and stays so for messages that
// write none.
uint32_t SendToItem(uint32_t item, uint32_t msgId, uintptr_t data = 0) {
    uint32_t answer = 0;
    FrameSendMessage(item, msgId, reinterpret_cast<void*>(data), &answer);
    return answer;
}

// Reads the channel AddLine stored as user data, so it is right only once AddLine has finished
// with the item.
bool IsChannelHidden(uint32_t item) {
    return ChatCliLogIsTypeHidden(uint32_t(FrameGetUserData(item))) != 0;
}

// Shown when it has a text and its channel is not hidden.
void ShowItemIfVisible(uint32_t list, uint32_t item, uint32_t code, bool candidate) {
    bool shown = candidate && SendToItem(item, GM_CHAT_LINE_MSG_HAS_TEXT) && !IsChannelHidden(item);
    CtlFrameListShowItem(list, code, shown);
}

// The next item is looked up from the current code after the visit, so a visit may show or hide
// its item but must not move or remove it. An empty list leaves the item 0 and nothing is visited.
template <class Visit>
void ForEachItem(const Log* log, Visit visit) {
    uint32_t list = List(log);
    uint32_t item = 0;
    uint32_t code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    while (item) {
        visit(list, item, code);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
}

// A new item while the list is not full, else the oldest one moved to the end.
uint32_t TakeItem(Log* log, uint32_t* code) {
    ASSERT_MSG(log->itemCount <= CHAT_LOG_SIZE, "m_itemCount <= CHAT_LOG_SIZE");
    uint32_t list = List(log);
    // Codes run from 0 to CHAT_LOG_SIZE - 1. A reused item keeps its code while its place changes:
    // with three items, codes 0 1 2 become 1 2 0 after the fourth line, so a code says nothing
    // about age.
    if (log->itemCount < CHAT_LOG_SIZE) {
        *code = log->itemCount;
        uint32_t item = CtlFrameListAddItem(list, 0, *code, GmChatLogLineProc, nullptr);
        FrameSetMouseFlags(item, 0, ~0u);
        ++log->itemCount;
        return item;
    }
    uint32_t item = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, code);
    ASSERT_MSG(item, "itemFrameId");
    if (!item)
        return 0;
    // A reader of older lines keeps them where they are while the oldest leaves the top.
    uint32_t view = LogView(log);
    CtlViewScrollData scroll = CtlViewGetVertScrollData(view);
    // A hidden item takes up no height, so there is nothing to correct, and a reader at the end
    // should follow the new line. Otherwise the position drops by the item's height: 300 with a
    // height of 18.4 becomes 282. This comes before the move, while the item still has its old
    // text and size.
    if (log->interactive && CtlFrameListIsItemShown(list, *code) && !IsAtEnd(scroll)) {
        Vec2 size = {0, 0};
        FrameGetRects(item, nullptr, &size, nullptr, nullptr);
        CtlViewSetScrollPos(view, scroll.position - int32_t(std::lround(size.y)));
    }
    CtlFrameListMoveItem(list, *code, CTL_FRAMELIST_LAST, 0);
    return item;
}

// Puts a line on a new or reused item. A restored line starts expired and transparent, so it stays
// unseen until the log becomes interactive.
void AddLine(Log* log, uint32_t channel, const wchar_t* codedText, uint64_t time, uint32_t restored) {
    uint32_t code = 0;
    uint32_t item = TakeItem(log, &code);
    if (!item)
        return;
    // Asks about the new channel directly, since a reused item's user data still names the old
    // one. It comes before the text is set, so that an item found empty while its text is
    // rewritten is not shown again here.
    CtlFrameListShowItem(List(log), code, !ChatCliLogIsTypeHidden(channel));
    GmChatLineText text = {codedText, channel, uint32_t(time), uint32_t(time >> 32)};
    FrameSendMessage(item, GM_CHAT_LINE_MSG_SET_TEXT, &text, nullptr);
    SendToItem(item, GM_CHAT_LINE_MSG_SET_EXPIRED, restored);
    SetOpacityNow(item, restored ? 0.0f : 1.0f);
    // Without interaction nobody can scroll, so the newest line is kept in view.
    if (!log->interactive)
        ScrollToEnd(LogView(log));
    FrameSetUserData(item, channel);
    // A reused item may still have the timer of its former line, which would expire the new one
    // too early.
    FrameKillTimer(log->frame, code);
    FrameSetTimer(log->frame, code, LINE_SHOWN_SECONDS);
}

void DecodeDisclaimers(const Log* log) {
    // The type goes along as the parameter and comes back with the decoded text, which tells
    // LogOnDecoded where to store it.
    for (uint32_t type = 0; type < ACCOUNT_TEMPLATE_TYPES; ++type)
        FrameDecodeText(log->frame, TextEncode(TEXT_DISCLAIMERS[type]), type);
}

void LogCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    if (*hdr->param)
        return;
    Log* log = MemNewObject<Log>(__FILE__, __LINE__);
    // Stored before the view exists, because page size notifications need the record.
    log->frame = hdr->frameId;
    *hdr->param = log;
    FrameSetMouseFlags(log->frame, 0, ~0u);
    uint32_t view = FrameCreate(log->frame, LOG_VIEW_STYLE, VIEW_CHILD, UiCtlViewProc, nullptr, nullptr);
    CtlViewCreatePage(view, CtlViewChild{0, CtlFrameListProc, nullptr});
    FramePushClass(CtlViewGetPageFrame(view), PageProc, 0);
    uint32_t type = 0;
    uint64_t time = 0;
    // Each stored line takes the same path as a new one, marked as restored.
    for (uint32_t index = 0; const wchar_t* text = ChatCliLogEnum(&index, &type, &time);)
        AddLine(log, type, text, time, 1);
    // Links replayed above may have been built without a disclaimer; the refresh after decoding
    // fills it in.
    DecodeDisclaimers(log);
    for (uint32_t msgId : LOG_MESSAGES)
        FrameSubscribe(log->frame, msgId);
}

void LogDestroy(const FrameMsgHdr* hdr) {
    MemDeleteObject(LogRecord(hdr));
    *hdr->param = nullptr;
}

// Turning it on ends running fades and brings back expired lines at full opacity. Turning it off
// hides expired lines at once and leaves the others to their timers.
void SetInteractive(Log* log, uint32_t interactive) {
    log->interactive = interactive;
    uint32_t view = LogView(log);
    // View and list each have mouse flags of their own, so both must change together.
    for (uint32_t frame : {view, List(log)}) {
        if (interactive)
            FrameSetMouseFlags(frame, INTERACTIVE_MOUSE_FLAGS, 0);
        else
            FrameSetMouseFlags(frame, 0, ~0u);
    }
    CtlViewShowScrollBars(view, interactive != 0);
    ForEachItem(log, [interactive](uint32_t list, uint32_t item, uint32_t code) {
        if (interactive)
            SetOpacityNow(item, 1.0f);
        // An interactive log shows old lines too; otherwise only those that have not expired are
        // considered.
        bool candidate = interactive || !SendToItem(item, GM_CHAT_LINE_MSG_IS_EXPIRED);
        ShowItemIfVisible(list, item, code, candidate);
    });
}

void Refilter(const Log* log) {
    ForEachItem(log, [](uint32_t list, uint32_t item, uint32_t code) {
        // Faded and restored lines stand at opacity 0 and would stay invisible even when shown.
        SetOpacityNow(item, 1.0f);
        ShowItemIfVisible(list, item, code, true);
    });
}

// The rewriting depends on the filter level and the disclaimers, so the items' texts are refreshed
// when either changes.
void RefreshItems(const Log* log) {
    ForEachItem(log, [](uint32_t, uint32_t item, uint32_t) { SendToItem(item, GM_CHAT_LINE_MSG_REFRESH); });
}

// The time stamps came or went: every stored line is set again on its item. A reused item moves
// to the end of the list, so the items pair with the stored lines in list order, oldest first.
void Restamp(const Log* log) {
    uint32_t list = List(log);
    uint32_t item = 0;
    uint32_t code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &item, &code);
    uint32_t type = 0;
    uint64_t time = 0;
    // Ends when items or stored lines run out, whichever is first. Only the text is set: timers,
    // expired flags, opacity and user data stay, and SetText itself reads whether stamps are
    // wanted.
    for (uint32_t index = 0; item;) {
        const wchar_t* stored = ChatCliLogEnum(&index, &type, &time);
        if (!stored)
            break;
        GmChatLineText text = {stored, type, uint32_t(time), uint32_t(time >> 32)};
        FrameSendMessage(item, GM_CHAT_LINE_MSG_SET_TEXT, &text, nullptr);
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &item, &code);
    }
}

void LogOnTimer(const Log* log, uint32_t code) {
    uint32_t item = CtlFrameListGetItemFrameId(List(log), code);
    if (!item)
        return;
    // Recorded in an interactive log as well, so that the line disappears when interaction ends.
    SendToItem(item, GM_CHAT_LINE_MSG_SET_EXPIRED, 1);
    // From the opacity it has: a line restored unseen stays unseen.
    if (!log->interactive)
        FrameFadeOpacity(item, 1.0f, 0.0f, LINE_FADE_SECONDS, 0);
}

void LogOnDecoded(Log* log, const FrameMsgTextDecoded& decoded) {
    ASSERT_MSG(decoded.param < ACCOUNT_TEMPLATE_TYPES, "templateType < arrsize(m_decodedTemplateDisclaimers)");
    if (decoded.param >= ACCOUNT_TEMPLATE_TYPES)
        return;
    // The length includes the terminator, which the line requires at the end of the answer.
    log->disclaimers[decoded.param].Set(decoded.text, uint32_t(StrLen(decoded.text)) + 1);
    // Links built while this text was missing or in another language get the new one.
    RefreshItems(log);
}

void AnswerDisclaimer(const Log* log, uint32_t templateType, TArray<wchar_t>* text) {
    ASSERT_MSG(templateType < ACCOUNT_TEMPLATE_TYPES, "templateType < arrsize(m_decodedTemplateDisclaimers)");
    ASSERT_MSG(text, "decodedDisclaimerText");
    if (templateType >= ACCOUNT_TEMPLATE_TYPES || !text)
        return;
    const TArray<wchar_t>& disclaimer = log->disclaimers[templateType];
    // Before decoding, a lone terminator is answered in place of an empty array, so the asking
    // line can tell "no text yet" from "no answer".
    if (disclaimer.Count())
        *text = disclaimer;
    else
        text->Set(L"", 1);
}

void LogOnLineNotify(Log* log, const FrameNotifyRecord& line) {
    switch (line.notifyId) {
    case GM_CHAT_LINE_NOTIFY_DISCLAIMER:
        AnswerDisclaimer(log, uint32_t(line.value), reinterpret_cast<TArray<wchar_t>*>(line.value2));
        break;
    case GM_CHAT_LINE_NOTIFY_NAME:
        // The name is passed on as a pointer into the line's local buffer, so it must be read or
        // copied during the call.
        FrameNotify(log->frame, GM_CHAT_LOG_NOTIFY_NAME, line.value, nullptr);
        break;
    case GM_CHAT_LINE_NOTIFY_EMPTY:
        // The value is the item's child code, under which the list knows it.
        CtlFrameListShowItem(List(log), uint32_t(line.value), false);
        break;
    default:
        break;
    }
}

// The page changed size: a reader at the end, or a list that did not scroll, follows the newest line.
void OnPageSize(Log* log, const CtlViewPageInfo& page) {
    const CtlViewScrollData& scroll = page.vert;
    // Measured against the old end, because the new range already includes the added line. With an
    // old end of 500, a page of 120 and position 380, the reader was at the end; a new end of 518
    // then scrolls to 398. Compared with 518 the same reader would seem to have scrolled away. The
    // first test covers a list that fitted the page.
    bool follow = log->pageEnd - scroll.min <= scroll.pageSize || scroll.position + scroll.pageSize >= log->pageEnd;
    log->pageEnd = scroll.max;
    if (follow)
        ScrollToEnd(LogView(log));
}

// An item's notification arrives wrapped: the outer record names the view, and its value points to
// the record the line sent.
void LogOnNotify(Log* log, const FrameNotifyRecord& record) {
    if (record.childCode != VIEW_CHILD)
        return;
    if (record.notifyId == CTL_VIEW_NOTIFY_PAGE_SIZE)
        OnPageSize(log, *reinterpret_cast<const CtlViewPageInfo*>(record.value));
    else if (record.notifyId == CTL_FRAMELIST_NOTIFY_ITEM)
        LogOnLineNotify(log, *reinterpret_cast<const FrameNotifyRecord*>(record.value));
}

void OnPrefFlag(const Log* log, const PrefChange& change) {
    if (change.pref >= FIRST_FILTER_PREF && change.pref <= LAST_FILTER_PREF)
        Refilter(log);
    else if (change.pref == GM_CHAT_PREF_FLAG_TIME_STAMPS)
        Restamp(log);
}

void OnChatMessage(Log* log, uint32_t msgId, const void* data) {
    UiChatLine line;
    // A message that composes to no line, or one on the error channel, takes no item, so it cannot
    // push out an older line.
    if (!UiChatLineCompose(msgId, data, UI_CHAT_LINE_ALLIANCE, &line) || line.channel == GM_CHAT_CHANNEL_ERRORS)
        return;
    AddLine(log, line.channel, line.text, TimeGetFileTime(), 0);
}

void LogOnMessage(Log* log, uint32_t msgId, void* data) {
    switch (msgId) {
    case GM_CHAT_LOG_MSG_INTERACTIVE:
        SetInteractive(log, uint32_t(reinterpret_cast<uintptr_t>(data)));
        break;
    case UI_MSG_CHAT_PRINT:
    case UI_MSG_CHAT_SERVER_MESSAGE:
    case UI_MSG_CHAT_SERVER_TEXT:
    case UI_MSG_CHAT_PLAYER_TEXT:
        OnChatMessage(log, msgId, data);
        break;
    case UI_MSG_CHAT_FILTER_LEVEL_CHANGED:
        RefreshItems(log);
        break;
    case PREF_MSG_FLAG_CHANGED:
        OnPrefFlag(log, *static_cast<const PrefChange*>(data));
        break;
    default:
        break;
    }
}

}  // namespace

// Every message also goes on to the default procedure, whatever was done with it here.
uint32_t GmChatLogProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        LogCreate(hdr);
        break;
    case FRAME_MSG_DESTROY:
        LogDestroy(hdr);
        break;
    case FRAME_MSG_NOTIFY:
        LogOnNotify(LogRecord(hdr), *static_cast<const FrameNotifyRecord*>(data));
        break;
    case FRAME_MSG_TEXT_DECODED:
        LogOnDecoded(LogRecord(hdr), *static_cast<const FrameMsgTextDecoded*>(data));
        break;
    case FRAME_MSG_TIMER:
        LogOnTimer(LogRecord(hdr), static_cast<const FrameMsgTimer*>(data)->code);
        break;
    case FRAME_MSG_TEXT_LANGUAGE:
        // The old disclaimers stay in use until the new texts are decoded and replace them one by
        // one.
        DecodeDisclaimers(LogRecord(hdr));
        break;
    default:
        // Such messages can arrive while there is no record, so this is checked before the record
        // is used.
        if (hdr->msgId >= FRAME_MSG_EX && *hdr->param)
            LogOnMessage(LogRecord(hdr), hdr->msgId, data);
        break;
    }
    return FrameDefProc(hdr, data, result);
}
