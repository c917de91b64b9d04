/*
 * Drives a real dialog under a parent frame that records the notifications it receives. Cells,
 * keys and buttons are reached by their child codes, and clicks are imitated by sending the
 * button's notification, so no mouse input is needed. The tests read back the cells' coded text,
 * the typed answer and the state of the submit button, and run layout passes where positions
 * matter.
 */
#include "ui/account/actmatrixdlg.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "ui/account/actmatrix.h"

namespace {

// Filled by MatrixParentProc and shared by the tests, so SetUp empties it.
std::vector<std::pair<uint32_t, std::wstring>> s_matrixNotes;

uint32_t MatrixParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // A value other than 0 is the answer's address. The text is copied at once, because the
        // buffer belongs to MatrixSubmit and is gone when that returns; cancelling sends 0 and is
        // kept as an empty text.
        s_matrixNotes.emplace_back(note.notifyId, note.value ? reinterpret_cast<const wchar_t*>(note.value) : L"");
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring MatrixCellText(uint32_t cell) {
    TArray<wchar_t> coded;
    FrameSendMessage(FrameGetChild(cell, ACT_MATRIX_CELL_CHILD_TEXT), CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &coded);
    // Going through c_str ends the text at its first zero, so a terminator counted in the array
    // does not upset the comparison.
    return std::wstring(coded.Ptr(), coded.Count()).c_str();
}

// Encodes a character as a cell is expected to, so that cells can be compared by their coded text.
std::wstring Shown(const wchar_t* character) {
    return TextEncodeArgs(8, TEXT_PARAM_STR1, character, TEXT_PARAM_END);
}

class ActMatrixDlgTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_matrixNotes.clear();
        m_parent = FrameCreate(0, 0, 0, MatrixParentProc, nullptr, nullptr);
    }
    void TearDown() override { FrameDestroy(m_parent); }
    uint32_t Open(const uint32_t* challenge) {
        m_dialog = FrameCreate(m_parent, 0, 2, ActMatrixCardProc, const_cast<uint32_t*>(challenge), nullptr);
        return m_dialog;
    }
    uint32_t Cell(uint32_t code) {
        // Two steps down: child 5 of the dialog is the grid, and the list inside it knows the
        // cells by their codes.
        uint32_t list = FrameGetChild(FrameGetChild(m_dialog, 5), ACT_MATRIX_GRID_CHILD_LIST);
        return CtlFrameListGetItemFrameId(list, code);
    }
    // Sends the click of a keypad button, so the press takes the whole way through the keypad and
    // the dialog to the edit box.
    void Key(uint32_t code) { FrameNotify(FrameGetChild(FrameGetChild(m_dialog, 6), code), 6, 0, nullptr); }
    std::wstring Answer() {
        wchar_t text[64] = {};
        CtlEditGetText(FrameGetChild(m_dialog, 3), text, 64);
        return text;
    }
    bool SubmitEnabled() { return FrameIsEnabled(FrameGetChild(m_dialog, 2)); }
    uint32_t m_parent = 0;
    uint32_t m_dialog = 0;
};

// The fields are marked in the order asked, two of them in one row; headers letter the columns
// and number the rows; the corner and the other fields show nothing.
TEST_F(ActMatrixDlgTest, TheGridMarksTheAskedFieldsInOrder) {
    // Field 80 is cell 99, field 40 cell 55 and field 44 cell 59: 44 / 9 + 1 = 5 and 44 % 9 + 1 =
    // 9.
    const uint32_t challenge[] = {80, 40, 44};
    Open(challenge);
    EXPECT_EQ(MatrixCellText(Cell(99)), Shown(L"1"));
    EXPECT_EQ(MatrixCellText(Cell(55)), Shown(L"2"));
    EXPECT_EQ(MatrixCellText(Cell(59)), Shown(L"3"));
    EXPECT_EQ(MatrixCellText(Cell(1)), Shown(L"A"));
    EXPECT_EQ(MatrixCellText(Cell(9)), Shown(L"I"));
    EXPECT_EQ(MatrixCellText(Cell(10)), Shown(L"1"));
    EXPECT_EQ(MatrixCellText(Cell(90)), Shown(L"9"));
    EXPECT_EQ(MatrixCellText(Cell(0)), L"");
    // Cell 11 is field 0, which was not asked.
    EXPECT_EQ(MatrixCellText(Cell(11)), L"");
    // Rows of ten from the top.
    FrameSetRect(m_dialog, Vec2{0, 0}, Vec2{600, 500});
    IFrameLayoutPass();
    Vec2 corner, field, cellSize, gridSize;
    FrameGetRects(Cell(0), &corner, &cellSize, &gridSize, nullptr);
    FrameGetRects(Cell(99), &field, nullptr, nullptr, nullptr);
    EXPECT_NEAR(gridSize.x, 256, 0.01f);
    EXPECT_NEAR(cellSize.x, 25.6f, 0.01f);
    EXPECT_NEAR(corner.x, 0, 0.01f);
    // The corner cell's upper edge meets the top of the grid, since y counts up from the bottom.
    EXPECT_NEAR(corner.y + cellSize.y, gridSize.y, 0.01f);
    EXPECT_NEAR(field.x, 9 * 25.6f, 0.01f);
    EXPECT_NEAR(field.y, 0, 0.01f);
}

