/*
 * Drives both rename dialogs through real frames, with typed characters, button notifications and
 * replies built by hand. The requests are recorded as text instead of being sent, and a parent
 * frame records what the dialogs report, so a test can compare both ends of a rename. The fixture
 * clears these shared records and installs the recorder before a dialog opens. Child codes and
 * notification numbers are written out as plain numbers, so renumbering them in the dialogs breaks
 * these tests.
 */
#include "ui/char/uichrename.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"

namespace {

// The names are copies, because the notification points into the dialog's state, which goes when
// the dialog is destroyed.
struct RenameNote {
    uint32_t id;
    std::wstring oldName, newName;
};
std::vector<RenameNote> s_renameNotes;
// The requests the dialogs sent: "event new-name/old-name" or "cancel type".
std::vector<std::wstring> s_renameRequests;

void RecordRename(uint32_t replyEvent, const wchar_t* newName, const wchar_t* oldName) {
    // For example "37 Rowan Ash/Aster Vale": the new name stands before the old one.
    s_renameRequests.push_back(std::to_wstring(replyEvent) + L" " + newName + L"/" + oldName);
}

void RecordCancel(uint32_t code) {
    s_renameRequests.push_back(L"cancel " + std::to_wstring(code));
}

const UiCharRenameRequests RECORDED_RENAMES = {RecordRename, RecordCancel};

uint32_t RenameParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Numbers below 6 are left to the default handling, so the records hold just the results of a
    // dialog.
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        RenameNote seen = {note.notifyId, L"", L""};
        if (note.notifyId == 6) {
            // The value points at two fixed-size names back to back, the old one first.
            // Notification 7 carries no names, so its strings stay empty.
            const auto* names = reinterpret_cast<const wchar_t*>(note.value);
            seen.oldName = names;
            seen.newName = names + GC_CHARACTER_NAME_CHARS;
        }
        s_renameNotes.push_back(seen);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The characters are added to what the box already holds, so a second call continues the name
// instead of replacing it.
void TypeInto(uint32_t edit, const std::wstring& text) {
    for (wchar_t c : text) {
        FrameMsgKey key = {uint32_t(c), 0, 0};
        IFrameSend(IFrameGet(edit), FRAME_MSG_CHAR, &key, nullptr);
    }
}

// The edit box inside a name entry control.
uint32_t EntryEdit(uint32_t dialog, uint32_t entryCode) {
    return FrameGetChild(FrameGetChild(dialog, entryCode), 1);
}

bool Alive(uint32_t frameId) {
    // A frame on its way out counts as gone, even while its id is still valid.
    return FrameIsValid(frameId) && !FrameIsDestroying(frameId);
}

std::wstring CodedText(uint32_t text) {
    TArray<wchar_t> coded;
    FrameSendMessage(text, CTLTEXT_MSG_GET_CODED_TEXT, nullptr, &coded);
    // Going through c_str() cuts the text at its first zero, so a terminator counted in the array
    // does not spoil the comparison.
    return std::wstring(coded.Ptr(), coded.Count()).c_str();
}

class UiChRenameTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_renameNotes.clear();
        s_renameRequests.clear();
        // Set before a test can open a dialog, so that no request reaches the game library.
        UiCharRenameTestSetRequests(&RECORDED_RENAMES);
        m_parent = FrameCreate(0, 0, 0, RenameParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        // The frames go first, while the recorder is still in place; then the real requests are
        // put back for other tests.
        FrameDestroy(m_parent);
        UiCharRenameTestSetRequests(nullptr);
    }
    uint32_t Open(FrameProc proc, uint32_t code) {
        // The create parameter is the address of a pointer to the name. It is static, so it stays
        // valid however long a dialog might look at it.
        static const wchar_t* s_oldName = L"Aster Vale";
        return FrameCreate(m_parent, 0, code, proc, &s_oldName, nullptr);
    }
    // A reply as the game library posts it.
    void Reply(uint32_t dialog, uint32_t event, uint32_t result, const wchar_t* newName, const wchar_t* oldName) {
        UiCharRenameReply reply = {result, {}, {}};
        // The copy fills the rest of the field with zeros; a name as long as the field would get
        // no terminator.
        std::wcsncpy(reply.newName, newName, GC_CHARACTER_NAME_CHARS);
        std::wcsncpy(reply.oldName, oldName, GC_CHARACTER_NAME_CHARS);
        FrameMsgApp app = {0, event, sizeof(reply), &reply};
        // Sent straight to the one dialog, so a test chooses which dialog sees which reply.
        IFrameSend(IFrameGet(dialog), FRAME_MSG_APP, &app, nullptr);
    }
    uint32_t m_parent = 0;
};

