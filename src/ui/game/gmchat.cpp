// The chat window of gmchat.h: its record, its creation, its states and tabs, and what its
// children tell it.
#include "ui/game/gmchat.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "client/chat/chatcli.h"
#include "client/guild/guildcli.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlpage.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/gmchatint.h"
#include "ui/game/gmchatlog.h"
#include "ui/uictlborder.h"
#include "ui/uictledit.h"
#include "ui/uiforms.h"

namespace {

// Runs the chat panel as a frame procedure: creation builds a GmChat record, hangs it on the frame
// and creates the child controls, and later messages work on that record. Button clicks, tab
// choices, whispers and open or close messages end in GmChatSetState, which turns a state and a
// tab into shown children, a layout form, a frame class and stored preferences. The tab control is
// rebuilt from TAB_ROWS when the guild or a filter preference changes. Half-typed lines outlive
// the window in the chat client, which gets them as the line frames go and hands them back to the
// next window.
const uint32_t KEY_ACTION_CALLOUT = 148;

const uint32_t STYLE_STATE_BUTTON = CTLBTN_STYLE_ACT_ON_PRESS;
const uint32_t STYLE_MESSAGE = CTL_EDIT_STYLE_KEEP_SELECTION | CTL_EDIT_STYLE_ENABLE_IME;
// Names: letters with word capitals, digits, single spaces; the known names dropped below.
const uint32_t STYLE_NAME = CTL_EDIT_AC_STYLE_LIST_ALWAYS | CTL_EDIT_STYLE_NUMERIC | CTL_EDIT_STYLE_MULTIWORD |
                            CTL_EDIT_STYLE_ENABLE_IME | CTL_EDIT_STYLE_UPPER_CASE | CTL_EDIT_STYLE_LOWER_CASE |
                            CTL_EDIT_STYLE_ALPHA;
// A character's name and its terminator.
const uint32_t NAME_LINE_CHARS = CHAT_WHISPER_NAME_CHARS;

const TextId TEXT_PROMPT_FIRST_CHAT = 728;
const TextId TEXT_PROMPT_WHISPER = 729;
const TextId TEXT_PROMPT_NAME = 730;

// The tab table in page order: disabled for observers, or without a guild.
const uint32_t TAB_OBSERVERS_OFF = 0x1;
const uint32_t TAB_GUILD_ONLY = 0x2;
// One page of the tab control. The tab code is separate from the row's position: code 1 stands
// fifth in the table. FirstEnabledTab goes by code, so an observer in a guild, who can't have tab
// 0, lands on tab 1 although tab 2 is displayed before it.
struct TabRow {
    uint32_t tab;
    uint32_t flags;
    TextId caption;
    TextId observerCaption;
};
const TabRow TAB_ROWS[CHAT_TABS] = {
    {0, TAB_OBSERVERS_OFF, 722, 722}, {2, TAB_GUILD_ONLY, 723, 723},   {3, 0, 725, 724},
    {4, TAB_OBSERVERS_OFF, 726, 726}, {1, TAB_GUILD_ONLY, 16194, 16194}, {5, 0, 727, 727},
};

// The filter preferences that change which tabs a player may choose.
bool IsTabFilterPref(uint32_t pref) {
    return pref == 4 || (pref >= 7 && pref <= 10);
}

// Valid only between ChatCreate and ChatDestroy, which set and clear the frame's param.
GmChat* ChatRecord(const FrameMsgHdr* hdr) {
    return static_cast<GmChat*>(*hdr->param);
}

// Closed and edit-only windows draw no background and let clicks through to the world.
uint32_t GmChatPassProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        return 0;
    case FRAME_MSG_HIT_CLIENT:
    case FRAME_MSG_HIT_WINDOW:
        *static_cast<FrameMsgHitTest*>(data)->result = 0;
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

// Adds nothing of its own. In the full state it takes the place of GmChatPassProc in the class
// slot, so drawing and hit tests run their normal course.
uint32_t GmChatOpenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}

