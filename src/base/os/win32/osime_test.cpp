#include "base/os/win32/osime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osctfint.h"
#include "base/os/win32/osimeint.h"
#include "base/os/win32/osimerecord.h"
#include "base/os/win32/osinput_test.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/mem.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"

namespace {

const wchar_t IME_STANDIN[] = L"kv_standin_imm32.dll";

// Layout handles: the manager's input methods carry 0xE in their top bits and their device number
// in bits 16 to 28.
const uint32_t LAYOUT_KOREAN = 0xE0010412;
const uint32_t LAYOUT_JAPANESE = 0xE0010411;

// The stand-in's script, reached through its own exports.
struct Standin {
    // The test's own reference: the exports stay callable after ImeShutdown has released the
    // layer's.
    HMODULE module;
    void(WINAPI* reset)();
    void(WINAPI* setString)(DWORD, const void*, DWORD);
    void(WINAPI* setCandidates)(const void*, DWORD);
    void(WINAPI* setStatus)(BOOL, DWORD, DWORD);
    void(WINAPI* setFileName)(const char*);
    void(WINAPI* setVirtualKey)(UINT);
    // Copies the logged ImmNotifyIME calls, three words each, into the buffer and answers how many
    // there are.
    DWORD(WINAPI* notifications)(DWORD*, DWORD);
    // What the window is associated with: 0 nothing, 1 the context it had of its own, 2 the one
    // the program created.
    DWORD(WINAPI* associated)();
    void(WINAPI* setToolbar)(DWORD);
    DWORD(WINAPI* restoredToolbar)();
};

// Counts key presses that are dispatched to the window; one the input method claims is dropped by
// the message pump and does not get here.
int s_keyDowns;

// Stands for the game's window procedure. Key presses are counted before the filter can consume
// them; the two destruction messages go past the filter straight to the default procedure.
LRESULT CALLBACK ImeWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_KEYDOWN)
        ++s_keyDowns;
    if (message != WM_DESTROY && message != WM_NCDESTROY && OsInputFilterMessage(window, message, wParam, lParam))
        return 0;
    return DefWindowProcW(window, message, wParam, lParam);
}


void FreeAll(const std::vector<OsMsg>& messages) {
    for (const OsMsg& msg : messages)
        MemFree(msg.data);
}

struct Composition {
    ImeCompositionHead head;
    std::wstring text;
    std::vector<ImeClauseRun> runs;
};

// The payload is the head, the text with its terminator, then the runs, back to back. textBytes
// counts the terminator: "xaby" has 10 bytes, and 10 / 2 - 1 gives 4 characters.
Composition ReadComposition(const void* data) {
    Composition out;
    memcpy(&out.head, data, sizeof(out.head));
    const auto* bytes = static_cast<const uint8_t*>(data) + sizeof(out.head);
    out.text.assign(reinterpret_cast<const wchar_t*>(bytes), out.head.textBytes / 2 - 1);
    out.runs.resize(out.head.runCount);
    if (out.head.runCount)
        memcpy(out.runs.data(), bytes + out.head.textBytes, out.head.runBytes);
    return out;
}

struct Candidates {
    ImeCandidateHead head;
    std::vector<std::wstring> strings;
};

// The strings follow the head one after another, each with its terminator. stringCount covers
// those of the shown page, which may be fewer than the head's total.
Candidates ReadCandidates(const void* data) {
    Candidates out;
    memcpy(&out.head, data, sizeof(out.head));
    const auto* text = reinterpret_cast<const wchar_t*>(static_cast<const uint8_t*>(data) + sizeof(out.head));
    for (uint32_t i = 0; i < out.head.stringCount; ++i) {
        out.strings.push_back(text);
        text += out.strings.back().size() + 1;
    }
    return out;
}

// A candidate list as the manager lays it out: the head, one offset per candidate, the strings.
std::string MakeList(const std::vector<std::wstring>& strings, uint32_t selection, uint32_t pageStart,
                     uint32_t pageSize) {
    uint32_t count = uint32_t(strings.size());
    // The six 32-bit words of a CANDIDATELIST: size, style, count, selection, page start, page
    // size. The size is known only after the strings and is filled in below.
    std::vector<uint32_t> head = {0, IME_CAND_READ, count, selection, pageStart, pageSize};
    // Offsets are in bytes from the start of the block. With two one-character candidates the
    // strings begin at 24 + 2 * 4 = 32, the second lies at 36, and the whole list has 40 bytes.
    uint32_t offset = 24 + count * 4;
    std::wstring text;
    for (const std::wstring& s : strings) {
        head.push_back(offset + uint32_t(text.size()) * 2);
        text += s;
        text.push_back(0);
    }
    head[0] = offset + uint32_t(text.size()) * 2;
    std::string list(reinterpret_cast<const char*>(head.data()), head.size() * 4);
    list.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return list;
}

