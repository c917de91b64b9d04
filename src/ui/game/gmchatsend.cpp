// The chat window's lines and their sending (gmchatint.h): the line as the server takes it, the
// commands the window runs itself, the check against the territory's scripts and the limits.
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "base/services/token.h"
#include "client/agentview/avapi.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missionmaprule.h"
#include "client/pref/pref.h"
#include "engine/controls/ctledit.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gamechat.h"
#include "engine/text/text.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmchatint.h"
#include "ui/game/gmint.h"
#include "ui/uiapi.h"

namespace {

// The sent line: a designator, at most 120 more characters and the terminator.
const uint32_t LINE_CHARS = 122;
// The edit line's limits count the terminator: 121 leaves 120 characters and, with the designator
// in front, fills LINE_CHARS exactly. A whisper gives up one more for the comma after the name.
const uint32_t MESSAGE_LIMIT = LINE_CHARS - 1;
const uint32_t WHISPER_LIMIT = LINE_CHARS - 2;
// A command word as long as a whole line.
const uint32_t COMMAND_WORD_CHARS = 122;
const uint32_t URL_CHARS = 256;

const TextId TEXT_HINT_SCRIPT = 714;
const TextId TEXT_HINT_CHARACTER = 715;
const TextId TEXT_INSERT_TOO_LONG = 63457;

// The characters that open a line sent as typed.
const wchar_t LINE_OPENERS[] = L"!#$%/@\"";

struct ChannelDesignator {
    uint32_t channel;
    wchar_t designator;
    bool restricted;  // held to the territory's scripts
};
const ChannelDesignator CHANNEL_DESIGNATORS[] = {
    {0, L'%', false}, {3, L'!', true}, {9, L'@', false}, {11, L'#', true}, {12, L'$', true}, {14, L'"', false},
};
// Indexed by tab: tab 5, the whisper tab, sends on channel 14. A channel named here needs an entry
// in CHANNEL_DESIGNATORS, since GmChatCheckText relies on finding one.
const uint32_t TAB_CHANNELS[CHAT_TABS] = {3, 0, 9, 11, 12, 14};

const uint32_t LINE_COLORS[CHAT_TABS] = {0xFFFFFFFF, 0xFFFFC060, 0xFF00FF60, 0xFF80C0FF, 0xFFFFC0C4, 0xFFE0E0E0};
const uint32_t LINE_COLOR_PLAIN = 0xFFFFFFFF;

const ChannelDesignator* FindChannel(uint32_t channel) {
    for (const ChannelDesignator& entry : CHANNEL_DESIGNATORS) {
        if (entry.channel == channel)
            return &entry;
    }
    return nullptr;
}

bool OpensLine(wchar_t ch) {
    return ch && StrChr(LINE_OPENERS, ch);
}

bool IsBlank(wchar_t ch) {
    return (ch >= 9 && ch <= 13) || ch == ' ';
}

// --- Commands ---

enum GmCommand : int32_t { GM_COMMAND_EXAMINE = 1, GM_COMMAND_TOGGLE_EXAMINE = 2, GM_COMMAND_CHAT_DUMP = 4 };
// The dot belongs to the word, so the player types "/.examine".
const TokenTableEntry GM_COMMANDS[] = {
    {L".examine", GM_COMMAND_EXAMINE},
    {L".toggleexamine", GM_COMMAND_TOGGLE_EXAMINE},
    {L".chatDump", GM_COMMAND_CHAT_DUMP},
};

enum LocalCommand : int32_t { LOCAL_COMMAND_WIKI = 0, LOCAL_COMMAND_REPORT = 1, LOCAL_COMMAND_HELP = 2 };
const TokenTableEntry LOCAL_COMMANDS[] = {
    {L"wiki", LOCAL_COMMAND_WIKI},   {L"report", LOCAL_COMMAND_REPORT}, {L"help", LOCAL_COMMAND_HELP},
    {L"도움", LOCAL_COMMAND_HELP},   {L"도움줘", LOCAL_COMMAND_HELP},   {L"aide", LOCAL_COMMAND_HELP},
    {L"hilfe", LOCAL_COMMAND_HELP},  {L"aiuto", LOCAL_COMMAND_HELP},    {L"ayuda", LOCAL_COMMAND_HELP},
    {L"幫助", LOCAL_COMMAND_HELP},   {L"帮助", LOCAL_COMMAND_HELP},     {L"ヘルプ", LOCAL_COMMAND_HELP},
    {L"pomoc", LOCAL_COMMAND_HELP},
};

const CTokenTable* Table(const TokenTableEntry* entries, uint32_t count, CTokenTable* table, bool* ready) {
    if (!*ready) {
        TokenTableInit(table, count, entries);
        *ready = true;
    }
    return table;
}

const CTokenTable* GmTable() {
    static CTokenTable s_table;
    static bool s_ready;
    return Table(GM_COMMANDS, uint32_t(std::size(GM_COMMANDS)), &s_table, &s_ready);
}

const CTokenTable* LocalTable() {
    static CTokenTable s_table;
    static bool s_ready;
    return Table(LOCAL_COMMANDS, uint32_t(std::size(LOCAL_COMMANDS)), &s_table, &s_ready);
}

// The word of a slash command in `table`, with the argument after the blanks that follow it.
bool FindCommand(const CTokenTable* table, const wchar_t* message, int32_t* command, const wchar_t** argument) {
    if (message[0] != L'/')
        return false;
    // "/wiki  fire storm" gives the word "wiki" and the argument "fire storm". The argument points
    // into the message, so it lives no longer than that text, and it is an empty string when
    // nothing follows the word.
    const wchar_t* cursor = message + 1;
    wchar_t word[COMMAND_WORD_CHARS];
    if (!StrTokenize(&cursor, word, COMMAND_WORD_CHARS, L" "))
        return false;
    while (IsBlank(*cursor))
        ++cursor;
    *argument = cursor;
    return TokenTableFind(table, word, command);
}

// False means that the line was not used up, and GmChatSubmitLine then tries the local commands
// and after them the server. That is also the result for a player who is no game master, and for
// "/.examine" with an argument or without a manual target.
bool RunGmCommand(const wchar_t* message) {
    int32_t command = -1;
    const wchar_t* argument = nullptr;
    if (!MissionCliIsGameMaster() || !FindCommand(GmTable(), message, &command, &argument))
        return false;
    switch (command) {
    case GM_COMMAND_EXAMINE:
        if (!AvSelectGetManualTarget() || *argument)
            return false;
        FrameBroadcast(UI_MSG_CHAT_EXAMINE_TARGET, nullptr, 0);
        return true;
    case GM_COMMAND_TOGGLE_EXAMINE:
        FrameBroadcast(UI_MSG_CHAT_EXAMINE_TOGGLE, nullptr, 0);
        return true;
    case GM_COMMAND_CHAT_DUMP:
        ChatCliLogDump();
        return true;
    default:
        return false;
    }
}

bool RunLocalCommand(const GmChat* chat, const wchar_t* message, const wchar_t* name) {
    int32_t command = -1;
    const wchar_t* argument = nullptr;
    if (!FindCommand(LocalTable(), message, &command, &argument))
        return false;
    switch (command) {
    case LOCAL_COMMAND_WIKI: {
        char url[URL_CHARS];
        if (*argument)
            UrlEncodeSearch(argument, URL_CHARS, url);
        else
            UrlGet(URL_ID_WIKI, URL_CHARS, url);
        UiOpenUrl(url);
        return true;
    }
    case LOCAL_COMMAND_REPORT: {
        // A report needs the name of a whisper partner and takes no argument; otherwise the line
        // goes on to the server like an unknown command.
        if (*argument || chat->tab != GM_CHAT_TAB_WHISPER || !name[0])
            return false;
        GmChatReport report = {0, name};
        FrameBroadcast(UI_MSG_CHAT_REPORT, &report, 0);
        return true;
    }
    case LOCAL_COMMAND_HELP:
        FrameBroadcast(UI_MSG_CHAT_HELP, nullptr, 0);
        return true;
    default:
        return false;
    }
}

// When both bits are set the character hint wins, and the script hint can show once the other
// failure is gone.
uint32_t HintFor(uint32_t failures) {
    if (failures & GAME_CHAT_FAIL_CONTROL)
        return TEXT_HINT_CHARACTER;
    if (failures & GAME_CHAT_FAIL_SCRIPT)
        return TEXT_HINT_SCRIPT;
    return TEXTSTRS;
}

}  // namespace