const uint32_t FORCED_CODE = 20;
// Code 4 is the name entry in the forced dialog but the box for the current name in the other one,
// whose name entry is 5.
const uint32_t FORCED_ENTRY = 4;
const uint32_t SERVICE_CODE = 19;
const uint32_t SERVICE_ENTRY = 5;
const uint32_t SERVICE_CURRENT = 4;

TEST(UiChRename, ARenameReplyForAnotherCharacterIsIgnoredAndTheServersNewNameTaken) {
    UiCharRenameReply reply = {0, L"Aster Vale", L"Old Name"};
    wchar_t name[GC_CHARACTER_NAME_CHARS] = L"-";
    EXPECT_FALSE(UiCharRenameReplyFor(reply, L"Other Name", name));
    // The buffer still holds what it held before: a rejected reply writes nothing.
    EXPECT_EQ(std::wstring(name), L"-");
    EXPECT_TRUE(UiCharRenameReplyFor(reply, L"Old Name", name));
    EXPECT_EQ(std::wstring(name), L"Aster Vale");
    // A name filling its field without a terminator comes out cut and terminated.
    for (wchar_t& c : reply.newName)
        c = L'a';
    EXPECT_TRUE(UiCharRenameReplyFor(reply, L"Old Name", name));
    EXPECT_EQ(std::wstring(name).size(), GC_CHARACTER_NAME_CHARS - 1);
}

TEST_F(UiChRenameTest, TheForcedRenameAcceptsOnlyANewName) {
    uint32_t dialog = Open(UiCharRenameProc, FORCED_CODE);
    uint32_t accept = FrameGetChild(dialog, 1);
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, 0)));
    EXPECT_FALSE(FrameIsEnabled(accept));
    // The old name typed in full is not a new one, so accept stays disabled; the "n" after it
    // makes "Aster Valen", which is.
    TypeInto(EntryEdit(dialog, FORCED_ENTRY), L"Aster Vale");
    EXPECT_FALSE(FrameIsEnabled(accept));
    TypeInto(EntryEdit(dialog, FORCED_ENTRY), L"n");
    EXPECT_TRUE(FrameIsEnabled(accept));
    // The dialog's enabled state rules both buttons and the name entry.
    FrameEnable(dialog, false);
    EXPECT_FALSE(FrameIsEnabled(accept));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, 0)));
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, FORCED_ENTRY)));
    FrameEnable(dialog, true);
    EXPECT_TRUE(FrameIsEnabled(accept));
    // Number 6 from a button is its click. Child 0 is cancel and child 1 is accept.
    FrameNotify(FrameGetChild(dialog, 0), 6, 0, nullptr);
    ASSERT_EQ(s_renameNotes.size(), 1u);
    EXPECT_EQ(s_renameNotes[0].id, 7u);
    EXPECT_FALSE(Alive(dialog));
}

