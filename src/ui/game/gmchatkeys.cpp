// The chat window's keys (gmchatint.h): the keys of its two edit lines and the keys it registers.
#include "client/chat/chatcli.h"
#include "engine/controls/ctledit.h"
#include "ui/game/gmchatint.h"

namespace {

// The command key that opens the message line with a slash typed.
const uint32_t KEY_CHAT_COMMAND = 192;

// With Shift, the tab keys of a US keyboard type their tabs' designators.
struct TabKey {
    uint32_t key;
    uint32_t tab;
};
const TabKey TAB_KEYS[] = {{KEY_APOSTROPHE, 5}, {KEY_0 + 4, 4}, {KEY_0 + 3, 3},
                           {KEY_0 + 2, 2},      {KEY_0 + 5, 1}, {KEY_0 + 1, 0}};

// Takes the focus from every frame; an edit-only window closes.
void LeaveLine(GmChat* chat) {
    FrameSetFocus(0);
    if (chat->state == GM_CHAT_EDIT)
        GmChatSetState(chat, GM_CHAT_CLOSED, chat->tab);
}

void ShowHistoryLine(GmChat* chat, const wchar_t* text) {
    if (text)
        GmChatSetMessageText(chat, text);
}

// A tab key with Shift in an empty line chooses the tab; the designator it would type goes to the
// window, which drops it.
void TabKeyInEmptyLine(GmChat* chat, uint32_t code, const FrameMsgKey& key) {
    if (CtlEditGetTextLength(GmChatChild(chat, code)))
        return;
    uint32_t tab = GmChatKeyTab(key.key);
    if (tab == CHAT_TABS || !(key.modifiers & KEY_MOD_SHIFT))
        return;
    GmChatSelectTab(chat, tab);
    FrameRegisterChars(chat->frame, FRAME_KEY_OVERRIDE | FRAME_KEY_ANY_MODIFIERS);
}

void OnMessageKey(GmChat* chat, const FrameMsgKey& key) {
    switch (key.key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        if (chat->checkFailures)
            return;
        GmChatSubmitLine(chat);
        [[fallthrough]];
    case KEY_ESCAPE:
        GmChatSetMessageText(chat, L"");
        ChatCliHistoryResetCursor();
        LeaveLine(chat);
        return;
    case KEY_TAB:
        FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_NAME));
        return;
    case KEY_DOWN:
        ShowHistoryLine(chat, ChatCliHistoryNewer());
        return;
    case KEY_UP:
        ShowHistoryLine(chat, ChatCliHistoryOlder());
        return;
    default:
        TabKeyInEmptyLine(chat, GM_CHAT_CHILD_MESSAGE, key);
        return;
    }
}

void OnNameKey(GmChat* chat, const FrameMsgKey& key) {
    switch (key.key) {
    case KEY_ENTER:
    case KEY_NUMPAD_ENTER:
        if (CtlEditGetTextLength(GmChatChild(chat, GM_CHAT_CHILD_NAME))) {
            FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
            return;
        }
        LeaveLine(chat);
        return;
    case KEY_ESCAPE:
        LeaveLine(chat);
        return;
    case KEY_TAB:
        FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
        return;
    default:
        TabKeyInEmptyLine(chat, GM_CHAT_CHILD_NAME, key);
        return;
    }
}

}  // namespace

uint32_t GmChatKeyTab(uint32_t key) {
    for (const TabKey& entry : TAB_KEYS) {
        if (entry.key == key)
            return entry.tab;
    }
    return CHAT_TABS;
}

void GmChatOnLineKey(GmChat* chat, uint32_t code, const FrameMsgKey& key) {
    if (code == GM_CHAT_CHILD_MESSAGE)
        OnMessageKey(chat, key);
    else
        OnNameKey(chat, key);
}

void GmChatOnWindowKey(GmChat* chat, const FrameMsgKey& key) {
    uint32_t tab = GmChatKeyTab(key.key);
    if (tab < CHAT_TABS) {
        GmChatSelectTab(chat, tab);
        return;
    }
    if (key.key != KEY_CHAT_COMMAND)
        return;
    GmChatSetState(chat, GmChatOpenState(chat), chat->tab);
    GmChatSetMessageText(chat, L"/");
    FrameSetFocus(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE));
}

void GmChatRegisterKeys(uint32_t frameId) {
    for (const TabKey& entry : TAB_KEYS)
        FrameRegisterKey(frameId, entry.key, FRAME_KEY_SHIFT);
    FrameRegisterKey(frameId, KEY_CHAT_COMMAND, FRAME_KEY_ANY_MODIFIERS);
}
