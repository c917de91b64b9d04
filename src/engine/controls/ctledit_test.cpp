// The edit control's text model: the filter by style, the length limit, the keys, focus, the
// clipboard, the input method's records, and pasted text of any kind.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/os/win32/osclipboard.h"
#include "engine/controls/ctledit_test.h"
#include "testkit/death.h"
#include "testkit/fuzz.h"

namespace {

// Drives edits with key, character, focus and input-method messages, then compares what they store
// with what they tell. Marked shows the stored text with cursor and anchor, while Text goes
// through CtlEditGetText, so the two can differ. Notifications and input-method commands gather in
// two strings shared by the edits of a test; Told and ImeCommands empty theirs on reading, so a
// check for an exact record must first read away what earlier steps left. The clipboard, too,
// carries over from one edit to the next.
std::wstring EditTestClipboard() {
    TArray<wchar_t> text;
    return OsClipboardGetText(256, &text);
}

TEST_F(CtlEditTest, TypedCharactersAreFilteredByTheStyle) {
    const uint32_t multiWord = CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA;
    const uint32_t capitals = CTL_EDIT_STYLE_LOWER_CASE | CTL_EDIT_STYLE_UPPER_CASE;
    struct Case {
        uint32_t style;
        const wchar_t* typed;
        const wchar_t* stored;
    };
    // With both case flags set, the first letter of each word is raised and the rest lowered:
    // hELLO wORLD becomes Hello World. A multi-word edit drops a leading space and the second of
    // two spaces, but keeps one at the end. A newline is kept by a multi-line edit, dropped when
    // NO_NEWLINE is added and turned into a space by a plain edit.
    const Case cases[] = {
        {0, L"a b\x7F", L"a b "},
        {multiWord, L"a  b", L"a b"},
        {multiWord, L" a", L"a"},
        {multiWord, L"ab ", L"ab "},
        {capitals, L"hELLO wORLD", L"Hello World"},
        {CTL_EDIT_STYLE_LOWER_CASE, L"AbC", L"abc"},
        {CTL_EDIT_STYLE_UPPER_CASE, L"aBc\u00e9", L"ABC\u00e9"},
        {CTL_EDIT_STYLE_NUMERIC, L"1a2 b3", L"123"},
        {CTL_EDIT_STYLE_ALPHA, L"a1\u00e9-\u4e00", L"a\u00e9\u4e00"},
        {CTL_EDIT_STYLE_NO_WHITESPACE, L"a b\tc", L"abc"},
        {CTL_EDIT_STYLE_MULTILINE, L"a\nb", L"a\nb"},
        {CTL_EDIT_STYLE_MULTILINE | CTL_EDIT_STYLE_NO_NEWLINE, L"a\nb", L"ab"},
        {0, L"a\nb", L"a b"},
    };
    for (const Case& c : cases) {
        uint32_t id = Edit(c.style);
        Type(id, c.typed);
        EXPECT_EQ(Marked(id), std::wstring(c.stored) + L"|")
            << c.style << " " << testing::PrintToString(std::wstring(c.typed));
        FrameDestroy(id);
    }
}

TEST_F(CtlEditTest, AMultiWordEditsGettersLeaveOutOneTrailingSpace) {
    uint32_t id = Edit(CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA);
    Type(id, L"ab c ");
    // Five characters are stored and the cursor stands at 5, yet the getters report four: a cursor
    // index can exceed the length they give.
    EXPECT_EQ(Text(id), L"ab c");
    EXPECT_EQ(CtlEditGetTextLength(id), 4u);
    EXPECT_EQ(Selection(id).cursorIndex, 5u);
    uint32_t plain = Edit(0);
    Type(plain, L"ab ");
    EXPECT_EQ(Text(plain), L"ab ");
    EXPECT_EQ(CtlEditGetTextLength(plain), 3u);
    wchar_t small[3];
    CtlEditGetText(plain, small, 3);
    EXPECT_EQ(std::wstring(small), L"ab");
}

TEST_F(CtlEditTest, TheLimitAdmitsOneCharacterLessAndCutsALongerText) {
    uint32_t id = Edit(0);
    CtlEditSetMaxCharCount(id, 1);
    Type(id, L"ab");
    EXPECT_EQ(Text(id), L"");
    // The limit counts the terminator, so 4 stores abc and drops the rest.
    CtlEditSetMaxCharCount(id, 4);
    Type(id, L"abcdef");
    EXPECT_EQ(Marked(id), L"abc|");
    CtlEditSetMaxCharCount(id, 100);
    CtlEditSetText(id, L"abcdef");
    CtlEditSetSelection(id, 6, 5);
    CtlEditSetMaxCharCount(id, 3);
    EXPECT_EQ(Marked(id), L"ab|");
    EXPECT_ASSERTION(CtlEditSetMaxCharCount(id, 0), "charCount >= 1");
    // Count includes the terminator: for ab it is 3, which makes 2, the end of the text, the
    // highest cursor allowed.
    EXPECT_ASSERTION(CtlEditSetSelection(id, 3, 0), "selection.cursorIndex < m_text.Count()");
}

// What a password edit drops is zeroed where it lay, and its buffer does not move while the
// password is typed, so no copy stays behind in memory.
TEST_F(CtlEditTest, APasswordLeavesNoCopyBehind) {
    uint32_t id = Edit(CTL_EDIT_STYLE_PASSWORD);
    // A limit of 101 admits 100 characters, just the 86 and 14 typed below. The pointer is taken
    // once the limit is set, so growth made by the limit itself does not count as a move.
    CtlEditSetMaxCharCount(id, 101);
    const wchar_t* buffer = Object(id)->m_text.Ptr();
    Type(id, std::wstring(86, L'x') + L"hunter2hunter2");
    EXPECT_EQ(Object(id)->m_text.Ptr(), buffer);
    Press(id, KEY_BACKSPACE);
    Press(id, KEY_BACKSPACE);
    // After two deletions the text ends at index 98, where its terminator is zero in any case;
    // index 99 lies beyond it and is zero only if the dropped character was wiped.
    EXPECT_EQ(buffer[99], 0);
    EXPECT_EQ(buffer[98], 0);
    CtlEditSetText(id, L"");
    for (uint32_t i = 0; i < 100; ++i)
        EXPECT_EQ(buffer[i], 0) << i;
}

TEST_F(CtlEditTest, KeysMoveDeleteAndTellAsTheTableSays) {
    struct Case {
        const wchar_t* text;
        CtlEditSelection selection;
        uint32_t key;
        uint32_t modifiers;
        const wchar_t* marked;
        const char* told;
    };
    const uint32_t ctrl = KEY_MOD_CTRL;
    const uint32_t shift = KEY_MOD_SHIFT;
    // Selections are written cursor first, then anchor. An arrow without shift collapses a
    // selection to the end it points to: {4, 1} with left gives 1, {1, 4} with right gives 4. With
    // shift the anchor stays and the cursor moves, here from 4 to 3. Backspace and delete tell 6
    // even at the edge of the text, where nothing is removed; enter, escape and tab leave the text
    // and tell 9, 10 and 11.
    const Case cases[] = {
        {L"ab cd", {2, 2}, KEY_BACKSPACE, 0, L"a| cd", "6 "},
        {L"ab", {0, 0}, KEY_BACKSPACE, 0, L"|ab", "6 "},
        {L"ab", {2, 0}, KEY_DELETE, 0, L"|", "6 "},
        {L"ab", {1, 1}, KEY_DELETE, 0, L"a|", "6 "},
        {L"ab", {2, 2}, KEY_DELETE, 0, L"ab|", "6 "},
        {L"ab", {1, 1}, KEY_BACKSPACE, KEY_MOD_ALT, L"a|b", ""},
        {L"ab cd", {5, 5}, KEY_LEFT, ctrl, L"ab |cd", ""},
        {L"ab cd", {3, 3}, KEY_LEFT, ctrl, L"|ab cd", ""},
        {L"ab cd", {0, 0}, KEY_RIGHT, ctrl, L"ab |cd", ""},
        {L"ab cd", {5, 5}, KEY_RIGHT, ctrl, L"ab cd|", ""},
        {L"ab cd", {1, 1}, KEY_END, shift, L"a[b cd|", ""},
        {L"ab cd", {4, 1}, KEY_LEFT, 0, L"a|b cd", ""},
        {L"ab cd", {1, 4}, KEY_RIGHT, 0, L"ab c|d", ""},
        {L"ab cd", {4, 1}, KEY_LEFT, shift, L"a[b |cd", ""},
        {L"ab cd", {0, 0}, KEY_RIGHT, 0, L"a|b cd", ""},
        {L"ab cd", {3, 3}, KEY_HOME, 0, L"|ab cd", ""},
        {L"ab", {1, 1}, KEY_A, ctrl, L"[ab|", ""},
        {L"ab", {1, 1}, KEY_ENTER, 0, L"a|b", "9 "},
        {L"ab", {1, 1}, KEY_NUMPAD_ENTER, 0, L"a|b", "9 "},
        {L"ab", {1, 1}, KEY_ESCAPE, 0, L"a|b", "10 "},
        {L"ab", {1, 1}, KEY_TAB, 0, L"a|b", "11 "},
    };
    uint32_t id = Edit(0);
    for (const Case& c : cases) {
        CtlEditSetText(id, c.text);
        CtlEditSetSelection(id, c.selection.cursorIndex, c.selection.selectionTermIndex);
        Told();
        Press(id, c.key, c.modifiers);
        EXPECT_EQ(Marked(id), c.marked) << c.key << " " << testing::PrintToString(std::wstring(c.text));
        EXPECT_EQ(Told(), c.told) << c.key;
    }
    // Continues with the state of the last table row, ab with the cursor at 1, which backspace and
    // typing must now leave as it is.
    CtlEditSetReadOnly(id, true);
    EXPECT_TRUE(CtlEditIsReadOnly(id));
    Press(id, KEY_BACKSPACE);
    Type(id, L"x");
    EXPECT_EQ(Marked(id), L"a|b");
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlEditTest, FocusSelectsEverythingUnlessKeptAndTellsItsParent) {
    uint32_t id = Edit(0);
    CtlEditSetText(id, L"abc");
    CtlEditSetSelection(id, 1, 1);
    // Setting the text and selection told the parent nothing, so the 7 for gained focus stands
    // alone. Focus puts the anchor at 0 and the cursor at 3; losing it collapses the selection to
    // the cursor and tells 8.
    FrameSetFocus(id);
    EXPECT_EQ(Marked(id), L"[abc|");
    EXPECT_EQ(Told(), "7 ");
    FrameSetFocus(0);
    EXPECT_EQ(Marked(id), L"abc|");
    EXPECT_EQ(Told(), "8 ");

    uint32_t kept = Edit(CTL_EDIT_STYLE_KEEP_SELECTION);
    CtlEditSetText(kept, L"abc");
    CtlEditSetSelection(kept, 1, 2);
    FrameSetFocus(kept);
    FrameSetFocus(0);
    EXPECT_EQ(Marked(kept), L"a|b[c");
}

TEST_F(CtlEditTest, TheInputMethodIsSwitchedOnOnceAndOffWithTheFocus) {
    uint32_t id = Edit(CTL_EDIT_STYLE_ENABLE_IME);
    FrameSetFocus(id);
    EXPECT_EQ(ImeCommands(), "1 ");
    IFrameSend(IFrameGet(id), FRAME_MSG_FOCUS, reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(ImeCommands(), "");
    Told();
    FrameSetFocus(0);
    EXPECT_EQ(ImeCommands(), "0 ");
    EXPECT_EQ(Told(), "6 8 ");
    // A plain edit leaves the input method alone.
    uint32_t plain = Edit(0);
    FrameSetFocus(plain);
    FrameSetFocus(0);
    EXPECT_EQ(ImeCommands(), "");
}

// The input method's records are outside input: positions are cut back to the text.
TEST_F(CtlEditTest, ACompositionReplacesTheTextWithItsPositionsKeptWithinIt) {
    uint32_t id = Edit(CTL_EDIT_STYLE_ENABLE_IME);
    FrameSetFocus(id);
    const wchar_t text[] = L"ab\u304b";
    // The clause end and the first position, both 99, lie far beyond the text. Its length of 4
    // counts the terminator, so the cursor is cut back to 3 while the anchor stays at 2.
    CtlEditClause clauses[] = {{2, 99, 1}};
    CtlEditComposition composition = {99, 2, 0, 1, 0, text, 4, clauses, 1};
    // Ignored while the input method is closed.
    IFrameSend(IFrameGet(id), 29, &composition, nullptr);
    EXPECT_EQ(Text(id), L"");
    uint32_t state[2] = {4, 1};
    IFrameSend(IFrameGet(id), 25, state, nullptr);
    Told();
    IFrameSend(IFrameGet(id), 29, &composition, nullptr);
    EXPECT_EQ(Marked(id), L"ab[\u304b|");
    EXPECT_EQ(Told(), "6 ");
    Draw();
    // Typing completes the composition first.
    ImeCommands();
    // The x replaces the selected third character, leaving abx. The 6 expected here is a command
    // to the input method, not the notification of the same number.
    Type(id, L"x");
    EXPECT_EQ(ImeCommands(), "6 ");
    uint32_t selection[3] = {50, 0, 50};
    IFrameSend(IFrameGet(id), 28, selection, nullptr);
    EXPECT_EQ(Marked(id), L"[abx|");
}

TEST_F(CtlEditTest, PastingKeepsWhatTheFilterAdmitsAndCopyingSparesPasswords) {
    uint32_t numeric = Edit(CTL_EDIT_STYLE_NUMERIC);
    OsClipboardSetText(L"12ab");
    Press(numeric, KEY_V, KEY_MOD_CTRL);
    EXPECT_EQ(Marked(numeric), L"12|");
    EXPECT_EQ(Told(), "6 ");

    uint32_t limited = Edit(0);
    CtlEditSetMaxCharCount(limited, 4);
    OsClipboardSetText(L"wxyz");
    Press(limited, KEY_V, KEY_MOD_CTRL);
    EXPECT_EQ(Marked(limited), L"wxy|");

    // The clipboard still holds wxyz from the step above, so it is the style that keeps the paste
    // out.
    uint32_t noPaste = Edit(CTL_EDIT_STYLE_NO_PASTE);
    Press(noPaste, KEY_V, KEY_MOD_CTRL);
    EXPECT_EQ(Text(noPaste), L"");

    uint32_t plain = Edit(0);
    CtlEditSetText(plain, L"hello");
    CtlEditSetSelection(plain, 4, 1);
    Press(plain, KEY_X, KEY_MOD_CTRL);
    EXPECT_EQ(EditTestClipboard(), L"ell");
    EXPECT_EQ(Marked(plain), L"h|o");

    uint32_t password = Edit(CTL_EDIT_STYLE_PASSWORD);
    CtlEditSetText(password, L"secret");
    Press(password, KEY_A, KEY_MOD_CTRL);
    // The paste into the limited edit and the cut above told their changes to the same parent;
    // without this read they would count against the password edit.
    Told();
    OsClipboardSetText(L"kept");
    Press(password, KEY_C, KEY_MOD_CTRL);
    Press(password, KEY_X, KEY_MOD_CTRL);
    EXPECT_EQ(EditTestClipboard(), L"kept");
    EXPECT_EQ(Text(password), L"secret");
    EXPECT_EQ(Told(), "");
}

TEST_F(CtlEditTest, AnEmptyEditCopiesItsDecodedHint) {
    uint32_t id = Edit(0);
    SetHint(id);
    OsClipboardSetText(L"");
    Press(id, KEY_C, KEY_MOD_CTRL);
    EXPECT_EQ(EditTestClipboard(), L"Your name");
}

// Pasted text is outside input: whatever the clipboard holds is filtered, limited, laid out and
// drawn by every kind of edit.
TEST_F(CtlEditTest, FuzzedPastedTextIsFilteredAndDrawnByEveryKindOfEdit) {
    const uint32_t styles[] = {
        0,
        CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_ALPHA | CTL_EDIT_STYLE_LOWER_CASE | CTL_EDIT_STYLE_UPPER_CASE,
        CTL_EDIT_STYLE_NUMERIC | CTL_EDIT_STYLE_NO_WHITESPACE,
        CTL_EDIT_STYLE_PASSWORD,
        CTL_EDIT_STYLE_MULTILINE,
        CTL_EDIT_STYLE_MULTILINE | CTL_EDIT_STYLE_MULTIWORD | CTL_EDIT_STYLE_NUMERIC,
    };
    std::vector<uint32_t> edits;
    for (uint32_t style : styles) {
        edits.push_back(Edit(style, 120, 40));
        CtlEditSetMaxCharCount(edits.back(), 64);
    }
    const std::string samples[] = {
        std::string(reinterpret_cast<const char*>(L"Hello world\nsecond line 12 34"), 29 * 2),
        std::string(reinterpret_cast<const char*>(L"\u304b\u306a \u4e00\u4e8c\t\r\n\x7F\x01 99"), 14 * 2),
    };
    // A round trip through Wine's clipboard and a content pass under the guard-page heap take the
    // better part of a second: each case is pasted into every edit, and the bounded run is short.
    size_t round = 0;
    TestFuzz({samples[0], samples[1]}, 37, 3, [&](const uint8_t* data, size_t bytes) {
        // The back end's recordings would grow with every case of a long run.
        m_ddi.Take();
        // An odd last byte is dropped: 7 bytes give 3 characters and 6 bytes are copied, so the
        // copy stays within both buffers.
        std::wstring pasted(bytes / 2, L' ');
        std::memcpy(pasted.data(), data, pasted.size() * 2);
        OsClipboardSetText(pasted.c_str());
        for (uint32_t id : edits) {
            if (++round % 3 == 0)
                CtlEditSetText(id, L"");
            // The paste goes in at the front, before what earlier rounds left, so an edit that is
            // not emptied fills up and meets the limit.
            CtlEditSetSelection(id, 0, 0);
            Press(id, KEY_V, KEY_MOD_CTRL);
            Press(id, KEY_END);
            Press(id, KEY_LEFT, KEY_MOD_CTRL);
            Click(id, Vec2{30, 10});
            Draw();
            EXPECT_LE(CtlEditGetTextLength(id), 63u);
        }
    });
}

}  // namespace