// Asked in two places: ChatCreate opens a closed window for the hint, and GmChatSetState then puts
// the prompt into the message line.
bool HintWanted() {
    return MissionCliGetMap() == MISSION_MAP_OUTPOST && PrefGetFlag(GM_CHAT_PREF_FLAG_HINT);
}

bool IsTabEnabled(const GmChat* chat, uint32_t tab) {
    uint32_t tabs = GmChatChild(chat, GM_CHAT_CHILD_TABS);
    // The order of the tests matters: the page control is asked about a page only once the control
    // exists, the code is in range and the page has been added. That lets callers pass a raw
    // preference value such as 0xFFFFFFFA.
    return tabs && tab < CHAT_TABS && CtlPageGetPageFrame(tabs, tab) && CtlPageIsPageEnabled(tabs, tab);
}

// `tab` when the player may choose it, else the first tab that is. A stored tab is the player's
// own preference file: any value arrives here.
uint32_t FirstEnabledTab(const GmChat* chat, uint32_t tab) {
    if (IsTabEnabled(chat, tab))
        return tab;
    for (uint32_t candidate = 0; candidate < CHAT_TABS; ++candidate) {
        if (IsTabEnabled(chat, candidate))
            return candidate;
    }
    // RebuildTabs never disables tabs 3 and 5, whose rows carry no flag, so this point is for a
    // window left without a single page to choose.
    ASSERT_FAIL("chosenTab != CHAT_TABS");
    return 0;
}

bool IsLineEmpty(const GmChat* chat, uint32_t code) {
    return !CtlEditGetTextLength(GmChatChild(chat, code));
}

// Replaces the page control while keeping what the player saw: the current page, if it is still
// enabled, and whether the control was shown. Captions and enabled pages are worked out afresh
// from the observer flag and chat->guild, so a caller must update chat->guild first, as OnGuild
// does.
void RebuildTabs(GmChat* chat) {
    int32_t page = int32_t(GM_CHAT_TAB_NONE);
    bool shown = true;
    if (uint32_t old = GmChatChild(chat, GM_CHAT_CHILD_TABS)) {
        page = CtlPageGetCurrent(old);
        shown = FrameIsShown(old);
        // The old control has to go before its successor is created, because both use the same
        // child code and GmChatChild finds the control by it.
        FrameDestroy(old);
    }
    uint32_t tabs = FrameCreate(chat->frame, 0, GM_CHAT_CHILD_TABS, GmChatPageProc, nullptr, L"Tabs");
    FrameSetDepth(tabs, -1);
    FrameLoadForm(chat->frame, UI_FORM_GM_CHAT);
    bool observer = MissionCliIsObserver();
    for (const TabRow& row : TAB_ROWS) {
        // An observer sees string 724 on tab 3 instead of 725; the other rows name the same string
        // twice. TEXTSTRS would mean that a row has no observer caption.
        TextId caption = observer && row.observerCaption != TEXTSTRS ? row.observerCaption : row.caption;
        CtlPageAddPage(tabs, CtlPageAdd{TextEncode(caption), 0, row.tab, CtlDefProc, nullptr});
        // An observer without a guild loses tabs 0 and 4 to the first test and 1 and 2 to the
        // second, which leaves 3 and 5.
        if (((row.flags & TAB_OBSERVERS_OFF) && observer) || ((row.flags & TAB_GUILD_ONLY) && !chat->guild))
            CtlPageEnablePage(tabs, row.tab, false);
    }
    if (IsTabEnabled(chat, uint32_t(page)))
        CtlPageShowPage(tabs, uint32_t(page));
    FrameShow(tabs, shown);
    // This moves a player off a tab that was just disabled: leaving the guild on tab 2 ends on tab
    // 0. In the state GM_CHAT_UNSET there is nothing to reapply yet, and ChatCreate chooses the
    // state itself after the rebuild.
    if (chat->state != GM_CHAT_UNSET)
        GmChatSetState(chat, chat->state, FirstEnabledTab(chat, chat->tab));
}

