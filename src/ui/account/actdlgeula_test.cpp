/*
 * These tests check what the licence dialog reports, how it fills its list and which file it
 * picks. The first opens it under EulaParentProc, which collects the answers in s_eulaNotes, and
 * clicks a button by sending the notification itself. The second writes an agreement file where
 * the dialog will look for it, then counts on a layout pass to wrap it. The last calls ActEulaFile
 * directly.
 */
#include "ui/account/actlogin.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "ui/uilanguage.h"

namespace {

std::vector<std::pair<uint32_t, uintptr_t>> s_eulaNotes;

uint32_t EulaParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The value is kept as a number: the version when accepted, 0 when declined.
        s_eulaNotes.emplace_back(note.notifyId, note.value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The agreement files are missing here: the list stays empty, yet accepting reports the row's version.
TEST(ActDlgEula, AcceptingReportsTheRowsVersionAndDisablesBothButtons) {
    const struct {
        uintptr_t territory;
        uint32_t button, note;
        // The first case opens territory 2, clicks child 2 (accept) and expects notification 6
        // with version 23. The last clicks child 3 (decline) and expects 7 with 0.
        uintptr_t value;
    } cases[] = {{2, 2, 6, 23}, {0, 2, 6, 17}, {3, 3, 7, 0}};
    for (const auto& c : cases) {
        s_eulaNotes.clear();
        uint32_t parent = FrameCreate(0, 0, 0, EulaParentProc, nullptr, nullptr);
        uint32_t dialog = FrameCreate(parent, 0, 10, ActDlgEulaProc, reinterpret_cast<void*>(c.territory), nullptr);
        FrameSetRect(dialog, Vec2{0, 0}, Vec2{400, 300});
        IFrameLayoutPass();
        EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, 2)));
        FrameNotify(FrameGetChild(dialog, c.button), 6, 0, nullptr);
        ASSERT_EQ(s_eulaNotes.size(), 1u) << c.territory;
        EXPECT_EQ(s_eulaNotes[0].first, c.note);
        EXPECT_EQ(s_eulaNotes[0].second, c.value);
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, 2)));
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, 3)));
        FrameDestroy(parent);
    }
}

// An agreement that is there is wrapped into lines of the list, one item per line.
TEST(ActDlgEula, TheAgreementIsWrappedIntoLines) {
    // The text starts with a byte order mark, which the dialog has to skip.
    std::wstring text = L"\xFEFF";
    for (int i = 0; i < 200; ++i)
        text += L"agreement ";
    HFile file = FileOpen(ActEulaFile(0, UiGetCurrentLanguage(0)), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, text.data(), uint32_t(text.size() * sizeof(wchar_t))));
    HandleClose(file);
    uint32_t dialog = FrameCreate(0, 0, 10, ActDlgEulaProc, reinterpret_cast<void*>(uintptr_t(0)), nullptr);
    FrameSetRect(dialog, Vec2{0, 0}, Vec2{400, 300});
    // The lines are made during layout, so without this pass the list would still be empty.
    IFrameLayoutPass();
    uint32_t page = CtlViewGetPageFrame(FrameGetChild(dialog, 1));
    EXPECT_FALSE(CtlFrameListIsEmpty(page));
    // An item with code 1 proves a second line: 2000 characters do not fit into one 380 wide.
    EXPECT_TRUE(CtlFrameListGetItemFrameId(page, 1));
    FrameDestroy(dialog);
}

TEST(ActDlgEula, LanguagesPastTheRowUseItsFirstFile) {
    EXPECT_EQ(std::wstring(ActEulaFile(2, 11)), std::wstring(ActEulaFile(2, 0)));
    EXPECT_EQ(std::wstring(ActEulaFile(2, 255)), std::wstring(ActEulaFile(2, 0)));
    // Language 9 still lies within the row and has a file of its own, while 11 and 255 above fall
    // back to the first.
    EXPECT_NE(std::wstring(ActEulaFile(2, 9)), std::wstring(ActEulaFile(2, 0)));
}

}  // namespace