std::vector<std::wstring> Numbered(uint32_t count) {
    std::vector<std::wstring> strings;
    for (uint32_t i = 0; i < count; ++i)
        strings.push_back(L"c" + std::to_wstring(i));
    return strings;
}

class ImeTest : public testing::Test {
protected:
    void SetUp() override {
        std::wstring path = TestProgramFolder() + IME_STANDIN;
        // Both choices must come before ImeInit, which loads the manager and decides on the text
        // services.
        ImeTestUseLibrary(path.c_str());
        // The manager's road, whatever the layout: most tests drive the stand-in alone.
        ImeTestAllowTextServices(false);
        ImeInit();
        // A reference of the test's own keeps the script readable while the layer unloads it.
        m_standin.module = LoadLibraryW(path.c_str());
        ASSERT_TRUE(m_standin.module);
        Bind(&m_standin.reset, "KvStandinImmReset");
        Bind(&m_standin.setString, "KvStandinImmSetString");
        Bind(&m_standin.setCandidates, "KvStandinImmSetCandidates");
        Bind(&m_standin.setStatus, "KvStandinImmSetStatus");
        Bind(&m_standin.setFileName, "KvStandinImmSetFileName");
        Bind(&m_standin.setVirtualKey, "KvStandinImmSetVirtualKey");
        Bind(&m_standin.notifications, "KvStandinImmNotifications");
        Bind(&m_standin.associated, "KvStandinImmAssociated");
        Bind(&m_standin.setToolbar, "KvStandinImmSetToolbar");
        Bind(&m_standin.restoredToolbar, "KvStandinImmRestoredToolbar");
        // Starts the script afresh before the window is attached, so that associations and
        // notifications are told from here on.
        m_standin.reset();

        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = ImeWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"ImeTest";
        RegisterClassW(&windowClass);
        m_window = CreateWindowExW(0, L"ImeTest", L"Input method test", WS_POPUP, 0, 0, 100, 50, nullptr, nullptr,
                                   windowClass.hInstance, nullptr);
        ASSERT_TRUE(m_window);
        ImeAttachWindow(m_window);
        // Input methods reach the window only while it has the program's context.
        ImeEnable();
        FreeAll(OsInputTestDrain());
    }

    void TearDown() override {
        DestroyWindow(m_window);
        ImeShutdown();
        ImeTestUseLibrary(nullptr);
        ImeTestAllowTextServices(true);
        FreeAll(OsInputTestDrain());
        FreeLibrary(m_standin.module);
    }

    template <class Proc>
    void Bind(Proc* proc, const char* name) {
        *proc = reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(m_standin.module, name)));
        ASSERT_TRUE(*proc) << name;
    }

    // Changes the input language as the system tells the window; the records that came of it.
    std::vector<OsMsg> SetLayout(uint32_t layout) {
        // Sign-extended as Windows does with layout handles in a 64-bit process: 0xE0010412
        // travels as 0xFFFFFFFFE0010412, and the layer looks at the low 32 bits.
        SendMessageW(m_window, WM_INPUTLANGCHANGE, 0, LPARAM(int32_t(layout)));
        return OsInputTestDrain();
    }

    // Scripts either the result string or the composition string, whichever the flags name, with
    // its length in bytes, and the cursor as a plain number. Other slots keep what they hold, so
    // clauses and attributes can be scripted before the call.
    void Compose(const wchar_t* text, uint32_t cursor, uint32_t flags) {
        DWORD index = flags & GCS_RESULTSTR ? GCS_RESULTSTR : GCS_COMPSTR;
        m_standin.setString(index, text, DWORD(wcslen(text) * 2));
        m_standin.setString(GCS_CURSORPOS, nullptr, cursor);
        SendMessageW(m_window, WM_IME_COMPOSITION, 0, LPARAM(flags));
    }

    // The one composition record the queue holds now.
    Composition TakeComposition() {
        std::vector<OsMsg> records = OsInputTestDrain();
        Composition out = {};
        EXPECT_EQ(records.size(), 1u);
        if (records.size() == 1 && records[0].type == OS_MSG_IME_COMPOSITION)
            out = ReadComposition(records[0].data);
        FreeAll(records);
        return out;
    }

    // The candidate list `list` opened: the record it gives, or an empty one.
    std::vector<OsMsg> OpenCandidates(const std::string& list) {
        m_standin.setCandidates(list.data(), DWORD(list.size()));
        // The last argument is a bit mask of lists, so 1 means list 0.
        SendMessageW(m_window, WM_IME_NOTIFY, IMN_OPENCANDIDATE, 1);
        return OsInputTestDrain();
    }

    Standin m_standin = {};
    HWND m_window = nullptr;
};