// Puts a kept text back into a line, with the focus and the caret at its end when it had them.
void RestoreLine(uint32_t line, const TArray<wchar_t>& text, uint32_t hadFocus) {
    // A kept text that is empty restores nothing, not even the focus.
    if (!text.Count() || !text[0])
        return;
    CtlEditSetText(line, text.Ptr());
    if (!hadFocus)
        return;
    FrameSetFocus(line);
    uint32_t end = CtlEditGetTextLength(line);
    CtlEditSetSelection(line, end, end);
}

void SetNameCandidates(uint32_t nameLine, const TArray<wchar_t>& names) {
    CtlEditAutoCompleteSetWords(nameLine, names.Ptr(), names.Count());
}

// The order of the steps counts. The lines get their kept texts before the tab is chosen, because
// the whisper tab is accepted only with a name in its line, and the tabs are built before
// FirstEnabledTab asks the page control about them.
void ChatCreate(const FrameMsgHdr* hdr) {
    ASSERT_MSG(!*hdr->param, "!obj");
    if (*hdr->param)
        return;
    uint32_t frame = hdr->frameId;
    GmChat* chat = MemNewObject<GmChat>(__FILE__, __LINE__);
    chat->frame = frame;
    *hdr->param = chat;

    FrameCreate(frame, STYLE_STATE_BUTTON, GM_CHAT_CHILD_STATE_BUTTON, GmChatBtnProc, nullptr, L"BtnStateSwitch");
    uint32_t message = FrameCreate(frame, STYLE_MESSAGE, GM_CHAT_CHILD_MESSAGE, UiCtlEditProc, nullptr, L"EditMessage");
    FramePushClass(message, GmChatEditHintProc, 0);
    uint32_t name = FrameCreate(frame, STYLE_NAME, GM_CHAT_CHILD_NAME, UiCtlEditAutoCompleteProc, nullptr, L"EditName");
    FramePushClass(name, GmChatEditHintProc, 0);
    FrameCreate(frame, 0, GM_CHAT_CHILD_FILTERS, GmChatFiltersProc, nullptr, L"Filters");
    uint32_t log = FrameCreate(frame, 0, GM_CHAT_CHILD_LOG, GmChatLogProc, nullptr, L"Log");
    CtlEditSetMaxCharCount(name, NAME_LINE_CHARS);
    CtlEditSetHint(name, TextEncode(TEXT_PROMPT_NAME));
    FrameSetDepth(log, -1);
    FrameShow(log, false);
    FrameLoadForm(frame, UI_FORM_GM_CHAT);

    TArray<wchar_t> text;
    uint32_t hadFocus = 0;
    ChatCliGetMessageFragment(&text, &hadFocus);
    RestoreLine(message, text, hadFocus);
    ChatCliGetWhisperFragment(&text, &hadFocus);
    RestoreLine(name, text, hadFocus);
    // The last whisper partner is only a fallback: a name restored from the kept fragment stays.
    const wchar_t* partner = ChatCliGetLastWhisperName();
    if (IsLineEmpty(chat, GM_CHAT_CHILD_NAME) && partner && *partner)
        CtlEditSetText(name, partner);

    RebuildTabs(chat);
    FramePushClass(frame, UiCtlBorderProc, UI_CTL_BORDER_LIST);
    // Reserves a class slot without a procedure and remembers it; GmChatSetState later puts the
    // procedure for the current state there.
    chat->classSlot = FramePushClass(frame, nullptr, 0);

    uint32_t state = PrefGetValue(GM_CHAT_PREF_VALUE_STATE);
    // The preference may hold any number; a stored 7 is no state and opens the window closed.
    if (state >= GM_CHAT_UNSET)
        state = GM_CHAT_CLOSED;
    uint32_t tab = PrefGetValue(GM_CHAT_PREF_VALUE_TAB);
    // A whisper tab without a name to write to falls back to tab 0, which then still has to pass
    // FirstEnabledTab, since an observer may not choose it.
    if (tab == GM_CHAT_TAB_WHISPER && IsLineEmpty(chat, GM_CHAT_CHILD_NAME))
        tab = 0;
    tab = FirstEnabledTab(chat, tab);
    if (state == GM_CHAT_CLOSED && HintWanted())
        state = GM_CHAT_EDIT;
    GmChatSetState(chat, state, tab);

    TArray<wchar_t> names;
    ChatCliGetNameSet(&names);
    SetNameCandidates(name, names);
    GmChatRegisterKeys(frame);
    for (uint32_t msgId : {UI_MSG_CHAT_NAME_SET_CHANGED, UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED,
                           PREF_MSG_FLAG_CHANGED, UI_MSG_CHAT_INSERT_TEXT})
        FrameSubscribe(frame, msgId);
}

