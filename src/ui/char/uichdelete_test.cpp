/*
 * Checks the typed-name comparison on its own and then the delete dialog as a child of a test
 * frame. The dialog tests reach its parts by child code: 1 is the edit box, 2 the delete button
 * and 3 the cancel button. Typing goes in as character messages and the click as a notification
 * from the button, so both take the dialog's normal path through its procedure. What the dialog
 * tells its parent is collected in two globals, which have to be cleared before use.
 */
#include "ui/char/uichdelete.h"

#include <gtest/gtest.h>

#include <cwchar>
#include <string>
#include <vector>

#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"

namespace {

// Extra spaces and wrong capitals are forgiven. A missing space is not, because "AsterVale"
// normalises as one word.
TEST(UiChDelete, TypedNamesAreNormalisedBeforeTheyAreCompared) {
    const struct {
        const wchar_t* typed;
        bool matches;
    } cases[] = {
        {L"Aster Vale", true},   {L"  aster   vale ", true}, {L"ASTER VALE", true},
        {L"Aster Vales", false}, {L"AsterVale", false},     {L"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UiCharTypedNameMatches(c.typed, L"Aster Vale"), c.matches) << std::wstring(c.typed).size();
}

// A frame procedure is a plain function with no test object to write to, so it leaves its results
// here.
std::vector<uint32_t> s_deleteNotes;
std::wstring s_deletedName;

uint32_t DeleteParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Lower notification numbers are not of interest here and go to the default procedure.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        s_deleteNotes.push_back(note.notifyId);
        // Assigning to a string copies the characters now, before the dialog frees the name that
        // the value points at.
        if (note.notifyId == 6)
            s_deletedName = reinterpret_cast<const wchar_t*>(note.value);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

TEST(UiChDelete, DeleteNeedsTheTypedName) {
    s_deleteNotes.clear();
    uint32_t parent = FrameCreate(0, 0, 0, DeleteParentProc, nullptr, nullptr);
    const wchar_t* name = L"Aster Vale";
    // Passes the address of the pointer, since the dialog expects a pointer to the name pointer.
    uint32_t dialog = FrameCreate(parent, 0, 15, UiCharDeleteProc, &name, nullptr);
    uint32_t remove = FrameGetChild(dialog, 2);
    EXPECT_FALSE(FrameIsEnabled(remove));
    // Each character changes the text and so makes the dialog check the name again. The lower case
    // and double space show that the button follows the normalised text.
    for (wchar_t c : std::wstring(L"aster  vale")) {
        FrameMsgKey key = {uint32_t(c), 0, 0};
        IFrameSend(IFrameGet(FrameGetChild(dialog, 1)), FRAME_MSG_CHAR, &key, nullptr);
    }
    EXPECT_TRUE(FrameIsEnabled(remove));
    // Stands in for a click on the delete button.
    FrameNotify(remove, 6, 0, nullptr);
    EXPECT_EQ(s_deleteNotes, std::vector<uint32_t>{6});
    EXPECT_EQ(s_deletedName, L"Aster Vale");
    // Accepts a dialog that is already gone as well as one still being destroyed.
    EXPECT_FALSE(FrameIsValid(dialog) && !FrameIsDestroying(dialog));
    FrameDestroy(parent);
}

}  // namespace

namespace {

// The buttons sit side by side under the edit box, each at least 120 wide; measured, the dialog
// is at least 240 wide.
TEST(UiChDelete, TheButtonsSitSideBySideUnderTheEditBox) {
    uint32_t parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    const wchar_t* name = L"Aster Vale";
    uint32_t dialog = FrameCreate(parent, 0, 15, UiCharDeleteProc, &name, nullptr);
    // Gives the dialog a size to lay out; the rectangles are read only after the layout pass.
    FrameSetRect(dialog, Vec2{0, 0}, Vec2{400, 300});
    IFrameLayoutPass();
    Vec2 edit, remove, removeSize, cancel, cancelSize;
    FrameGetRects(FrameGetChild(dialog, 1), &edit, nullptr, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, 2), &remove, &removeSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, 3), &cancel, &cancelSize, nullptr, nullptr);
    // With y pointing up, the buttons' top edge must not lie above the bottom of the edit box;
    // 0.01 allows for rounding.
    EXPECT_LT(remove.y + removeSize.y, edit.y + 0.01f);
    EXPECT_EQ(remove.y, cancel.y);
    EXPECT_GE(cancel.x, remove.x + removeSize.x);
    EXPECT_GE(removeSize.x, 120.0f);
    EXPECT_GE(cancelSize.x, 120.0f);
    Vec2 measured;
    // No room is offered, so the width has to come from the dialog's own minimum or its contents.
    FrameMeasure(&measured, dialog, Vec2{0, 0});
    EXPECT_GE(measured.x, 240.0f);
    FrameDestroy(parent);
}

}  // namespace