// The record's code has the open flag in its low word and the sub-state in its high word: 1 | 3 <<
// 16 is 0x30001. The sub-state depends on the device number (0xE0030404 gives 3) or on the
// library's file name: device 7 with "WinABC.ime" gives 4, while device 6 with no name gives 0.
TEST_F(ImeTest, TheStateRecordNamesTheLanguageAndItsSubState) {
    struct Case {
        uint32_t layout;
        const char* fileName;
        DWORD conversion;
        uint32_t code;
        uint32_t language;
    } cases[] = {
        {LAYOUT_KOREAN, "", IME_CMODE_NATIVE, 1, IME_LANG_KOR},
        {0xE0020412, "", 0, 0, IME_LANG_KOR},  // open, but Korean counts only in native mode
        {LAYOUT_JAPANESE, "", 0, 1, IME_LANG_JPN},
        {0xE0030404, "", IME_CMODE_NATIVE, 1 | 3 << 16, IME_LANG_CHT},
        {0xE01F0404, "", IME_CMODE_NATIVE, 1 | 10 << 16, IME_LANG_CHT},
        {0xE0200404, "", IME_CMODE_NATIVE, 1 | 11 << 16, IME_LANG_CHT},
        {0xE00C0404, "", IME_CMODE_NATIVE, 1, IME_LANG_CHT},
        {0xE0020804, "", IME_CMODE_NATIVE, 1 | 2 << 16, IME_LANG_CHS},
        {0xE00E0804, "", IME_CMODE_NATIVE, 1 | 6 << 16, IME_LANG_CHS},
        {0xE0100804, "", IME_CMODE_NATIVE, 1 | 4 << 16, IME_LANG_CHS},
        {0xE0060804, "", IME_CMODE_NATIVE, 1, IME_LANG_CHS},
        {0xE0070804, "WinABC.ime", IME_CMODE_NATIVE, 1 | 4 << 16, IME_LANG_CHS},
        {0xE0080804, "PYJJ4.IME", IME_CMODE_NATIVE, 1 | 7 << 16, IME_LANG_CHS},
        {0xE0090804, "unispim5.ime", IME_CMODE_NATIVE, 1 | 8 << 16, IME_LANG_CHS},
        {0xE0030804, "unispim.ime", IME_CMODE_NATIVE, 1 | 3 << 16, IME_LANG_CHS},  // small device numbers stay
        {0x04090409, "", 0, 1, IME_LANG_NONE},
    };
    for (const Case& c : cases) {
        m_standin.setFileName(c.fileName);
        m_standin.setStatus(TRUE, c.conversion, 0);
        std::vector<OsMsg> records = SetLayout(c.layout);
        ASSERT_EQ(records.size(), 1u) << std::hex << c.layout;
        EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_STATE));
        // 0 marks the manager's road; the text services' state records carry 1.
        EXPECT_EQ(records[0].x, 0);
        EXPECT_EQ(records[0].code, c.code) << std::hex << c.layout;
        EXPECT_EQ(records[0].flag, c.language) << std::hex << c.layout;
    }
    m_standin.setStatus(FALSE, IME_CMODE_NATIVE, 0);
    std::vector<OsMsg> closed = SetLayout(0xE0050404);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_EQ(closed[0].code, 5u << 16);

    // The player switching the input method on tells the state again.
    m_standin.setStatus(TRUE, IME_CMODE_NATIVE, 0);
    SendMessageW(m_window, WM_IME_NOTIFY, IMN_SETOPENSTATUS, 0);
    std::vector<OsMsg> opened = OsInputTestDrain();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0].type, uint32_t(OS_MSG_IME_STATE));
    EXPECT_EQ(opened[0].code, 1u | 5 << 16);
}

TEST_F(ImeTest, AKoreanCompositionIsOneBlockAndItsCandidatesShowNoSelection) {
    FreeAll(SetLayout(LAYOUT_KOREAN));
    // The composition goes in at the caret: "a", the syllable, "b". Its cursor of 1 becomes 1 + 1
    // = 2 in the field's own positions, and the block runs from 1 to 2.
    ImeSetText(L"ab", 2);
    ImeSetSelection(1, 1, 1);
    Compose(L"\xD55C", 1, GCS_COMPSTR | GCS_CURSORPOS);
    Composition composition = TakeComposition();
    // The literal is split because a hex escape takes every hex digit that follows; the "b" would
    // become part of the character.
    EXPECT_EQ(composition.text, L"a\xD55C" L"b");
    EXPECT_EQ(composition.head.start, 1);
    EXPECT_EQ(composition.head.end, 2);
    EXPECT_EQ(composition.head.cursor, 2);
    EXPECT_EQ(composition.head.composing, 1u);
    EXPECT_EQ(composition.head.korean, 1u);

    std::vector<OsMsg> records = OpenCandidates(MakeList({L"\xD55C", L"\xBC18"}, 1, 0, 9));
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_CANDIDATES_OPENED));
    Candidates candidates = ReadCandidates(records[0].data);
    EXPECT_EQ(candidates.head.selected, -1);
    EXPECT_EQ(candidates.head.flagA, 0u);
    FreeAll(records);
}

