// The chat log's lines and state at the root frame (uiroot.h): the chat messages written to the
// log, the log enabled in the world and queued outside it, and the name completions refreshed.
#include "char/cli/chcliapi.h"
#include "chat/chatcli.h"
#include "comm/commcli.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "mission/missioncli.h"
#include "mission/missioninterim.h"
#include "ui/uigame.h"
#include "ui/uiint.h"
#include "ui/uiroot.h"

namespace {

// The chat messages: a printed line, a server message with a name, a server text with its sender
// and a tag, a player's line.
const uint32_t UI_CHAT_MESSAGES[] = {UI_MSG_CHAT_PRINT, UI_MSG_CHAT_SERVER_MESSAGE, UI_MSG_CHAT_SERVER_TEXT,
                                     UI_MSG_CHAT_PLAYER_TEXT};

// Messages after which the names a chat line may complete have changed.
const uint32_t UI_NAME_MESSAGES[] = {0x100000C9, 0x100000CA, 0x100000D6, 0x100000D7,
                                     0x100000D8, 0x10000112, 0x10000121, 0x10000126};

// The world shows: from then on the log is written.
const uint32_t UI_WORLD_MESSAGES[] = {UI_MSG_CONTROLLED_CHAR_CHANGED, UI_MSG_AGENT_INIT_REPORTING};

const uint32_t UI_TEXT_CHAT_LINE = 1643;  // {10 = who, 11 = what}, or {7 = who, 11 = what}
const uint32_t UI_TEXT_CHAT_LINE_OBSERVER = 1644;
const uint32_t UI_TEXT_SENDER_WITH_TAG = 2067;  // {7 = sender, 8 = tag}
const uint32_t UI_CHANNEL_OBSERVED_TEAM = 11;

// A name that came as coded text is nested as it is; anything else becomes a literal, so that no
// server's text can break the line it goes into.
const wchar_t* NameText(const wchar_t* name) {
    if (name && *name && TextValidateCoded(name))
        return name;
    return IUiLiteralText(name ? name : L"");
}

std::wstring Plain(const wchar_t* text) {
    return IUiLiteralPart(text ? text : L"");
}

void AddLine(uint32_t channel, const wchar_t* who, const wchar_t* text, uint32_t textId = UI_TEXT_CHAT_LINE) {
    if (!text || !TextValidateCoded(text))
        return;
    ChatCliLogAddLine(TextEncodeArgs(textId, TEXT_PARAM_SEG1, who, TEXT_PARAM_SEG2, text, TEXT_PARAM_END), channel);
}

void SubscribeAll(uint32_t rootId, const uint32_t* messages, size_t count) {
    for (size_t i = 0; i < count; ++i)
        FrameSubscribe(rootId, messages[i]);
}

}  // namespace

void UiRootSubscribeChat(uint32_t rootId) {
    SubscribeAll(rootId, UI_WORLD_MESSAGES, std::size(UI_WORLD_MESSAGES));
    SubscribeAll(rootId, UI_NAME_MESSAGES, std::size(UI_NAME_MESSAGES));
}

bool UiRootOnChatMessage(uint32_t rootId, uint32_t msgId, const void* data) {
    switch (msgId) {
    case UI_MSG_CONTROLLED_CHAR_CHANGED:
    case UI_MSG_AGENT_INIT_REPORTING:
        for (uint32_t message : UI_WORLD_MESSAGES)
            FrameUnsubscribe(rootId, message);
        ChatCliReleaseWhispers();
        return true;
    case UI_MSG_LOGOUT:
        ChatCliHoldWhispers();
        MissionCliSendJoinCancel();
        SubscribeAll(rootId, UI_WORLD_MESSAGES, std::size(UI_WORLD_MESSAGES));
        return true;
    case UI_MSG_IN_WORLD_CHANGED: {
        const UiMsgInWorld& change = *static_cast<const UiMsgInWorld*>(data);
        CommCliFreeSentLines();
        FrameKillTimer(rootId, UI_ROOT_TIMER_REMINDER);
        if (!change.inWorld && !change.word)
            return true;
        ChatCliStartup();
        SubscribeAll(rootId, UI_CHAT_MESSAGES, std::size(UI_CHAT_MESSAGES));
        FrameSetTimer(rootId, UI_ROOT_TIMER_REMINDER, UI_ROOT_REMINDER_SECONDS);
        return true;
    }
    case UI_MSG_CHAT_PRINT: {
        const CommChatPrint& line = *static_cast<const CommChatPrint*>(data);
        if (line.text && TextValidateCoded(line.text))
            ChatCliLogAddLine(line.text, line.commType);
        return true;
    }
    case UI_MSG_CHAT_SERVER_MESSAGE: {
        const CharCliChatServerMessageLine& line = *static_cast<const CharCliChatServerMessageLine*>(data);
        AddLine(line.channel, NameText(line.name), line.text);
        return true;
    }
    case UI_MSG_CHAT_SERVER_TEXT: {
        const CharCliChatServerTextLine& line = *static_cast<const CharCliChatServerTextLine*>(data);
        if (!line.text || !TextValidateCoded(line.text))
            return true;
        if (line.tag && *line.tag) {
            const wchar_t* who = TextEncodeArgs(UI_TEXT_SENDER_WITH_TAG, TEXT_PARAM_STR1, Plain(line.sender).c_str(),
                                                TEXT_PARAM_STR2, Plain(line.tag).c_str(), TEXT_PARAM_END);
            AddLine(line.channel, who, line.text);
        } else {
            ChatCliLogAddLine(TextEncodeArgs(UI_TEXT_CHAT_LINE, TEXT_PARAM_STR1, Plain(line.sender).c_str(),
                                          TEXT_PARAM_SEG2, line.text, TEXT_PARAM_END),
                           line.channel);
        }
        return true;
    }
    case UI_MSG_CHAT_PLAYER_TEXT: {
        const CharCliChatPlayerLine& line = *static_cast<const CharCliChatPlayerLine*>(data);
        bool observer = line.channel == UI_CHANNEL_OBSERVED_TEAM && MissionCliIsObserver();
        AddLine(line.channel, NameText(CharCliPlayerGetName(line.playerId)), line.text,
                observer ? UI_TEXT_CHAT_LINE_OBSERVER : UI_TEXT_CHAT_LINE);
        return true;
    }
    default:
        break;
    }
    for (uint32_t message : UI_NAME_MESSAGES) {
        if (msgId == message) {
            ChatCliRebuildNames();
            return true;
        }
    }
    return false;
}
