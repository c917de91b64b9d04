// The auto-complete edit: what a run of keys shows in the list and leaves in the edit, how a new
// word set keeps and drops rows, what a click and the focus do, and where the list hangs.
#include <gtest/gtest.h>

#include <string>

#include "engine/controls/ctledit_test.h"
#include "engine/controls/ctleditac.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltextsel.h"
#include "engine/controls/ctlview.h"

namespace {

// The words decode for real from string 1, which shows its literal parameter.
class CtlEditAcTest : public CtlEditTest {
protected:
    static void SetUpTestSuite() {
        FrameTestRegisterFonts();
        GrTestPutArchiveFile(EDIT_STRINGS_FILE, StrFileBuild({{1, L"%str1%"}}, 0, EDIT_STRINGS_PER_FILE, {}));
    }
    // Sets the coded forms of `words` as the edit's word set.
    void SetWords(uint32_t id, std::initializer_list<const wchar_t*> words) {
        std::wstring set;
        for (const wchar_t* word : words)
            set += std::wstring(TextEncodeArgs(1, TEXT_PARAM_STR1, word, TEXT_PARAM_END)) + L'\0';
        CtlEditAutoCompleteSetWords(id, set.c_str(), uint32_t(set.size()));
    }
    // An auto-complete edit with the focus and the words abc, abd and xyz, its lower edge at `y`.
    uint32_t AcEdit(uint32_t style = 0, float y = 300) {
        uint32_t id = FrameCreate(m_parent, style, EDIT_CODE, CtlEditAutoCompleteProc, nullptr, nullptr);
        FrameSetRect(id, Vec2{10, y}, Vec2{208, 28});
        SetWords(id, {L"abc", L"abd", L"xyz"});
        FrameSetFocus(id);
        IFrameLayoutPass();
        return id;
    }
    uint32_t Rows(uint32_t id) {
        uint32_t list = FrameGetChild(id, CTL_EDIT_AC_CHILD_CANDIDATE_LIST);
        return list ? CtlViewGetPageFrame(list) : 0;
    }
    // Lets the rows decode (a bounded wait).
    void AwaitRows(uint32_t id) {
        auto decoded = [&] {
            uint32_t rows = Rows(id);
            for (uint32_t row = rows ? FrameGetRelative(rows, FRAME_REL_FIRST_CHILD, 0) : 0; row;
                 row = FrameGetRelative(rows, FRAME_REL_NEXT_SIBLING, row)) {
                TArray<wchar_t> text;
                CtlTextSelectableGetText(row, &text);
                if (!text.Count() || !text.Ptr()[0])
                    return false;
            }
            return true;
        };
        for (int i = 0; i < 2000 && !decoded(); ++i) {
            TextUpdate(32);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // The shown rows' texts in order, a "*" before the selected one; "-" without a list.
    std::wstring Shown(uint32_t id) {
        uint32_t rows = Rows(id);
        if (!rows)
            return L"-";
        CtlFrameListSelection selection = CtlFrameListGetSelection(rows);
        std::wstring shown;
        for (uint32_t row = FrameGetRelative(rows, FRAME_REL_FIRST_CHILD, 0); row;
             row = FrameGetRelative(rows, FRAME_REL_NEXT_SIBLING, row)) {
            if (!FrameIsShown(row))
                continue;
            TArray<wchar_t> text;
            CtlTextSelectableGetText(row, &text);
            bool selected = selection.hasSelection && selection.code == FrameGetChildCode(row);
            shown += std::wstring(selected ? L"*" : L"") + text.Ptr() + L" ";
        }
        return shown;
    }
    // Types the script: "v" is Down, "^" Up, "<" Backspace, anything else a character; the rows
    // decode after each key.
    void Play(uint32_t id, const std::wstring& script) {
        for (wchar_t c : script) {
            if (c == L'v' || c == L'^' || c == L'<')
                Press(id, c == L'v' ? KEY_DOWN : c == L'^' ? KEY_UP : KEY_BACKSPACE);
            else
                Type(id, std::wstring(1, c));
            AwaitRows(id);
        }
    }
};

TEST_F(CtlEditAcTest, TypingCompletesWithTheFirstShownWordAndUpAndDownWalkTheList) {
    struct Case {
        const wchar_t* script;
        const wchar_t* edit;  // "[" the anchor, "|" the cursor
        const wchar_t* shown;
    };
    // The list is there from the focus gain on, its rows decoded before the first key.
    const Case cases[] = {
        {L"", L"|", L"abc abd xyz "},
        {L"a", L"a[bc|", L"abc abd "},
        {L"ab", L"ab[c|", L"abc abd "},
        {L"AB", L"ab[c|", L"abc abd "},
        {L"xy", L"xy[z|", L"xyz "},
        // Backspace takes the completed tail and does not complete again.
        {L"ab<", L"ab|", L"abc abd "},
        {L"a<", L"a|", L"abc abd "},
        {L"abv", L"abc|", L"*abc abd "},
        {L"ab^", L"abd|", L"abc *abd "},
        {L"abvv", L"abd|", L"abc *abd "},
        // Past the last row the selection goes and the typed text comes back.
        {L"abvvv", L"ab|", L"abc abd "},
        {L"q", L"q|", L""},
        {L"qv", L"q|", L""},
    };
    for (const Case& c : cases) {
        uint32_t id = AcEdit(CTL_EDIT_AC_STYLE_LIST_ALWAYS);
        AwaitRows(id);
        Play(id, c.script);
        EXPECT_EQ(Marked(id), c.edit) << c.script;
        EXPECT_EQ(Shown(id), c.shown) << c.script;
        FrameDestroy(id);
    }
}

TEST_F(CtlEditAcTest, ANewWordSetKeepsKnownRowsAndDropsMissingOnes) {
    uint32_t id = AcEdit(CTL_EDIT_AC_STYLE_LIST_ALWAYS);
    AwaitRows(id);
    EXPECT_EQ(Shown(id), L"abc abd xyz ");
    uint32_t abd =
        FrameGetRelative(Rows(id), FRAME_REL_NEXT_SIBLING, FrameGetRelative(Rows(id), FRAME_REL_FIRST_CHILD, 0));
    uint32_t abdCode = FrameGetChildCode(abd);
    SetWords(id, {L"ABD", L"aa", L"xyz"});
    AwaitRows(id);
    EXPECT_EQ(Shown(id), L"aa abd xyz ");
    EXPECT_EQ(CtlFrameListGetItemFrameId(Rows(id), abdCode), abd);
}

TEST_F(CtlEditAcTest, AClickedRowFillsTheEditAndTheFocusOwnsTheList) {
    uint32_t id = AcEdit();
    Play(id, L"x");
    uint32_t row = FrameGetRelative(Rows(id), FRAME_REL_LAST_CHILD, 0);
    FrameNotify(row, CTLTEXTSEL_NOTIFY_CLICK, 0, nullptr);
    EXPECT_EQ(Marked(id), L"[xyz|");
    EXPECT_EQ(Shown(id), L"-");
    Play(id, L"a");
    EXPECT_EQ(Shown(id), L"abc abd ");
    // An emptied text takes the list away.
    Play(id, L"<");
    EXPECT_EQ(Marked(id), L"|");
    EXPECT_EQ(Shown(id), L"-");
    FrameSetFocus(0);
    EXPECT_EQ(Shown(id), L"-");
    uint32_t always = AcEdit(CTL_EDIT_AC_STYLE_LIST_ALWAYS);
    AwaitRows(always);
    EXPECT_EQ(Shown(always), L"abc abd xyz ");
}

TEST_F(CtlEditAcTest, TheListHangsBelowTheEditUnlessThatLeavesTheScreen) {
    struct Case {
        float editBottom;
        float listBottom;  // in the parent's coordinates
    };
    for (const Case& c : {Case{300, 300 - 0}, Case{10, 10 + 28}}) {
        uint32_t id = AcEdit(CTL_EDIT_AC_STYLE_LIST_ALWAYS, c.editBottom);
        AwaitRows(id);
        IFrameLayoutPass();
        uint32_t list = FrameGetChild(id, CTL_EDIT_AC_CHILD_CANDIDATE_LIST);
        Vec2 size = {0, 0};
        FrameGetRects(list, nullptr, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(size.x, 208) << c.editBottom;
        EXPECT_GT(size.y, 0) << c.editBottom;
        Vec2 corner = {0, 0};
        FrameConvertPoint(&corner, list, Vec2{0, 0}, m_parent);
        float expected = c.editBottom < 100 ? c.listBottom : c.editBottom - size.y;
        EXPECT_FLOAT_EQ(corner.x, 10) << c.editBottom;
        EXPECT_FLOAT_EQ(corner.y, expected) << c.editBottom;
        FrameDestroy(id);
    }
}

}  // namespace