// The field is "xy" with the caret at 1. The result "AB" takes the place of "ab", and start and
// end meet behind it at 1 + 2 = 3, where the next composition "cd" begins.
TEST_F(ImeTest, AResultReplacesTheCompositionAndEndsIt) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    ImeSetText(L"xy", 2);
    ImeSetSelection(1, 1, 1);
    Compose(L"ab", 2, GCS_COMPSTR);
    EXPECT_EQ(TakeComposition().text, L"xaby");
    Compose(L"AB", 0, GCS_RESULTSTR);
    Composition result = TakeComposition();
    EXPECT_EQ(result.text, L"xABy");
    EXPECT_EQ(result.head.start, 3);
    EXPECT_EQ(result.head.end, 3);
    EXPECT_EQ(result.head.composing, 0u);

    // An end of composition collapses what is left onto its end.
    Compose(L"cd", 1, GCS_COMPSTR);
    EXPECT_EQ(TakeComposition().text, L"xABcdy");
    SendMessageW(m_window, WM_IME_ENDCOMPOSITION, 0, 0);
    Composition ended = TakeComposition();
    EXPECT_EQ(ended.head.start, ended.head.end);
    EXPECT_EQ(ended.head.composing, 0u);
    EXPECT_EQ(ended.head.runCount, 0u);
}

// The field is empty, so all 255 characters come from the composition; the cursor, scripted as
// 400, is brought back to the cut text's end.
TEST_F(ImeTest, LongCompositionsAreCutTo255Characters) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    std::wstring longText(400, L'k');
    Compose(longText.c_str(), 400, GCS_COMPSTR);
    Composition composition = TakeComposition();
    EXPECT_EQ(composition.text.size(), 255u);
    EXPECT_EQ(composition.head.cursor, 255);
}

// Clause offsets are starts plus one closing end: {0, 2, 3, 4} makes [0, 2), [2, 3) and [3, 4),
// moved by the caret position 1 to [1, 3), [3, 4) and [4, 5). Attributes are one byte per
// character; 9 is none of the known ones and becomes IME_ATTR_OTHER.
TEST_F(ImeTest, JapaneseClausesBecomeRunsAndBadOnesAreDropped) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    ImeSetText(L"z", 1);
    ImeSetSelection(1, 1, 1);
    const uint8_t attributes[] = {1, 1, 3, 9};
    m_standin.setString(GCS_COMPATTR, attributes, sizeof(attributes));
    const uint32_t clauses[] = {0, 2, 3, 4};
    m_standin.setString(GCS_COMPCLAUSE, clauses, sizeof(clauses));
    Compose(L"abcd", 4, GCS_COMPSTR);
    Composition composition = TakeComposition();
    ASSERT_EQ(composition.runs.size(), 3u);
    EXPECT_EQ(composition.runs[0].start, 1);
    EXPECT_EQ(composition.runs[0].end, 3);
    EXPECT_EQ(composition.runs[0].attribute, 1);
    EXPECT_EQ(composition.runs[1].attribute, 3);
    EXPECT_EQ(composition.runs[2].start, 4);
    EXPECT_EQ(composition.runs[2].attribute, IME_ATTR_OTHER);

    CTestLogCapture log;
    // The last clause ends at 9 in a text of four characters. Every run is dropped, not just that
    // one, and a line is logged, but the composition record still comes.
    const uint32_t past[] = {0, 2, 9};
    m_standin.setString(GCS_COMPCLAUSE, past, sizeof(past));
    Compose(L"abcd", 4, GCS_COMPSTR);
    EXPECT_EQ(TakeComposition().runs.size(), 0u);
    EXPECT_FALSE(log.Lines().empty());
}

// With 15 candidates, page size 9 and selection 13, the page 0 to 8 misses the selection, so the
// next one is shown: it starts at 9 and has 15 - 9 = 6 strings. With start 3, size 5 and selection
// 3, the page 3 to 7 already holds the selection and stays.
TEST_F(ImeTest, CandidatePagesHoldAtMostTenAndFollowTheSelection) {
    struct Case {
        uint32_t layout;
        uint32_t count;
        uint32_t selection;
        uint32_t pageStart;
        uint32_t pageSize;
        uint32_t first;
        uint32_t shown;
        uint32_t shownPageSize;
    } cases[] = {
        {LAYOUT_JAPANESE, 15, 0, 0, 15, 0, 10, 10},
        {LAYOUT_JAPANESE, 15, 13, 0, 9, 9, 6, 9},  // the page that holds the selection
        {LAYOUT_JAPANESE, 15, 3, 3, 5, 3, 5, 5},
        {0xE0010404, 15, 13, 10, 10, 10, 5, 10},    // Chinese takes the list's own page start
    };
    for (const Case& c : cases) {
        FreeAll(SetLayout(c.layout));
        std::vector<OsMsg> records = OpenCandidates(MakeList(Numbered(c.count), c.selection, c.pageStart, c.pageSize));
        ASSERT_EQ(records.size(), 1u);
        Candidates candidates = ReadCandidates(records[0].data);
        EXPECT_EQ(candidates.head.total, c.count);
        EXPECT_EQ(candidates.head.pageStart, c.first) << c.selection;
        EXPECT_EQ(candidates.head.pageSize, c.shownPageSize);
        ASSERT_EQ(candidates.strings.size(), c.shown);
        EXPECT_EQ(candidates.strings[0], L"c" + std::to_wstring(c.first));
        FreeAll(records);
    }
}