// The array's count includes the terminator, so an empty line gives count 1 and element 0 can be
// read. Callers rely on this when they take Count() - 1 as the length.
void GmChatGetLineText(uint32_t line, TArray<wchar_t>* text) {
    uint32_t length = CtlEditGetTextLength(line);
    text->SetCount(length + 1);
    CtlEditGetText(line, text->Ptr(), length + 1);
}

void GmChatSetMessageText(GmChat* chat, const wchar_t* text) {
    CtlEditSetText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), text);
    GmChatCheckText(chat, chat->tab);
}

void GmChatSetNameText(GmChat* chat, const wchar_t* text) {
    CtlEditSetText(GmChatChild(chat, GM_CHAT_CHILD_NAME), text);
    GmChatUpdateLimit(chat);
}

uint32_t GmChatMessageLimit(const GmChat* chat, uint32_t tab) {
    if (tab != GM_CHAT_TAB_WHISPER)
        return MESSAGE_LIMIT;
    // With the name "Ann Lee" the limit is 120 - 7 = 113, which is 112 characters: designator 1,
    // name 7, comma 1, message 112 and terminator 1 make 122.
    return WHISPER_LIMIT - CtlEditGetTextLength(GmChatChild(chat, GM_CHAT_CHILD_NAME));
}

uint32_t GmChatTabChannel(uint32_t tab) {
    return tab < CHAT_TABS ? TAB_CHANNELS[tab] : COMM_TYPES;
}