void ChatDestroy(const FrameMsgHdr* hdr) {
    MemDeleteObject(ChatRecord(hdr));
    *hdr->param = nullptr;
}

// In a closed window neither line is shown, so the focus stays where it was.
void FocusWaitingLine(const GmChat* chat) {
    uint32_t name = GmChatChild(chat, GM_CHAT_CHILD_NAME);
    uint32_t message = GmChatChild(chat, GM_CHAT_CHILD_MESSAGE);
    if (FrameIsShown(name) && IsLineEmpty(chat, GM_CHAT_CHILD_NAME))
        FrameSetFocus(name);
    else if (FrameIsShown(message))
        FrameSetFocus(message);
}

// A line is going with the window: what it holds, and whether it had the focus, wait in the chat
// client for the next window.
void KeepFragment(uint32_t code, uint32_t line) {
    TArray<wchar_t> text;
    GmChatGetLineText(line, &text);
    uint32_t hadFocus = FrameHasFocus(line) ? 1 : 0;
    if (code == GM_CHAT_CHILD_MESSAGE)
        ChatCliSetMessageFragment(text.Ptr(), hadFocus);
    else
        ChatCliSetWhisperFragment(text.Ptr(), hadFocus);
}

void ChatOnLineNotify(GmChat* chat, const FrameNotifyRecord& record) {
    switch (record.notifyId) {
    case FRAME_NOTIFY_DESTROYING:
        KeepFragment(record.childCode, record.childId);
        break;
    case CTLEDIT_NOTIFY_CHANGED:
        // A changed name updates the message line's limit, while a changed message has its text
        // checked against the current tab.
        if (record.childCode == GM_CHAT_CHILD_NAME)
            GmChatUpdateLimit(chat);
        else
            GmChatCheckText(chat, chat->tab);
        break;
    // Here value2 carries the address the answer is written to. Only the message line gets a
    // colour; for the name line the target is left untouched.
    case GM_CHAT_NOTIFY_COLOR:
        if (record.childCode == GM_CHAT_CHILD_MESSAGE)
            *reinterpret_cast<uint32_t*>(record.value2) = GmChatLineColor(chat);
        break;
    case GM_CHAT_NOTIFY_KEY:
        GmChatOnLineKey(chat, record.childCode, *reinterpret_cast<const FrameMsgKey*>(record.value));
        break;
    default:
        break;
    }
}

void OnTabChosen(GmChat* chat, uint32_t page) {
    ASSERT_MSG(page < CHAT_TABS, "pageCode < CHAT_TABS");
    if (page >= CHAT_TABS)
        return;
    // The state is set before the focus moves, because the name line is hidden until the whisper
    // tab shows it.
    GmChatSetState(chat, chat->state, page);
    bool nameWanted = page == GM_CHAT_TAB_WHISPER && IsLineEmpty(chat, GM_CHAT_CHILD_NAME);
    FrameSetFocus(GmChatChild(chat, nameWanted ? GM_CHAT_CHILD_NAME : GM_CHAT_CHILD_MESSAGE));
}