// Both a space and a tab count as blanks. The list then goes through its whole life of opening,
// changing and closing, each step with a record type of its own.
TEST_F(ImeTest, ACandidateEndsAtItsFirstBlank) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    std::vector<OsMsg> records = OpenCandidates(MakeList({L"ab cd", L"\x6F22\x5B57\t1"}, 0, 0, 9));
    ASSERT_EQ(records.size(), 1u);
    Candidates candidates = ReadCandidates(records[0].data);
    EXPECT_EQ(candidates.strings, (std::vector<std::wstring>{L"ab", L"\x6F22\x5B57"}));
    EXPECT_EQ(candidates.head.selected, 0);
    EXPECT_EQ(candidates.head.flagA, 1u);
    FreeAll(records);

    SendMessageW(m_window, WM_IME_NOTIFY, IMN_CHANGECANDIDATE, 1);
    records = OsInputTestDrain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_CANDIDATES_CHANGED));
    FreeAll(records);
    SendMessageW(m_window, WM_IME_NOTIFY, IMN_CLOSECANDIDATE, 1);
    records = OsInputTestDrain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_CANDIDATES_CLOSED));
}

TEST_F(ImeTest, ACandidateListThatRunsPastItsBlockIsLoggedAndIgnored) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    // Three candidates put the strings at 24 + 12 = 36, 42 and 48, with 54 bytes in all. withWord
    // replaces one 32-bit word of the list: 2 is the count, 6 and 7 are the first two offsets.
    std::string good = MakeList(Numbered(3), 0, 0, 9);
    auto withWord = [&](size_t index, uint32_t value) {
        std::string list = good;
        memcpy(&list[index * 4], &value, 4);
        return list;
    };
    std::string unterminated = good;
    // Dropping two bytes takes the last string's terminator, so reading it to its end would run
    // off the block.
    unterminated.resize(unterminated.size() - 2);
    // The count 0x40000000 times 4 is 2^32, which wraps to 0 in 32 bits: a size check done that
    // way would let it through.
    std::vector<std::string> bad = {
        withWord(2, 0x40000000),  // more candidates than the block holds offsets for
        withWord(6, 0xFFFFFFF0),  // an offset past the block
        withWord(7, 4),           // an offset into the head
        unterminated,
        good.substr(0, 20),  // no whole head
    };
    for (const std::string& list : bad) {
        CTestLogCapture log;
        EXPECT_TRUE(OpenCandidates(list).empty());
        EXPECT_FALSE(log.Lines().empty());
    }
}

// Five commands make six notifications, because ImeSelectCandidatePage both selects and moves the
// page start. The log has room for eight, so that a surplus call would show in the count.
TEST_F(ImeTest, CommandsReachTheInputMethod) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    EXPECT_EQ(m_standin.associated(), 2u);
    ImeSelectCandidate(0, 4);
    ImeSelectCandidatePage(0, 7);
    ImeCloseCandidate(0);
    ImeCancelComposition();
    ImeCompleteComposition();
    DWORD log[8][3] = {};
    ASSERT_EQ(m_standin.notifications(&log[0][0], 8), 6u);
    const DWORD expected[6][3] = {
        {NI_SELECTCANDIDATESTR, 0, 4}, {NI_SELECTCANDIDATESTR, 0, 7}, {NI_SETCANDIDATE_PAGESTART, 0, 7},
        {NI_CLOSECANDIDATE, 0, 0},     {NI_COMPOSITIONSTR, CPS_CANCEL, 0}, {NI_COMPOSITIONSTR, CPS_COMPLETE, 0},
    };
    EXPECT_EQ(memcmp(log, expected, sizeof(expected)), 0);
    ImeDisable();
    EXPECT_EQ(m_standin.associated(), 0u);
    ImeEnable();
    ImeShutdown();
    EXPECT_EQ(m_standin.associated(), 1u);  // the window has its own context back
    ImeInit();
    ImeAttachWindow(m_window);
    EXPECT_EQ(m_standin.associated(), 0u);  // taken away again, and off until enabled
}

// The manager hands a key it has processed over as VK_PROCESSKEY; the layer asks it for the real
// key and claims those of the input methods' combinations. F2 and the applications key are
// claimed, "A" and plain F6 are dispatched.
TEST_F(ImeTest, ProcessedKeysOfTheInputMethodsCombinationsAreEaten) {
    struct Case {
        UINT virtualKey;
        bool eaten;
    } cases[] = {{VK_F2, true}, {VK_APPS, true}, {'A', false}, {VK_F6, false}};  // F6 only with Shift
    for (const Case& c : cases) {
        m_standin.setVirtualKey(c.virtualKey);
        s_keyDowns = 0;
        // Posted, not sent: a key is claimed while the message is fetched, and a sent one would go
        // to the window procedure directly.
        PostMessageW(m_window, WM_KEYDOWN, VK_PROCESSKEY, 1);
        bool quit = false;
        while (OsInputPumpMessage(&quit)) {
        }
        EXPECT_EQ(s_keyDowns, c.eaten ? 0 : 1) << c.virtualKey;
    }
    FreeAll(OsInputTestDrain());
}