// Cancelled, the wait box goes and the dialog stays; another character's reply and a reply of the
// other dialog's kind change nothing; renamed, the parent learns the name the server gave.
TEST_F(UiChRenameTest, TheForcedRenameWaitsForItsReply) {
    uint32_t dialog = Open(UiCharRenameProc, FORCED_CODE);
    // The name entry tidies what is typed: the request below carries "Rowan Ash", with capitals
    // and a single space.
    TypeInto(EntryEdit(dialog, FORCED_ENTRY), L"rowan  ash");
    FrameNotify(FrameGetChild(dialog, 1), 6, 0, nullptr);
    EXPECT_FALSE(FrameIsEnabled(dialog));
    uint32_t wait = FrameGetChild(dialog, 2);
    ASSERT_TRUE(wait);
    // The wait box's button cancels the request; the cancelled reply closes the box.
    FrameNotify(wait, 7, 0, nullptr);
    // 37 is the event that answers a forced rename, 19 the type of the request to cancel. The box
    // is still there afterwards, since a cancel merely asks for the request to end.
    EXPECT_EQ(s_renameRequests, (std::vector<std::wstring>{L"37 Rowan Ash/Aster Vale", L"cancel 19"}));
    EXPECT_TRUE(Alive(wait));
    // The first reply names another character and the second has the other dialog's event, so each
    // fails a different check.
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 1, L"Rowan Ash", L"Other");
    Reply(dialog, GC_EVENT_RENAME_CHARACTER_SERVICE, 1, L"Rowan Ash", L"Aster Vale");
    EXPECT_TRUE(Alive(wait));
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 1, L"Rowan Ash", L"Aster Vale");
    EXPECT_FALSE(Alive(wait));
    EXPECT_TRUE(FrameIsEnabled(dialog));
    // The typed name survived the cancel, which is why accept is enabled again without further
    // typing.
    EXPECT_TRUE(FrameIsEnabled(FrameGetChild(dialog, 1)));
    EXPECT_TRUE(s_renameNotes.empty());
    // A reply when no request is out is no answer of ours.
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 0, L"Rowan Ash", L"Aster Vale");
    EXPECT_TRUE(s_renameNotes.empty());
    // The second request goes out with the name kept from the first, and this time result 0 ends
    // the dialog.
    FrameNotify(FrameGetChild(dialog, 1), 6, 0, nullptr);
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 0, L"Rowan Ash", L"Aster Vale");
    ASSERT_EQ(s_renameNotes.size(), 1u);
    EXPECT_EQ(s_renameNotes[0].id, 6u);
    EXPECT_EQ(s_renameNotes[0].oldName, L"Aster Vale");
    EXPECT_EQ(s_renameNotes[0].newName, L"Rowan Ash");
    EXPECT_FALSE(Alive(dialog));
}

TEST_F(UiChRenameTest, AServerErrorOpensTheErrorDialogAndKeepsTheRename) {
    uint32_t dialog = Open(UiCharRenameProc, FORCED_CODE);
    TypeInto(EntryEdit(dialog, FORCED_ENTRY), L"Rowan Ash");
    FrameNotify(FrameGetChild(dialog, 1), 6, 0, nullptr);
    // 25 is neither success nor cancelled, so the wait box, child 2, gives way to the error
    // dialog, child 3, and the parent hears nothing.
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 25, L"Rowan Ash", L"Aster Vale");
    EXPECT_TRUE(FrameGetChild(dialog, 3));
    EXPECT_FALSE(FrameGetChild(dialog, 2));
    EXPECT_TRUE(FrameIsEnabled(dialog));
    EXPECT_TRUE(s_renameNotes.empty());
}

TEST_F(UiChRenameTest, TheRenameNeedsTheCurrentNameTypedAndAConfirmation) {
    uint32_t dialog = Open(UiCharRenameServiceProc, SERVICE_CODE);
    uint32_t accept = FrameGetChild(dialog, 1);
    uint32_t mark = FrameGetChild(dialog, 11);
    uint32_t matchText = FrameGetChild(dialog, 12);
    // Reads the mark's picture anew at each call, since it changes while the test types.
    auto markImage = [&] {
        uint32_t index = 0;
        CtlImageListGetImageIndex(mark, &index);
        return index;
    };
    // Image 3 and text 87735 stand for a current name not yet matched; image 1 and text 87736
    // replace them once it is.
    EXPECT_EQ(markImage(), 3u);
    EXPECT_EQ(CodedText(matchText), TextEncode(87735));
    TypeInto(EntryEdit(dialog, SERVICE_ENTRY), L"Rowan Ash");
    // A new name alone is not enough here, unlike in the forced dialog.
    EXPECT_FALSE(FrameIsEnabled(accept));
    // The leading space and the small letters must not matter: the text still counts as the
    // current name.
    TypeInto(FrameGetChild(dialog, SERVICE_CURRENT), L" aster vale");
    EXPECT_EQ(markImage(), 1u);
    EXPECT_EQ(CodedText(matchText), TextEncode(87736));
    EXPECT_TRUE(FrameIsEnabled(accept));
    FrameNotify(accept, 6, 0, nullptr);
    // Accept opens a confirmation as child 13 first, and nothing is requested until that box
    // reports 11.
    uint32_t box = FrameGetChild(dialog, 13);
    ASSERT_TRUE(box);
    EXPECT_TRUE(s_renameRequests.empty());
    FrameNotify(box, 11, 0, nullptr);
    EXPECT_EQ(s_renameRequests, std::vector<std::wstring>{L"203 Rowan Ash/Aster Vale"});
    EXPECT_TRUE(FrameGetChild(dialog, 2));
    EXPECT_FALSE(FrameIsEnabled(dialog));
    // The forced rename's reply is not this one's.
    Reply(dialog, GC_EVENT_RENAME_CHARACTER, 0, L"Rowan Ash", L"Aster Vale");
    EXPECT_TRUE(s_renameNotes.empty());
    Reply(dialog, GC_EVENT_RENAME_CHARACTER_SERVICE, 0, L"Rowan Ash", L"Aster Vale");
    ASSERT_EQ(s_renameNotes.size(), 1u);
    EXPECT_EQ(s_renameNotes[0].newName, L"Rowan Ash");
}