void ChatOnNotify(GmChat* chat, const FrameNotifyRecord& record) {
    switch (record.childCode) {
    case GM_CHAT_CHILD_STATE_BUTTON:
        // The button goes from closed to full and from either open state to closed, so a click on
        // an edit-only window closes it.
        if (record.notifyId == CTLBTN_NOTIFY_CLICK)
            GmChatSetState(chat, chat->state == GM_CHAT_CLOSED ? GM_CHAT_FULL : GM_CHAT_CLOSED, chat->tab);
        break;
    case GM_CHAT_CHILD_MESSAGE:
    case GM_CHAT_CHILD_NAME:
        ChatOnLineNotify(chat, record);
        break;
    case GM_CHAT_CHILD_LOG:
        if (record.notifyId == GM_CHAT_LOG_NOTIFY_NAME)
            GmChatStartWhisper(chat, reinterpret_cast<const wchar_t*>(record.value));
        break;
    case GM_CHAT_CHILD_TABS:
        if (record.notifyId == CTL_PAGE_NOTIFY_CHANGED)
            OnTabChosen(chat, uint32_t(record.value));
        break;
    default:
        break;
    }
}

void OnGuild(GmChat* chat, uint32_t guild) {
    chat->guild = guild;
    RebuildTabs(chat);
}

// The window's own messages and the UI messages it subscribed to.
void ChatOnMessage(GmChat* chat, uint32_t msgId, void* data, void* result) {
    switch (msgId) {
    case GM_CHAT_MSG_CLOSE:
        GmChatSetState(chat, GM_CHAT_CLOSED, chat->tab);
        break;
    case GM_CHAT_MSG_FOCUS:
        FocusWaitingLine(chat);
        break;
    case GM_CHAT_MSG_IS_CLOSED:
        *static_cast<uint32_t*>(result) = chat->state == GM_CHAT_CLOSED;
        break;
    case GM_CHAT_MSG_OPEN_FULL:
    case GM_CHAT_MSG_OPEN_EDIT:
        // A window that is already open keeps its state: asking for full while it is edit-only
        // does nothing.
        if (chat->state == GM_CHAT_CLOSED)
            GmChatSetState(chat, msgId == GM_CHAT_MSG_OPEN_FULL ? GM_CHAT_FULL : GM_CHAT_EDIT, chat->tab);
        break;
    case GM_CHAT_MSG_WHISPER:
        GmChatStartWhisper(chat, static_cast<const wchar_t*>(data));
        break;
    case UI_MSG_CHAT_NAME_SET_CHANGED:
        SetNameCandidates(GmChatChild(chat, GM_CHAT_CHILD_NAME), *static_cast<const TArray<wchar_t>*>(data));
        break;
    case UI_MSG_GUILD_PLAYER_GUILD:
    case UI_MSG_GUILD_CHANGED:
        // The message id itself carries the answer: UI_MSG_GUILD_PLAYER_GUILD stores 1 and
        // UI_MSG_GUILD_CHANGED stores 0, which enables or disables tabs 1 and 2 in the rebuild.
        OnGuild(chat, msgId == UI_MSG_GUILD_PLAYER_GUILD);
        break;
    case PREF_MSG_FLAG_CHANGED:
        if (IsTabFilterPref(static_cast<const PrefChange*>(data)->pref))
            RebuildTabs(chat);
        break;
    case UI_MSG_CHAT_INSERT_TEXT:
        GmChatInsertText(chat, static_cast<const wchar_t*>(data));
        break;
    default:
        break;
    }
}

}  // namespace

uint32_t GmChatChild(const GmChat* chat, uint32_t code) {
    return FrameGetChild(chat->frame, code);
}

// Tab keys and whispers open a closed window in its edit-only form but leave a full one full.
uint32_t GmChatOpenState(const GmChat* chat) {
    return chat->state == GM_CHAT_CLOSED ? GM_CHAT_EDIT : chat->state;
}