// Queues the text-services client's private messages by hand. A payload passes to the record as
// the same pointer; CTF_MSG_RECORD carries a whole OsMsg, whose fields are copied out, leaving
// data null. A key-down record and a composition without payload are refused.
TEST_F(ImeTest, TextServicesRecordsBecomeTypedRecords) {
    ImeCompositionHead head = {0, 1, 1, 1, 0, 0, 0, 0};
    const wchar_t* strings[] = {L"x"};
    ImeCandidateHead candidateHead = {1, 1, 1, 0, 0, 1, 0, 0};
    OsMsg state = {OS_MSG_IME_STATE, 1, 0, 1, IME_LANG_JPN, nullptr};
    OsMsg wrong = {OS_MSG_KEY_DOWN, 0, 0, 0, 0, nullptr};
    struct Case {
        UINT message;
        void* data;
        bool translated;
        uint32_t type;
    } cases[] = {
        {CTF_MSG_COMPOSITION, ImeMakeCompositionPayload(head, L"a", 1, nullptr, 0), true, OS_MSG_IME_COMPOSITION},
        {CTF_MSG_CANDIDATES_OPENED, ImeMakeCandidatePayload(candidateHead, strings, 1), true,
         OS_MSG_IME_CANDIDATES_OPENED},
        {CTF_MSG_CANDIDATES_CHANGED, ImeMakeCandidatePayload(candidateHead, strings, 1), true,
         OS_MSG_IME_CANDIDATES_CHANGED},
        {CTF_MSG_CANDIDATES_CLOSED, nullptr, true, OS_MSG_IME_CANDIDATES_CLOSED},
        {CTF_MSG_READING, ImeMakeReadingPayload(true, L"ab", 2, -1), true, OS_MSG_IME_READING},
        {CTF_MSG_READING_CLOSED, nullptr, true, OS_MSG_IME_READING_CLOSED},
        {CTF_MSG_RECORD, MemAllocCopy(&state, sizeof(state), 0, __FILE__, __LINE__), true, OS_MSG_IME_STATE},
        {CTF_MSG_RECORD, MemAllocCopy(&wrong, sizeof(wrong), 0, __FILE__, __LINE__), false, 0},
        {CTF_MSG_COMPOSITION, nullptr, false, 0},
    };
    for (const Case& c : cases) {
        OsInputPost(OsInputMsg{m_window, c.message, 0, 0, c.data});
        std::vector<OsMsg> records = OsInputTestDrain();
        ASSERT_EQ(records.size(), c.translated ? 1u : 0u) << c.message - WM_APP;
        if (!c.translated)
            continue;
        EXPECT_EQ(records[0].type, c.type);
        if (c.message == CTF_MSG_RECORD) {
            EXPECT_EQ(records[0].x, 1);
            EXPECT_EQ(records[0].flag, uint32_t(IME_LANG_JPN));
            EXPECT_EQ(records[0].data, nullptr);
        } else {
            EXPECT_EQ(records[0].data, c.data);
        }
        FreeAll(records);
    }
}

struct Reading {
    ImeReadingHead head;
    std::wstring text;
};

Reading ReadReading(const void* data) {
    Reading out;
    memcpy(&out.head, data, sizeof(out.head));
    // Each character takes two 16-bit units and is read from the first: two characters are units 0
    // and 2.
    const auto* units = reinterpret_cast<const uint16_t*>(static_cast<const uint8_t*>(data) + sizeof(out.head));
    for (uint32_t i = 0; i < out.head.chars; ++i)
        out.text.push_back(wchar_t(units[i * 2]));
    return out;
}