// Gives the line for the server and the two parts it is made from. On the whisper tab "hi" to Ann
// becomes a double quote followed by Ann,hi. A message that opens with one of LINE_OPENERS is
// taken whole, so "#hi" goes out as typed whatever the tab is.
void GmChatBuildLine(const GmChat* chat, uint32_t tab, TArray<wchar_t>* full, TArray<wchar_t>* message,
                     TArray<wchar_t>* name) {
    GmChatGetLineText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), message);
    name->Set(L"", 1);
    if (tab == GM_CHAT_TAB_WHISPER)
        GmChatGetLineText(GmChatChild(chat, GM_CHAT_CHILD_NAME), name);
    full->SetCount(0);
    if (OpensLine((*message)[0])) {
        full->AddRange(message->Ptr(), message->Count());
        return;
    }
    uint32_t channel = GmChatTabChannel(tab);
    ASSERT_MSG(channel != COMM_TYPES, "COMM_TYPES != commType");
    const ChannelDesignator* entry = FindChannel(channel);
    ASSERT_MSG(entry, "commDesignator");
    if (!entry)
        return;
    full->Add(entry->designator);
    if (tab == GM_CHAT_TAB_WHISPER) {
        // The name goes in without its terminator, as more text follows; the message brings the
        // one that ends the line.
        full->AddRange(name->Ptr(), name->Count() - 1);
        full->Add(L',');
    }
    full->AddRange(message->Ptr(), message->Count());
}

void GmChatSubmitLine(GmChat* chat) {
    TArray<wchar_t> full;
    TArray<wchar_t> message;
    TArray<wchar_t> name;
    GmChatBuildLine(chat, chat->tab, &full, &message, &name);
    // Skips the designator and blanks, so a lone "#" is not sent. An empty whisper still has its
    // name and comma here, which is why the message is tested as well.
    const wchar_t* rest = full.Count() > 1 ? full.Ptr() + 1 : L"";
    while (IsBlank(*rest))
        ++rest;
    if (!message[0] || !*rest)
        return;
    // The history takes the line as typed, without an added designator and before it is tried as a
    // command, so commands are kept too.
    ChatCliHistoryAdd(message.Ptr());
    if (!RunGmCommand(message.Ptr()) && !RunLocalCommand(chat, message.Ptr(), name.Ptr())) {
        // A target goes along with a slash line when the player has a manual target; in other
        // cases 0 is sent.
        uint32_t target = message[0] == L'/' && AvSelectGetManualTarget() ? AvSelectGetTarget() : 0;
        // The tab is saved as a preference with the first line that goes to the server; commands
        // run here do not count.
        if (!chat->firstLineSent) {
            PrefSetValue(GM_CHAT_PREF_VALUE_TAB, chat->tab);
            chat->firstLineSent = 1;
        }
        CommCliSend(full.Ptr(), target);
    }
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST && PrefGetFlag(GM_CHAT_PREF_FLAG_HINT)) {
        PrefSetFlag(GM_CHAT_PREF_FLAG_HINT, 0);
        CtlEditSetHint(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), nullptr);
    }
}