// Chooses everything first, then applies it, then records it. An invalid state or tab returns
// before any child is touched, so the window stays as it was. Until the last two lines chat->state
// and chat->tab hold the old values, which the page switch and the preference writes compare
// against; setting them earlier would suppress both.
void GmChatSetState(GmChat* chat, uint32_t state, uint32_t tab) {
    if (state == chat->state && tab == chat->tab)
        return;
    ASSERT_MSG(tab < CHAT_TABS, "tab < CHAT_TABS");
    FrameProc proc = GmChatPassProc;
    bool filters = false;
    bool tabs = true;
    bool message = false;
    bool name = false;
    const wchar_t* form = L"";
    const wchar_t* prompt = nullptr;
    switch (state) {
    case GM_CHAT_CLOSED:
        tabs = false;
        break;
    case GM_CHAT_FULL:
    case GM_CHAT_EDIT:
        proc = state == GM_CHAT_FULL ? GmChatOpenProc : GmChatPassProc;
        filters = state == GM_CHAT_FULL;
        message = true;
        // The tabs below the whisper tab share one form with just the message line; the whisper
        // tab adds the name line.
        if (tab < GM_CHAT_TAB_WHISPER) {
            form = UI_FORM_GM_CHAT_MESSAGE_ONLY;
            prompt = HintWanted() ? TextEncode(TEXT_PROMPT_FIRST_CHAT) : nullptr;
        } else if (tab == GM_CHAT_TAB_WHISPER) {
            name = true;
            form = UI_FORM_GM_CHAT_NAME_AND_MESSAGE;
            prompt = TextEncode(TEXT_PROMPT_WHISPER);
        } else {
            ASSERT_FAIL("No valid case for switch variable 'tab'");
            return;
        }
        break;
    default:
        ASSERT_FAIL("No valid case for switch variable 'state'");
        return;
    }
    uint32_t frame = chat->frame;
    uint32_t messageLine = GmChatChild(chat, GM_CHAT_CHILD_MESSAGE);
    uint32_t tabControl = GmChatChild(chat, GM_CHAT_CHILD_TABS);
    uint32_t log = GmChatChild(chat, GM_CHAT_CHILD_LOG);
    FrameShow(GmChatChild(chat, GM_CHAT_CHILD_FILTERS), filters);
    FrameShow(messageLine, message);
    FrameShow(GmChatChild(chat, GM_CHAT_CHILD_NAME), name);
    FrameShow(tabControl, tabs);
    FrameShow(log, true);
    FrameSendMessage(log, GM_CHAT_LOG_MSG_INTERACTIVE, reinterpret_cast<void*>(uintptr_t(state == GM_CHAT_FULL)),
                     nullptr);

    // The states without a form of their own keep their children where they are.
    if (*form)
        FrameLoadForm(frame, form);
    // Only the procedure in the reserved slot is exchanged, so the border class pushed in
    // ChatCreate stays. The new procedure may draw differently, hence the redraw below even when
    // no form was loaded.
    FrameSetClass(frame, chat->classSlot, proc, 0);
    FrameInvalidate(frame);
    FrameInvalidateLayout(frame);

    // The state travels as the data pointer's own value, so the receiver must cast it back and
    // never dereference it. The tab control and the log get theirs the same way.
    FrameSendMessage(GmChatChild(chat, GM_CHAT_CHILD_STATE_BUTTON), GM_CHAT_BTN_MSG_SET_STATE,
                     reinterpret_cast<void*>(uintptr_t(state)), nullptr);
    FrameSendMessage(tabControl, GM_CHAT_TABS_MSG_SET_STATE, reinterpret_cast<void*>(uintptr_t(state)), nullptr);
    CtlEditSetHint(messageLine, prompt);
    FrameSendMessage(messageLine, GM_CHAT_LINE_MSG_RELAYOUT_HINT, nullptr, nullptr);
    // The new tab is passed along explicitly because chat->tab still names the old one here.
    CtlEditSetMaxCharCount(messageLine, GmChatMessageLimit(chat, tab));
    GmChatCheckText(chat, tab);
    if (tab != chat->tab)
        CtlPageShowPage(tabControl, tab);

    if (state != GM_CHAT_UNSET && state != chat->state)
        PrefSetValue(GM_CHAT_PREF_VALUE_STATE, state);
    // While chat->tab is still GM_CHAT_TAB_NONE the tab is not stored, so a fallback made at
    // creation doesn't overwrite the player's choice: a stored 5 that opened as 0 for want of a
    // name remains 5.
    if (chat->tab != GM_CHAT_TAB_NONE && chat->tab != tab)
        PrefSetValue(GM_CHAT_PREF_VALUE_TAB, tab);
    chat->state = state;
    chat->tab = tab;
}