TEST_F(ImeTest, ReadingStringsComeFromTheInputMethodOrItsComposition) {
    // A traditional-Chinese input method that is not listed shows its reading as the composition.
    FreeAll(SetLayout(0xE0020404));
    ImeSetText(L"x", 1);
    ImeSetSelection(1, 1, 1);
    Compose(L"\x3105\x3107", 2, GCS_COMPSTR);
    std::vector<OsMsg> records = OsInputTestDrain();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_READING));
    // The composition itself stays as it was.
    EXPECT_EQ(records[1].type, uint32_t(OS_MSG_IME_COMPOSITION));
    EXPECT_EQ(ReadComposition(records[1].data).text, L"x");
    Reading shown = ReadReading(records[0].data);
    EXPECT_EQ(shown.text, L"\x3105\x3107");
    EXPECT_EQ(shown.head.horizontal, 1u);
    EXPECT_EQ(shown.head.errorPos, -1);
    FreeAll(records);

    // One that exports "GetReadingString" is listed and asked for it at its private notification.
    wchar_t system[MAX_PATH];
    ASSERT_TRUE(OsGetSystemPath(system, L"kvstandin.ime"));
    ASSERT_TRUE(TestCopyFile(TestProgramFolder() + IME_STANDIN, system));
    m_standin.setFileName("kvstandin.ime");
    FreeAll(SetLayout(0xE0030404));
    SendMessageW(m_window, WM_IME_NOTIFY, IMN_PRIVATE, 1);
    records = OsInputTestDrain();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, uint32_t(OS_MSG_IME_READING));
    Reading asked = ReadReading(records[0].data);
    EXPECT_EQ(asked.text, L"\x3105\x3106");
    EXPECT_EQ(asked.head.horizontal, 1u);
    EXPECT_EQ(asked.head.errorPos, 1);
    FreeAll(records);
    FreeAll(SetLayout(0x04090409));
    DeleteFileW(system);
}

// Bits 16 to 23 of the message's parameter are the scan code: 0x4F is the keypad's 1, 0x02 the 1
// above the letters. The input method's own record comes before the plain OS_MSG_CHAR, which
// follows in either case.
TEST_F(ImeTest, SimplifiedChineseCharactersOfAnOpenInputMethodArePostedAsItsOwn) {
    struct Case {
        uint32_t layout;
        DWORD conversion;
        int32_t lParam;
        bool own;
    } cases[] = {
        {0xE0020804, IME_CMODE_NATIVE, 0x001E0001, true},
        {0xE0020804, IME_CMODE_NOCONVERSION | IME_CMODE_SYMBOL, 0x001E0001, false},
        {0xE0050804, IME_CMODE_NATIVE, 0x004F0001, false},  // a digit of the keypad, subtype 5
        {0xE0050804, IME_CMODE_NATIVE, 0x00020001, true},   // the same digit above the letters
    };
    for (const Case& c : cases) {
        FreeAll(SetLayout(c.layout));
        // Set after the layout and without a notification: the layer has to ask for the status
        // when the character arrives.
        m_standin.setStatus(TRUE, c.conversion, 0);
        SendMessageW(m_window, WM_CHAR, '1', c.lParam);
        std::vector<OsMsg> records = OsInputTestDrain();
        std::vector<uint32_t> types;
        for (const OsMsg& record : records)
            types.push_back(record.type);
        std::vector<uint32_t> expected = {uint32_t(OS_MSG_CHAR)};
        if (c.own)
            expected.insert(expected.begin(), OS_MSG_IME_CHAR);
        EXPECT_EQ(types, expected) << std::hex << c.layout << " " << c.lParam;
    }
}

TEST_F(ImeTest, AHiddenLanguageBarIsRestoredWhileTheWindowHasNoFocus) {
    // The status is taken in ImeInit, so the layer restarts once it is scripted. 3 has the low bit
    // set, hence the bar counts as hidden and 3 is handed back when the focus goes.
    ImeShutdown();
    m_standin.setToolbar(3);
    ImeInit();
    ImeAttachWindow(m_window);
    SendMessageW(m_window, WM_KILLFOCUS, 0, 0);
    FreeAll(OsInputTestDrain());
    EXPECT_EQ(m_standin.restoredToolbar(), 3u);
}

// The road the input takes now, as a composition message shows it: the manager's road consumes it
// and makes a composition record of it; the text services' road leaves it to the system.
enum class Road { Manager, TextServices, Unclear };

// Asks twice: the filter directly, for its answer, and then the window procedure, for the record.
// Both must point to the same road; a mix of the two is Unclear.
Road RoadOf(HWND window) {
    OsInputMsg msg = {window, WM_IME_COMPOSITION, 0, GCS_COMPSTR, nullptr};
    bool consumed = ImeFilterMessage(&msg);
    SendMessageW(window, WM_IME_COMPOSITION, 0, GCS_COMPSTR);
    std::vector<OsMsg> records = OsInputTestDrain();
    bool composition = records.size() == 1 && records[0].type == OS_MSG_IME_COMPOSITION;
    bool none = records.empty();
    FreeAll(records);
    if (consumed && composition)
        return Road::Manager;
    return !consumed && none ? Road::TextServices : Road::Unclear;
}

// Whether the framework's focus is on the document over the text store.
bool FrameworkFocusOnText() {
    CtfClient& client = ICtfClient();
    // GetFocus gives null when nothing has the focus, and otherwise adds a reference that must be
    // released after the comparison.
    ITfDocumentMgr* focus = nullptr;
    if (!client.threadMgr || FAILED(client.threadMgr->GetFocus(&focus)))
        return false;
    bool onText = focus && focus == client.focusDocument;
    if (focus)
        focus->Release();
    return onText;
}

