// Server texts (chcliapi.h): coded texts the server sends in fragments, then publishes as chat
// lines, server messages, named senders' texts, players' texts and agents' speech, and hints;
// with the receive entries of messages 92 to 96, 121, 127 and 128 (chcliint.h).
#include <algorithm>

#include "base/rtl/log.h"
#include "client/char/chardata.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/friend/friendcli.h"
#include "client/gadget/gadgetcli.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"
#include "engine/text/text.h"

namespace {

// The texts that end a chat line from a male, respectively female, player.
const uint32_t TEXT_CHAT_SUFFIX_MALE = 11;
const uint32_t TEXT_CHAT_SUFFIX_FEMALE = 10;

// The chat channel types.
const uint32_t COMM_TYPES = 15;

struct ChatPrintMessage {
    uint32_t channel;
    const wchar_t* text;
};

struct AgentSpeechMessage {
    uint32_t one;
    uint32_t agent;
    const wchar_t* text;
};

struct HintMessage {
    uint32_t hintId;
    const wchar_t* text;
    uint32_t d;
    uint32_t durationMs;
    uint32_t e;
};

// The accumulated text, "" when empty.
const wchar_t* Text(const TArray<wchar_t>& accum) {
    return accum.Count() ? accum.Ptr() : L"";
}

void Append(TArray<wchar_t>* accum, const wchar_t* fragment, const char* name) {
    uint32_t length = uint32_t(wcslen(fragment));
    uint32_t at = accum->Count() ? accum->Count() - 1 : 0;
    if (at + length + 1 > CHAR_ACCUM_TEXT_MAX) {
        LogMsg(2, "%s: text past %u characters dropped", name, CHAR_ACCUM_TEXT_MAX);
        return;
    }
    accum->SetCount(at + length + 1);
    std::copy(fragment, fragment + length + 1, accum->Ptr() + at);
}

// Whether the accumulated text may be shown: empty, or a coded text that validates. An invalid one
// is logged and cleared.
bool TakeText(TArray<wchar_t>* accum) {
    if (!accum->Count() || TextValidateCoded(accum->Ptr()))
        return true;
    LogMsg(2, "Invalid coded string received from server");
    accum->SetCount(0);
    return false;
}

// Whether the player `playerId` (0 for the server) is on the ignore list.
bool IsIgnoredPlayer(CharCliContext* context, uint32_t playerId) {
    if (!playerId)
        return false;
    const CharCliPlayer* player = context->playerTable.Find(playerId);
    const wchar_t* name = player ? player->plainName.Get() : nullptr;
    return name && FriendCliIsIgnored(name);
}

// The accumulated text with its player ids as names: the chat line of a player's message.
const wchar_t* PlayerText(CharCliContext* context) {
    if (!context->accumText.Count())
        return L"";
    return TextResolveParams(context->accumText.Ptr(), TEXT_PARAM_ID1, TEXT_PARAM_ID3, CharCliPlayerGetName);
}

}  // namespace

void CharCliTextAppend(const wchar_t* fragment) {
    Append(&ICharCliGetContext()->accumText, fragment, "CharCliTextAppend");
}

void CharCliTextAppendSpeech(const wchar_t* fragment) {
    Append(&ICharCliGetContext()->accumText2, fragment, "CharCliTextAppendSpeech");
}

void CharCliChatPrint(uint32_t playerId, uint32_t channel) {
    CharCliContext* context = ICharCliGetContext();
    if (!TakeText(&context->accumText))
        return;
    if (IsIgnoredPlayer(context, playerId)) {
        context->accumText.SetCount(0);
        return;
    }
    const wchar_t* text = PlayerText(context);
    // A player's line ends in the form that agrees with the player's sex.
    uint32_t speaker = playerId ? playerId : MissionCliGetPlayerId();
    if (const CharCliPlayer* player = speaker ? context->playerTable.Find(speaker) : nullptr) {
        bool male = !CharDataAppearanceUnpack(CHAR_APPEARANCE_SEX, player->classInfo.word[3]);
        text = TextConcat(text, male ? TEXT_CHAT_SUFFIX_MALE : TEXT_CHAT_SUFFIX_FEMALE);
    }
    ChatPrintMessage message = {channel, text};
    FrameBroadcast(UI_MSG_CHAT_PRINT, &message, 0);
    context->accumText.SetCount(0);
}

void CharCliServerMessageText(uint32_t agent, uint32_t value, const wchar_t* name) {
    CharCliContext* context = ICharCliGetContext();
    if (!TakeText(&context->accumText))
        return;
    CharCliChatServerMessageLine message = {value, Text(context->accumText), name, agent, 0};
    FrameBroadcast(UI_MSG_CHAT_SERVER_MESSAGE, &message, 0);
    context->accumText.SetCount(0);
}

void CharCliChatServerText(uint32_t value, const wchar_t* sender, const wchar_t* tag) {
    CharCliContext* context = ICharCliGetContext();
    // A named sender's text is its message: without one there is nothing to show.
    if (!context->accumText.Count()) {
        LogMsg(2, "CharCliChatServerText: no text from sender");
        return;
    }
    if (!TakeText(&context->accumText))
        return;
    if (!FriendCliIsIgnored(sender)) {
        CharCliChatServerTextLine message = {value, Text(context->accumText), sender, tag};
        FrameBroadcast(UI_MSG_CHAT_SERVER_TEXT, &message, 0);
    }
    context->accumText.SetCount(0);
}