void GmChatCheckText(GmChat* chat, uint32_t tab) {
    if (tab >= CHAT_TABS)
        return;
    TArray<wchar_t> full;
    TArray<wchar_t> message;
    TArray<wchar_t> name;
    GmChatBuildLine(chat, tab, &full, &message, &name);
    const ChannelDesignator* channel = FindChannel(GmChatTabChannel(tab));
    // This is 1 on channels that are not restricted, such as 9, and for observers; elsewhere the
    // mission decides whether the territory's scripts apply.
    uint32_t unrestricted = !channel->restricted || MissionCliIsObserver() ? 1 : MissionCliChatUnrestricted();
    wchar_t copy[LINE_CHARS];
    uint32_t failures = 0;
    GameChatTextValidate(copy, message.Ptr(), LINE_CHARS, uint32_t(GcGetTerritory()), unrestricted, &failures);

    uint32_t length = message.Count() - 1;
    TArray<uint32_t> marks;
    marks.SetCount(length);
    bool ended = false;
    bool marked = false;
    for (uint32_t i = 0; i < length; ++i) {
        // Where the validated copy ends early, the rest of the message is marked: "abc" with the
        // copy "a" gives 0, 1, 1. Once ended is set the copy is not read again, as nothing valid
        // follows its terminator.
        ended = ended || !copy[i];
        marks[i] = ended || copy[i] != message[i] ? 1 : 0;
        marked = marked || marks[i];
    }
    uint32_t line = GmChatChild(chat, GM_CHAT_CHILD_MESSAGE);
    CtlEditSetMarks(line, marked ? length : 0, marked ? marks.Ptr() : nullptr);
    if (failures == chat->checkFailures)
        return;
    chat->checkFailures = failures;
    FrameSendMessage(line, GM_CHAT_LINE_MSG_SET_HINT, reinterpret_cast<void*>(uintptr_t(HintFor(failures))), nullptr);
}

void GmChatUpdateLimit(GmChat* chat) {
    CtlEditSetMaxCharCount(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), GmChatMessageLimit(chat, chat->tab));
    GmChatCheckText(chat, chat->tab);
}

void GmChatInsertText(GmChat* chat, const wchar_t* text) {
    if (!text)
        return;
    if (chat->state == GM_CHAT_CLOSED)
        GmChatSetState(chat, GM_CHAT_FULL, chat->tab);
    TArray<wchar_t> joined;
    GmChatGetLineText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), &joined);
    // What fits is what the line keeps once limited again: the whole of it, the last character too.
    uint64_t length = uint64_t(joined.Count() - 1) + StrLen(text);
    // The limit counts the terminator, so 120 characters fit on a tab other than whisper: 119 in
    // the line and one more are joined, 119 and two more are refused whole. The 64-bit sum cannot
    // wrap.
    if (length > GmChatMessageLimit(chat, chat->tab) - 1) {
        CommCliPrint(GM_CHAT_CHANNEL_ERRORS, TextEncode(TEXT_INSERT_TOO_LONG));
        return;
    }
    joined.Pop();
    joined.AddRange(text, uint32_t(StrLen(text)) + 1);
    CtlEditSetText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), joined.Ptr());
    GmChatUpdateLimit(chat);
}

uint32_t GmChatLineColor(const GmChat* chat) {
    TArray<wchar_t> text;
    GmChatGetLineText(GmChatChild(chat, GM_CHAT_CHILD_MESSAGE), &text);
    // A slash line may be a command and not speech on the tab's channel, so it does not get the
    // tab's colour; nor does a line that failed the check.
    if (chat->checkFailures || text[0] == L'/')
        return LINE_COLOR_PLAIN;
    ASSERT_MSG(chat->tab < CHAT_TABS, "No valid case for switch variable 'm_tab'");
    return chat->tab < CHAT_TABS ? LINE_COLORS[chat->tab] : LINE_COLOR_PLAIN;
}