// A text service to the manager's input method and back: the input moves between the two roads,
// the window's context is taken and given back, and input methods stay on or off as the controls
// last said, whichever road they said it on.
TEST_F(ImeTest, SwitchingBetweenATextServiceAndTheManagerKeepsTheEnabledState) {
    const uint32_t layoutTextService = 0x04090409;
    struct Case {
        bool enabled;       // before the switch to the manager
        bool enabledThere;  // set while the manager serves the input
    } cases[] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.enabled << " then " << c.enabledThere);
        // SetUp brought the layer up with the text services off, and that is decided in ImeInit,
        // so each round restarts it.
        ImeShutdown();
        m_standin.reset();
        ImeTestAllowTextServices(true);
        ImeInit();
        // Without the client there is one road and nothing to switch. Skipping leaves the test
        // body; TearDown still runs.
        if (!IImeState().ctfRunning)
            GTEST_SKIP() << "the text services framework does not run here";
        ImeAttachWindow(m_window);
        c.enabled ? ImeEnable() : ImeDisable();
        FreeAll(SetLayout(layoutTextService));
        EXPECT_EQ(RoadOf(m_window), Road::TextServices);
        EXPECT_EQ(FrameworkFocusOnText(), c.enabled);

        std::vector<OsMsg> records = SetLayout(LAYOUT_JAPANESE);
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].type, OS_MSG_IME_STATE);
        EXPECT_EQ(records[0].x, 0);
        EXPECT_EQ(records[0].flag, uint32_t(IME_LANG_JPN));
        FreeAll(records);
        // The window's own context is taken away; the program's is there only while enabled.
        EXPECT_EQ(m_standin.associated(), c.enabled ? 2u : 0u);
        EXPECT_EQ(RoadOf(m_window), Road::Manager);
        c.enabledThere ? ImeEnable() : ImeDisable();
        EXPECT_EQ(m_standin.associated(), c.enabledThere ? 2u : 0u);

        // What was set while the manager served must carry over: with input methods off,
        // CtfDisable runs and no record comes.
        records = SetLayout(layoutTextService);
        EXPECT_EQ(m_standin.associated(), 1u);  // the window has its own context back
        EXPECT_EQ(RoadOf(m_window), Road::TextServices);
        EXPECT_EQ(FrameworkFocusOnText(), c.enabledThere);
        // Enabling the text services tells the state of their road.
        ASSERT_EQ(records.size(), c.enabledThere ? 1u : 0u);
        if (c.enabledThere) {
            EXPECT_EQ(records[0].type, OS_MSG_IME_STATE);
            EXPECT_EQ(records[0].x, 1);
        }
        FreeAll(records);
    }
}

TEST_F(ImeTest, CompositionReadsSurviveWhatTheInputMethodAnswers) {
    FreeAll(SetLayout(LAYOUT_JAPANESE));
    const uint32_t clauses[] = {0, 1, 3, 4};
    const uint8_t attributes[] = {0, 1, 2, 3};
    std::vector<std::string> samples = {std::string(reinterpret_cast<const char*>(clauses), sizeof(clauses)),
                                        std::string(reinterpret_cast<const char*>(attributes), sizeof(attributes)),
                                        std::string(reinterpret_cast<const char*>(L"abcd"), 8)};
    size_t round = 0;
    TestFuzz(samples, 0xC0C0A, 600, [&](const uint8_t* data, size_t bytes) {
        // The slots take turns and keep their bytes, so a message also meets what earlier rounds
        // left: the result string set in round 3 is first read in round 4, as odd rounds send
        // GCS_COMPSTR alone. The cursor soon lies far past the text. Nothing is checked beyond
        // getting through each round.
        const DWORD slots[] = {GCS_COMPCLAUSE, GCS_COMPATTR, GCS_COMPSTR, GCS_RESULTSTR};
        m_standin.setString(slots[round % 4], data, DWORD(bytes));
        m_standin.setString(GCS_CURSORPOS, nullptr, DWORD(round * 7919));
        SendMessageW(m_window, WM_IME_COMPOSITION, 0, (round++ & 1) ? GCS_COMPSTR : GCS_COMPSTR | GCS_RESULTSTR);
        FreeAll(OsInputTestDrain());
    });
}

// Calls the parser on its own, without window or manager. The third sample has a page size of
// zero, and the two rule sets take turns, so both are tried on the changed lists.
TEST(ImeReaderFuzzTest, CandidateListsNeverReadPastTheirBlock) {
    std::vector<std::string> samples = {MakeList(Numbered(15), 13, 0, 9), MakeList({L"ab cd", L"e"}, 1, 0, 5),
                                        MakeList(Numbered(1), 0, 0, 0)};
    ImeCandidateRules rules[] = {{true, true, true, true, false}, {false, true, false, false, true}};
    size_t round = 0;
    TestFuzz(samples, 0x1DE5EED, 3000, [&](const uint8_t* data, size_t bytes) {
        MemFree(IImeParseCandidateList(data, bytes, rules[round++ % 2]));
    });
}

}  // namespace
