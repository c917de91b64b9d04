// The chat log of the last 512 lines, the channel types the player hides, the chat dump files and
// the plain names of decorated ones (chatcli.h, chatint.h).
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "base/os/win32/install/install.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "client/chat/chatint.h"
#include "client/comm/commcli.h"
#include "client/pref/pref.h"
#include "engine/text/text.h"

namespace {

// The friend channel's lines are not kept.
const uint32_t CHAT_TYPE_FRIEND = 7;
// The string files' line separator, written twice after each line of a dump.
const TextId TEXT_LINE_SEPARATOR = 2;
const TextId TEXT_DUMP_WRITTEN = 37650;
const TextId TEXT_DUMP_FULL = 37651;
const uint32_t DUMP_NUMBERS = 1000;  // kv001.txt to kv999.txt
const uint32_t DUMP_BUFFER_CHARS = 1000;

// Owned here: ChatCliStartup creates it and ChatCliShutdown deletes it.
ChatLog* s_log = nullptr;
// Empty means the installed user-data folder is used.
wchar_t s_testFolder[MAX_PATH] = {};

// The preference flag that hides each channel type; PREF_FLAGS for none.
const uint32_t TYPE_PREFS[COMM_TYPES] = {4,          9, PREF_FLAGS, 8, PREF_FLAGS, PREF_FLAGS, 6,         PREF_FLAGS,
                                         PREF_FLAGS, 7, PREF_FLAGS, 9, 10,         PREF_FLAGS, PREF_FLAGS};

// Tab, line feed, vertical tab, form feed, carriage return and the blank.
bool IsSpace(wchar_t c) {
    return (c >= 9 && c <= 13) || c == ' ';
}

void LogPrint(TextId id, const wchar_t* path) {
    CommCliPrint(CHAT_TYPE_NOTICE, TextEncodeArgs(id, TEXT_PARAM_STR1, path, TEXT_PARAM_END));
}

// The number of the next dump in `folder`: one past the highest taken, else the lowest free;
// 0 when every number is taken.
uint32_t NextDumpNumber(const wchar_t* folder) {
    wchar_t pattern[MAX_PATH];
    PathAddFilename(pattern, folder, L"kv???.txt", MAX_PATH);
    TArray<PathFindRecord> found;
    PathFindFiles(&found, pattern, PATH_FIND_FILE);
    // Number 0 is marked as used from the start, because 0 is the answer for a full folder.
    bool used[DUMP_NUMBERS] = {true};
    uint32_t highest = 0;
    for (const PathFindRecord& record : found) {
        const wchar_t* name = std::wcsrchr(record.path, L'\\');
        name = name ? name + 1 : record.path;
        const wchar_t* dot = std::wcsrchr(name, L'.');
        // The number is read from the three characters before the last dot, so there must be that
        // many.
        if (!dot || dot - name < 3)
            continue;
        const wchar_t* end = nullptr;
        uint32_t number = StrToUnsigned(dot - 3, &end);
        // Parsing has to stop exactly at the dot: "kv123.txt" gives 123, while "kvabc.txt" is
        // passed over.
        if (end != dot || number >= DUMP_NUMBERS)
            continue;
        used[number] = true;
        if (number > highest)
            highest = number;
    }
    // With 41 as the highest number the next is 42, even if 5 is free. Gaps are filled only once
    // 999 is taken.
    if (highest + 1 < DUMP_NUMBERS)
        return highest + 1;
    for (uint32_t number = 1; number < DUMP_NUMBERS; ++number) {
        if (!used[number])
            return number;
    }
    return 0;
}

// Receives the decoded text of ChatCliLogDump and writes it to the next numbered file. A full
// folder or a finished file is reported in the chat; a folder or file that cannot be created ends
// it silently.
void OnDumpDecoded(void*, const wchar_t* text) {
    ASSERT_MSG(text, "string");
    wchar_t folder[MAX_PATH];
    IChatUserPath(L"ChatDumps", folder, MAX_PATH);
    if (PathCreateDirectory(folder, PATH_DIR_ALL) != PATH_CREATE_OK)
        return;
    uint32_t number = NextDumpNumber(folder);
    if (!number) {
        LogPrint(TEXT_DUMP_FULL, folder);
        return;
    }
    wchar_t name[16];
    std::swprintf(name, 16, L"kv%03u.txt", number);
    wchar_t path[MAX_PATH];
    PathAddFilename(path, folder, name, MAX_PATH);
    TArray<wchar_t> units(DUMP_BUFFER_CHARS);
    for (const wchar_t* c = text; *c; ++c) {
        // Line feeds become carriage return and line feed, the Windows line end.
        if (*c == L'\n')
            units.Add(L'\r');
        units.Add(*c);
    }
    units.Add(0);
    HFile file = FileOpen(path, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return;
    bool written = FileWrite(file, units.Ptr(), uint32_t(units.Bytes()));
    HandleClose(file);
    if (written)
        LogPrint(TEXT_DUMP_WRITTEN, path);
}

}  // namespace

ChatLog::ChatLog() : whisperers(PriqLinkOffset(&ChatWhisperer::hashLink)) {
    whispererTimes.SetLinkOffset(PriqLinkOffset(&ChatWhisperer::timeLink));
    EventRegisterHandler(EVENT_APP, IChatOnLoginEvent, 0);
}

ChatLog::~ChatLog() {
    // Whispers still held are freed here without being delivered.
    for (ChatWhisper* whisper : held)
        IChatFreeWhisper(whisper);
    EventUnregisterHandler(EVENT_APP, IChatOnLoginEvent);
    for (ChatLine* line : lines)
        MemDeleteObject(line);
    // Each deletion unlinks the entry from the list, which is what ends the loop.
    while (ChatWhisperer* whisperer = whispererTimes.Head())
        MemDeleteObject(whisperer);
}

ChatLog* IChatGetLog() {
    return s_log;
}

void IChatUserPath(const wchar_t* name, wchar_t* out, size_t chars) {
    wchar_t folder[MAX_PATH];
    if (s_testFolder[0])
        StrCopy(folder, s_testFolder, MAX_PATH);
    else
        InstallGetUserDataPath(folder, MAX_PATH);
    PathAddFilename(out, folder, name, chars);
}

void ChatCliTestSetUserFolder(const wchar_t* folder) {
    StrCopy(s_testFolder, folder ? folder : L"", MAX_PATH);
    // The loaded word lists came from the previous folder and must not outlive the switch.
    IChatFilterForgetUserFile();
}

void ChatCliStartup() {
    // A second start keeps the existing log and its lines, but the edit state is reset either way.
    if (!s_log)
        s_log = MemNewObject<ChatLog>(__FILE__, __LINE__);
    IChatEditReset(true);
}

void ChatCliShutdown() {
    MemDeleteObject(s_log);
    // Cleared so that later calls see that there is no log: adding a line then returns 0 and the
    // enumeration returns null.
    s_log = nullptr;
    IChatEditReset(false);
}

// Returns 0 only when there is no log. A line that is ignored for its type still returns 1.
uint32_t ChatCliLogAddLine(const wchar_t* codedText, uint32_t commType) {
    if (!s_log)
        return 0;
    ASSERT_MSG(codedText, "text");
    // The channel type of a server's chat line comes with the line.
    if (commType >= COMM_TYPES) {
        LogMsg(2, "ChatCliLogAddLine: channel type %u; ignored", commType);
        return 1;
    }
    if (commType == CHAT_TYPE_FRIEND)
        return 1;
    size_t chars = StrLen(codedText);
    ChatLine* line =
        MemNewObjectSized<ChatLine>(offsetof(ChatLine, text) + (chars + 1) * sizeof(wchar_t), __FILE__, __LINE__);
    line->type = commType;
    line->time = TimeGetFileTime();
    std::memcpy(line->text, codedText, (chars + 1) * sizeof(wchar_t));
    // The head slot holds the oldest line once the ring is full and null before that. The old
    // record is freed before its pointer is overwritten.
    MemDeleteObject(s_log->lines[s_log->head]);
    s_log->lines[s_log->head] = line;
    s_log->head = (s_log->head + 1) % CHAT_LOG_LINES;
    return 1;
}

// Start with *index at 0 and pass it back unchanged. It counts slots from the head, so lines come
// oldest first, and slots not yet filled are skipped. The text belongs to the log and lasts until
// its slot is reused.
const wchar_t* ChatCliLogEnum(uint32_t* index, uint32_t* type, uint64_t* time) {
    ASSERT(index);
    ASSERT(type);
    *type = COMM_TYPES;
    *time = 0;
    if (!s_log)
        return nullptr;
    while (*index < CHAT_LOG_LINES) {
        const ChatLine* line = s_log->lines[(s_log->head + (*index)++) % CHAT_LOG_LINES];
        if (line) {
            *type = line->type;
            *time = line->time;
            return line->text;
        }
    }
    return nullptr;
}

uint32_t ChatCliLogGetTypePref(uint32_t commType) {
    ASSERT_MSG(commType < COMM_TYPES, "commType < COMM_TYPES");
    return TYPE_PREFS[commType];
}

uint32_t ChatCliLogIsTypeHidden(uint32_t commType) {
    uint32_t pref = ChatCliLogGetTypePref(commType);
    // A type without a preference cannot be hidden.
    return pref == PREF_FLAGS ? 0 : PrefGetFlag(pref);
}

void ChatCliLogDump() {
    TArray<wchar_t> coded;
    uint32_t type = 0;
    uint64_t time = 0;
    for (uint32_t index = 0; const wchar_t* text = ChatCliLogEnum(&index, &type, &time);) {
        if (ChatCliLogIsTypeHidden(type))
            continue;
        TextAppendCodedTo(&coded, text);
        TextAppendTo(&coded, TEXT_LINE_SEPARATOR);
        TextAppendTo(&coded, TEXT_LINE_SEPARATOR);
    }
    // With no visible line there is nothing to decode, and no file is made.
    if (coded.Count() && coded[0])
        TextDecode(coded.Ptr(), OnDumpDecoded, nullptr);
}

// Copies word by word, each with the spaces before it, and stops at the first word that begins
// with a bracket: "Ann Lee [Tag]" gives "Ann Lee". A bracket inside a word stays, so "Ann(x)" is
// unchanged. Trailing spaces are dropped.
void ChatCliStripNameSuffix(wchar_t* dest, const wchar_t* source, size_t destChars) {
    ASSERT(dest);
    ASSERT(source);
    ASSERT(destChars);
    size_t out = 0;
    const wchar_t* c = source;
    while (*c) {
        const wchar_t* word = c;
        while (*word && IsSpace(*word))
            ++word;
        if (!*word || *word == L'(' || *word == L'[')
            break;
        const wchar_t* end = word;
        while (*end && !IsSpace(*end))
            ++end;
        // Keeps one unit free for the terminator: with destChars 4, "Ann Lee" becomes "Ann".
        for (; c < end && out + 1 < destChars; ++c)
            dest[out++] = *c;
        c = end;
    }
    dest[out] = 0;
}