void CharCliChatPlayerText(uint32_t playerId, uint32_t channel) {
    CharCliContext* context = ICharCliGetContext();
    if (!TakeText(&context->accumText))
        return;
    if (!IsIgnoredPlayer(context, playerId)) {
        CharCliChatPlayerLine message = {channel, PlayerText(context), playerId};
        FrameBroadcast(UI_MSG_CHAT_PLAYER_TEXT, &message, 0);
    }
    context->accumText.SetCount(0);
}

void CharCliAgentSpeech(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    if (!TakeText(&context->accumText2))
        return;
    if (context->playerControlledChar)
        CharCliCharFaceAgent(context->playerControlledChar, agent);
    AgentSpeechMessage message = {1, agent, context->accumText2.Count() ? context->accumText2.Ptr() : nullptr};
    FrameBroadcast(UI_MSG_AGENT_SPEECH, &message, 0);
    context->accumText2.SetCount(0);
}

void CharCliHint(uint32_t hintId, const wchar_t* text, uint32_t seconds, uint32_t d, uint32_t e) {
    ASSERT_MSG(!(hintId & HINT_ID_BIT_CLIENT), "!(hintId & UiMsgHint::HINT_ID_BIT_CLIENT)");
    // Half a second more than the server asks for, saturated rather than wrapped.
    uint64_t duration = uint64_t(seconds) * 1000 + 500;
    HintMessage message = {hintId, text, d, uint32_t(std::min<uint64_t>(duration, UINT32_MAX)), e};
    FrameBroadcast(UI_MSG_HINT, &message, 0);
}

// --- Receive entries ---

namespace {

struct FragmentRecord {
    uint32_t id;
    wchar_t text[122];
};

struct PlayerChannelRecord {
    uint32_t id;
    uint32_t playerId;
    uint32_t channel;
};

struct AgentRecord {
    uint32_t id;
    uint32_t agent;
};

struct ServerMessageRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t value;
    wchar_t name[8];
};

struct SenderRecord {
    uint32_t id;
    uint32_t value;
    wchar_t sender[32];
    wchar_t tag[6];
};

struct HintRecord {
    uint32_t id;
    uint32_t hintId;
    wchar_t text[8];
    uint32_t seconds;
    uint32_t d;
    uint32_t e;
};

// A warning and true for a channel past the chat's types.
bool BadChannel(uint32_t id, uint32_t channel) {
    return channel >= COMM_TYPES && MsgWarnIgnored(id, "channel", channel);
}

// The same, or for a player id with class bits.
bool BadPlayerChannel(const PlayerChannelRecord* msg) {
    if (msg->playerId >= CHAR_PLAYER_ID_LIMIT)
        return MsgWarnIgnored(msg->id, "player id", msg->playerId);
    return BadChannel(msg->id, msg->channel);
}

}  // namespace

int ICharCliOnTextFragment(const void* record, void*) {
    const FragmentRecord* msg = static_cast<const FragmentRecord*>(record);
    if (msg->id == 92)
        CharCliTextAppend(msg->text);
    else
        CharCliTextAppendSpeech(msg->text);
    return 1;
}

int ICharCliOnChatText(const void* record, void*) {
    const PlayerChannelRecord* msg = static_cast<const PlayerChannelRecord*>(record);
    // A refused line must not stay to be joined to the next one.
    if (BadPlayerChannel(msg)) {
        ICharCliGetContext()->accumText.SetCount(0);
        return 1;
    }
    if (msg->id == 93)
        CharCliChatPrint(msg->playerId, msg->channel);
    else
        CharCliChatPlayerText(msg->playerId, msg->channel);
    return 1;
}

int ICharCliOnServerMessageText(const void* record, void*) {
    const ServerMessageRecord* msg = static_cast<const ServerMessageRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent) || BadChannel(msg->id, msg->value)) {
        ICharCliGetContext()->accumText.SetCount(0);
        return 1;
    }
    CharCliServerMessageText(msg->agent, msg->value, msg->name);
    return 1;
}

int ICharCliOnChatServerText(const void* record, void*) {
    const SenderRecord* msg = static_cast<const SenderRecord*>(record);
    if (BadChannel(msg->id, msg->value)) {
        ICharCliGetContext()->accumText.SetCount(0);
        return 1;
    }
    CharCliChatServerText(msg->value, msg->sender, msg->tag);
    return 1;
}

int ICharCliOnAgentSpeech(const void* record, void*) {
    const AgentRecord* msg = static_cast<const AgentRecord*>(record);
    if (ICharCliBadAgent(msg->id, msg->agent)) {
        ICharCliGetContext()->accumText2.SetCount(0);
        return 1;
    }
    CharCliAgentSpeech(msg->agent);
    return 1;
}

// Message 121: ids with the client's bit are the client's own.
int ICharCliOnHint(const void* record, void*) {
    const HintRecord* msg = static_cast<const HintRecord*>(record);
    if (msg->hintId & HINT_ID_BIT_CLIENT)
        return MsgWarnIgnored(msg->id, "hint id", msg->hintId);
    CharCliHint(msg->hintId, msg->text, msg->seconds, msg->d, msg->e);
    return 1;
}