TEST_F(UiChRenameTest, TheCurrentNameAsTheNewOneIsNoRename) {
    uint32_t dialog = Open(UiCharRenameServiceProc, SERVICE_CODE);
    TypeInto(FrameGetChild(dialog, SERVICE_CURRENT), L"Aster Vale");
    // The current name matches, so the one thing holding accept back is that the new name equals
    // it.
    TypeInto(EntryEdit(dialog, SERVICE_ENTRY), L"Aster Vale");
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, 1)));
}

struct PlacedChild {
    Vec2 position, size;
};

PlacedChild Placed(uint32_t dialog, uint32_t code) {
    PlacedChild placed = {};
    // The position is the lower left corner: y grows upward, so position plus size is the top
    // edge.
    FrameGetRects(FrameGetChild(dialog, code), &placed.position, &placed.size, nullptr, nullptr);
    return placed;
}

// Children run down from the top in their order, the buttons last and side by side, each at least
// 100 wide; measured, neither dialog asks for more than 450 across.
TEST_F(UiChRenameTest, TheDialogsStackTheirChildrenDownward) {
    const struct {
        FrameProc proc;
        uint32_t code;
        // The children from top to bottom. The button row is represented by accept, child 1, as
        // cancel stands beside it.
        std::vector<uint32_t> column;
    } cases[] = {
        {UiCharRenameProc, FORCED_CODE, {5, FORCED_ENTRY, 1}},
        {UiCharRenameServiceProc, SERVICE_CODE, {7, SERVICE_CURRENT, 12, 8, SERVICE_ENTRY, 1}},
    };
    for (const auto& c : cases) {
        uint32_t dialog = Open(c.proc, c.code);
        FrameSetRect(dialog, Vec2{0, 0}, Vec2{440, 600});
        // The rectangles are settled by the layout pass; read before it, they would not reflect
        // the size just set.
        IFrameLayoutPass();
        // Starts above any real position, so the first child passes; after that a child's top may
        // not lie above the bottom of the one before it.
        float previous = 1e9f;
        for (uint32_t child : c.column) {
            PlacedChild placed = Placed(dialog, child);
            EXPECT_LE(placed.position.y + placed.size.y, previous + 0.01f) << c.code << " " << child;
            previous = placed.position.y;
        }
        PlacedChild accept = Placed(dialog, 1);
        PlacedChild cancel = Placed(dialog, 0);
        // The two buttons share their top edge, though not necessarily their height.
        EXPECT_EQ(accept.position.y + accept.size.y, cancel.position.y + cancel.size.y) << c.code;
        EXPECT_GE(cancel.position.x, accept.position.x + accept.size.x) << c.code;
        EXPECT_GE(accept.size.x, 100.0f) << c.code;
        EXPECT_GE(cancel.size.x, 100.0f) << c.code;
        Vec2 measured;
        // Far more room is offered than a dialog may ask for, so the limit of 450 is what counts.
        // The answer must still hold the row of buttons as it was laid out.
        FrameMeasure(&measured, dialog, Vec2{2000, 2000});
        EXPECT_LE(measured.x, 450.0f) << c.code;
        EXPECT_GE(measured.x, cancel.position.x + cancel.size.x - accept.position.x) << c.code;
        // Removed before the next dialog opens, so each case is laid out alone.
        FrameDestroy(dialog);
    }
    uint32_t service = Open(UiCharRenameServiceProc, SERVICE_CODE);
    FrameSetRect(service, Vec2{0, 0}, Vec2{440, 600});
    IFrameLayoutPass();
    // The box for the current name has a fixed width, and the text about the match starts 32 to
    // the right of its mark.
    EXPECT_EQ(Placed(service, SERVICE_CURRENT).size.x, 250.0f);
    EXPECT_EQ(Placed(service, 12).position.x - Placed(service, 11).position.x, 32.0f);
}

}  // namespace