// Unlike a click on a tab, which keeps the typed message, this clears the message line. A tab that
// isn't enabled leaves the window entirely alone.
void GmChatSelectTab(GmChat* chat, uint32_t tab) {
    if (!IsTabEnabled(chat, tab))
        return;
    if (tab == GM_CHAT_TAB_WHISPER) {
        GmChatStartWhisper(chat, nullptr);
        return;
    }
    GmChatSetState(chat, GmChatOpenState(chat), tab);
    GmChatSetMessageText(chat, L"");
    FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
}

// Settles whom to whisper to in three steps: the given name without its suffix, so "Ann Lee [Tag]"
// becomes "Ann Lee"; else the last partner, if the name line is empty; else whatever the line
// holds. The first two put the focus on the message, the last on the name line so that the player
// can fill in or change it.
void GmChatStartWhisper(GmChat* chat, const wchar_t* name) {
    if (!IsTabEnabled(chat, GM_CHAT_TAB_WHISPER))
        return;
    GmChatSetState(chat, GmChatOpenState(chat), GM_CHAT_TAB_WHISPER);
    GmChatSetMessageText(chat, L"");
    uint32_t message = GmChatChild(chat, GM_CHAT_CHILD_MESSAGE);
    if (name && *name) {
        wchar_t plain[CHAT_WHISPER_NAME_CHARS];
        ChatCliStripNameSuffix(plain, name, CHAT_WHISPER_NAME_CHARS);
        GmChatSetNameText(chat, plain);
        FrameSetFocus(message);
        return;
    }
    const wchar_t* partner = ChatCliGetLastWhisperName();
    if (IsLineEmpty(chat, GM_CHAT_CHILD_NAME) && partner && *partner) {
        GmChatSetNameText(chat, partner);
        FrameSetFocus(message);
        return;
    }
    FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_NAME));
}

uint32_t GmChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ChatCreate(hdr);
        break;
    case FRAME_MSG_DESTROY:
        ChatDestroy(hdr);
        break;
    case FRAME_MSG_CHAR:
        // The character of a tab key that chose its tab: nobody types it.
        FrameUnregisterChars(hdr->frameId);
        break;
    case FRAME_MSG_KEY_DOWN:
        GmChatOnWindowKey(ChatRecord(hdr), *static_cast<const FrameMsgKey*>(data));
        break;
    case FRAME_MSG_NOTIFY:
        ChatOnNotify(ChatRecord(hdr), *static_cast<const FrameNotifyRecord*>(data));
        break;
    // The window takes all the space it is offered.
    case FRAME_MSG_MEASURE: {
        const FrameMsgMeasure& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth, measure.availHeight};
        break;
    }
    default:
        // These messages are dropped while the frame has no record, which is the case before
        // creation and after destruction.
        if (hdr->msgId >= FRAME_MSG_EX && hdr->param && *hdr->param)
            ChatOnMessage(ChatRecord(hdr), hdr->msgId, data, result);
        break;
    }
    return FrameDefProc(hdr, data, result);
}

namespace {

// Whether call-out key `key` is held. The OS tells at once only for the keys a call-out is
// usually bound to; the player may bind any other, whose state the frames' key events keep.
bool ChatCalloutKeyIsDown(uint32_t key) {
    switch (key) {
    case KEY_ALT:
    case KEY_CTRL:
    case KEY_SHIFT:
    case KEY_SPACE:
    case KEY_RIGHT: return FrameIsOsKeyDown(key);
    default: return FrameIsKeyDown(key);
    }
}

}  // namespace

uint32_t GmChatIsCalloutKeyDown() {
    if (MissionCliIsObserver())
        return 0;
    uint32_t index = 0;
    uint32_t osKey = 0;
    // The index is the enumeration's cursor and has to start at 0. Several keys may be bound to
    // the action, and one of them held is enough.
    while (FrameKeyEnum(KEY_ACTION_CALLOUT, &index, &osKey)) {
        if (ChatCalloutKeyIsDown(osKey))
            return 1;
    }
    return 0;
}
