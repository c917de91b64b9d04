// The chat lines of uichatline.h.
#include "ui/uichatline.h"

#include "client/char/cli/chcliapi.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"
#include "ui/uiint.h"

namespace {

const uint32_t UI_TEXT_CHAT_LINE = 1643;  // {10 = who, 11 = what}, or {7 = who, 11 = what}
const uint32_t UI_TEXT_CHAT_LINE_OBSERVER = 1644;
const uint32_t UI_TEXT_CHAT_LINE_ALLIANCE = 36304;
const uint32_t UI_TEXT_SENDER_WITH_TAG = 2067;  // {7 = sender, 8 = tag}
const uint32_t UI_CHANNEL_ALLIANCE = 1;
const uint32_t UI_CHANNEL_OBSERVED_TEAM = 11;

// Null counts as not coded, so the cases below can pass a payload's text without a check of their
// own.
bool IsCoded(const wchar_t* text) {
    return text && TextValidateCoded(text);
}

// A name that came as coded text is nested as it is; anything else becomes a literal, so that no
// server's text can break the line it goes into.
const wchar_t* NameText(const wchar_t* name) {
    // An empty name takes the literal path too, and a null one is treated as empty, so a player
    // without a name still gets a line.
    if (name && *name && TextValidateCoded(name))
        return name;
    return IUiLiteralText(name ? name : L"");
}

std::wstring Plain(const wchar_t* text) {
    return IUiLiteralPart(text ? text : L"");
}

// Both `who` and `text` are nested as segments and must be coded already; a raw name has to go
// through NameText first.
const wchar_t* Line(const wchar_t* who, const wchar_t* text, uint32_t textId = UI_TEXT_CHAT_LINE) {
    return TextEncodeArgs(textId, TEXT_PARAM_SEG1, who, TEXT_PARAM_SEG2, text, TEXT_PARAM_END);
}

// With a tag, sender and tag are first joined into a text of their own, which is nested as `who`.
// Without one the sender goes straight into the line's string parameter, the template's other
// place for a name. The Plain() temporaries live until the encoding call returns, which is as long
// as their c_str() is needed.
const wchar_t* ServerText(const CharCliChatServerTextLine& line) {
    if (line.tag && *line.tag) {
        const wchar_t* who = TextEncodeArgs(UI_TEXT_SENDER_WITH_TAG, TEXT_PARAM_STR1, Plain(line.sender).c_str(),
                                            TEXT_PARAM_STR2, Plain(line.tag).c_str(), TEXT_PARAM_END);
        return Line(who, line.text);
    }
    return TextEncodeArgs(UI_TEXT_CHAT_LINE, TEXT_PARAM_STR1, Plain(line.sender).c_str(), TEXT_PARAM_SEG2, line.text,
                          TEXT_PARAM_END);
}

// The observer template depends on the client's state when the line is composed, the alliance
// template on the caller's flag; a channel number alone selects neither.
uint32_t PlayerTemplate(uint32_t channel, uint32_t flags) {
    if (channel == UI_CHANNEL_OBSERVED_TEAM && MissionCliIsObserver())
        return UI_TEXT_CHAT_LINE_OBSERVER;
    if (channel == UI_CHANNEL_ALLIANCE && (flags & UI_CHAT_LINE_ALLIANCE))
        return UI_TEXT_CHAT_LINE_ALLIANCE;
    return UI_TEXT_CHAT_LINE;
}

}  // namespace

// `line` counts only when the answer is true: a printed message fills it before its text is
// checked, while the other cases leave it untouched on failure.
bool UiChatLineCompose(uint32_t msgId, const void* data, uint32_t flags, UiChatLine* line) {
    switch (msgId) {
    case UI_MSG_CHAT_PRINT: {
        // The printed text is passed on by pointer, not encoded anew, so it lives only as long as
        // the payload's text does.
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        *line = {print.commType, print.text};
        return IsCoded(print.text);
    }
    case UI_MSG_CHAT_SERVER_MESSAGE: {
        const CharCliChatServerMessageLine& message = *static_cast<const CharCliChatServerMessageLine*>(data);
        if (!IsCoded(message.text))
            return false;
        *line = {message.channel, Line(NameText(message.name), message.text)};
        return true;
    }
    case UI_MSG_CHAT_SERVER_TEXT: {
        const CharCliChatServerTextLine& text = *static_cast<const CharCliChatServerTextLine*>(data);
        if (!IsCoded(text.text))
            return false;
        *line = {text.channel, ServerText(text)};
        return true;
    }
    case UI_MSG_CHAT_PLAYER_TEXT: {
        const CharCliChatPlayerLine& player = *static_cast<const CharCliChatPlayerLine*>(data);
        // The check comes before the composing because the text is nested as a segment, where
        // invalid coding would spoil the whole line.
        if (!IsCoded(player.text))
            return false;
        *line = {player.channel, Line(NameText(CharCliPlayerGetName(player.playerId)), player.text,
                                      PlayerTemplate(player.channel, flags))};
        return true;
    }
    default:
        return false;
    }
}