TEST_F(ActMatrixDlgTest, TheKeypadTypesUpToThirtyOneDigitsAndClears) {
    const uint32_t challenge[] = {0, 40, 80};
    Open(challenge);
    EXPECT_FALSE(SubmitEnabled());
    Key(7);
    // Zero is a digit like the others and must not be taken for a missing value.
    Key(0);
    EXPECT_EQ(Answer(), L"70");
    EXPECT_TRUE(SubmitEnabled());
    Key(ACT_MATRIX_KEYPAD_CLEAR);
    EXPECT_EQ(Answer(), L"");
    EXPECT_FALSE(SubmitEnabled());
    // Of the forty presses the first 31 stay, three runs of 0 to 9 and one more 0; the last nine
    // are dropped.
    for (uint32_t n = 0; n < 40; ++n)
        Key(n % 10);
    EXPECT_EQ(Answer(), L"0123456789012345678901234567890");
    Key(ACT_MATRIX_KEYPAD_CLEAR);
    Key(4);
    FrameNotify(FrameGetChild(m_dialog, 2), 6, 0, nullptr);
    EXPECT_EQ(Answer(), L"");
    EXPECT_FALSE(SubmitEnabled());
    FrameNotify(FrameGetChild(m_dialog, 1), 6, 0, nullptr);
    // The answer arrives as it was before the box was emptied, and cancelling follows it.
    EXPECT_EQ(s_matrixNotes, (std::vector<std::pair<uint32_t, std::wstring>>{{7, L"4"}, {6, L""}}));
}

// Every layout deals the digits to the ten slots anew: each slot gets one digit, and the order
// changes from one layout to the next.
TEST_F(ActMatrixDlgTest, EveryLayoutDealsTheKeysAnew) {
    const uint32_t challenge[] = {0, 40, 80};
    Open(challenge);
    uint32_t keypad = FrameGetChild(m_dialog, 6);
    // The dialog's own first layout gave the keypad another height.
    FrameSetRect(keypad, Vec2{0, 0}, Vec2{149, 200});
    IFrameLayoutPass();
    std::set<std::vector<std::pair<float, float>>> layouts;
    for (uint32_t n = 0; n < 8; ++n) {
        // Another width each round, so that every pass has a changed rectangle to lay out.
        FrameSetRect(keypad, Vec2{0, 0}, Vec2{150 + float(n), 200});
        IFrameLayoutPass();
        std::vector<std::pair<float, float>> places;
        std::set<std::pair<float, float>> distinct;
        for (uint32_t digit = 0; digit < ACT_MATRIX_KEYS; ++digit) {
            Vec2 position;
            FrameGetRects(FrameGetChild(keypad, digit), &position, nullptr, nullptr, nullptr);
            // Kept in the order of the digits, so two rounds compare equal only if each digit has
            // the same place in both.
            places.emplace_back(position.x, position.y);
            distinct.insert(places.back());
        }
        // Fewer than ten distinct places would mean that two digits share a slot.
        EXPECT_EQ(distinct.size(), ACT_MATRIX_KEYS);
        layouts.insert(places);
    }
    // One repeated layout may be chance. A fair shuffle deals eight equal ones with a chance of 1
    // in 10! to the seventh power.
    EXPECT_GT(layouts.size(), 1u);
}

}  // namespace
