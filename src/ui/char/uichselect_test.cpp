/*
 * These tests run the character select screen under a parent frame whose procedure records what
 * the screen tells it, so a test compares behaviour as a string of notification ids in order of
 * arrival. Each test fills the global character list and login state first and only then calls
 * Open, because the screen reports its list while it is being created. Clicks and server replies
 * are then fed in as frame notifications and app messages. The list and the record of notes are
 * cleared by the fixture, but the login name and the order preference are not, so the tests that
 * change them put them back or set them themselves.
 */
#include "ui/char/uichselect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "client/pref/pref.h"
#include "engine/controls/ctldroplist.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frform.h"
#include "engine/gr/grmodelint.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"
#include "testkit/child.h"
#include "testkit/linux.h"
#include "ui/char/uichlist.h"
#include "ui/char/uichmodel.h"

namespace {

// The name is copied out of the notification, so a note stays readable after the memory its value
// pointed to has changed.
struct SelectNote {
    uint32_t id;
    bool hasRecord;
    std::wstring name;
};
// Shared by the parent's procedure and the tests. A test clears it halfway to compare only what
// its next step causes.
std::vector<SelectNote> s_selectNotes;
// Holds the last play record received. SetUp does not reset it, so it means something only after a
// 14 has been seen.
UiCharPlayRecord s_played;

uint32_t SelectParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The screen's own ids start at 6, so lower ones, and other messages, get the default handling
    // and never reach the notes.
    if (hdr->msgId != FRAME_MSG_NOTIFY || static_cast<const FrameNotifyRecord*>(data)->notifyId < 6)
        return FrameDefProc(hdr, data, result);
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    SelectNote seen = {note.notifyId, false, L""};
    if (note.notifyId == UI_CHAR_SELECT_NOTIFY_ENTRY) {
        // The value points to two pointers, record and model. A null record marks an empty slot
        // and leaves hasRecord false and the name empty.
        const auto* pair = reinterpret_cast<void* const*>(note.value);
        seen.hasRecord = pair[0] != nullptr;
        if (pair[0])
            seen.name = static_cast<const GcCharacterEntry*>(pair[0])->name;
    } else if (note.notifyId == UI_CHAR_SELECT_NOTIFY_SELECTED && note.value) {
        seen.name = reinterpret_cast<const wchar_t*>(note.value);
    } else if (note.notifyId == UI_CHAR_SELECT_NOTIFY_PLAY) {
        // Copied whole, so the tests can look at its fields after the notification has returned.
        s_played = *reinterpret_cast<const UiCharPlayRecord*>(note.value);
    }
    s_selectNotes.push_back(seen);
    return 0;
}

class UiChSelectTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_selectNotes.clear();
        // The list is global to the process, so characters left by another test would otherwise
        // show up as extra entries.
        GcCharactersClear();
        m_parent = FrameCreate(0, 0, 0, SelectParentProc, nullptr, nullptr);
    }
    void TearDown() override {
        FrameDestroy(m_parent);
        GcCharactersClear();
    }
    // Kept apart from SetUp because characters, login name and form file must be in place before
    // the screen is created.
    void Open() { m_screen = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 1, UiCharSelectProc, nullptr, nullptr); }
    // Writes each id followed by a space, with an r after an entry that carries a record. Notes 9,
    // 7 with a record, 7 without and 15 give "9 7r 7 15 ", trailing space included.
    std::string Ids() {
        std::string ids;
        for (const SelectNote& note : s_selectNotes)
            ids += std::to_string(note.id) + (note.hasRecord ? "r" : "") + " ";
        return ids;
    }

    uint32_t m_parent = 0;
    uint32_t m_screen = 0;
};

TEST_F(UiChSelectTest, TheListIsReportedInOrderWithItsEmptySlots) {
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    Open();
    // The rebuild comes first, then one filled and one empty entry, then the selection. The filled
    // entry is therefore note 1, which the next check reads.
    EXPECT_EQ(Ids(), "9 7r 7 15 ");
    EXPECT_EQ(s_selectNotes[1].name, L"Aster Vale");
}

TEST_F(UiChSelectTest, AnAccountWithoutCharactersAsksForCreationInSlotZero) {
    Open();
    // Without characters both entries are empty, and the request to create follows the selection.
    EXPECT_EQ(Ids(), "9 7 7 15 8 ");
}

// A character whose name fills its field without an end is left out of the list.
TEST_F(UiChSelectTest, ARecordWithoutANameEndIsNotListed) {
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    GcCharacterEntry* broken = GcCharacterAdd(L"Broken");
    // Overwrites the whole array, terminator included. The expected ids equal those of a single
    // character, so the broken record does not even take an empty slot.
    for (wchar_t& c : broken->name)
        c = L'x';
    Open();
    EXPECT_EQ(Ids(), "9 7r 7 15 ");
}

// The account's active character plays at once; another waits for the server's answer, which then
// plays it with the record's summary.
TEST_F(UiChSelectTest, PlayingSendsTheRecordWithItsSummary) {
    GcCharacterEntry* entry = GcCharacterAdd(L"Aster Vale");
    entry->summaryBytes = 8;
    entry->summary[0] = 0x42;
    // Makes this the active character, which is what lets Play answer with 14 at once, before any
    // reply arrives.
    std::wcscpy(GcGetLoginState()->characterName, L"Aster Vale");
    Open();
    FrameSendMessage(m_screen, 72, const_cast<wchar_t*>(L"Aster Vale"), nullptr);
    s_selectNotes.clear();
    FrameNotify(FrameGetChild(m_screen, 7), 6, 0, nullptr);
    EXPECT_EQ(Ids(), "14 ");
    EXPECT_EQ(std::wstring(s_played.name), L"Aster Vale");
    EXPECT_EQ(s_played.summaryBytes, 8u);
    EXPECT_EQ(s_played.summary[0], 0x42);
    // With no active name left, the 14 that follows can only come from the reply.
    GcGetLoginState()->characterName[0] = 0;
    s_selectNotes.clear();
    // A reply whose first word is 0 plays the character. After reply[0] becomes 1 the ids still
    // read "14 ", so a nonzero first word adds nothing.
    uint32_t reply[22] = {0};
    FrameMsgApp app = {0, GC_EVENT_PLAY_CHARACTER, sizeof(reply), reply};
    IFrameSend(IFrameGet(m_screen), FRAME_MSG_APP, &app, nullptr);
    EXPECT_EQ(Ids(), "14 ");
    reply[0] = 1;
    IFrameSend(IFrameGet(m_screen), FRAME_MSG_APP, &app, nullptr);
    EXPECT_EQ(Ids(), "14 ");
}

// The status chosen in the list goes into the play record; the list starts at its first status.
TEST_F(UiChSelectTest, PlayingTakesTheChosenStatus) {
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    std::wcscpy(GcGetLoginState()->characterName, L"Aster Vale");
    Open();
    FrameSendMessage(m_screen, 72, const_cast<wchar_t*>(L"Aster Vale"), nullptr);
    uint32_t play = FrameGetChild(m_screen, 7);
    FrameNotify(play, 6, 0, nullptr);
    EXPECT_EQ(s_played.status, 1u);
    // The record's status is not the list index: the untouched list gives 1, selection 2 gives 2
    // and selection 3 gives 0.
    CtlDropListSetSelection(FrameGetChild(m_screen, 17), 2);
    FrameNotify(play, 6, 0, nullptr);
    EXPECT_EQ(s_played.status, 2u);
    CtlDropListSetSelection(FrameGetChild(m_screen, 17), 3);
    FrameNotify(play, 6, 0, nullptr);
    EXPECT_EQ(s_played.status, 0u);
    // The login state outlives the test, so the name is emptied here by hand.
    GcGetLoginState()->characterName[0] = 0;
}

// Picking an order keeps it in the preference and lists the characters again.
TEST_F(UiChSelectTest, PickingAnOrderRebuildsTheList) {
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    Open();
    s_selectNotes.clear();
    FrameNotify(FrameGetChild(FrameGetChild(m_screen, 23), 0), 6, 1, nullptr);
    EXPECT_EQ(PrefGetEnum(0), 1);
    EXPECT_EQ(Ids(), "9 7r 7 15 ");
    // The preference is global too. Order 0 is restored so that later tests list their characters
    // as before.
    PrefSetEnum(0, 0);
}

// A delete reply when nothing is listed is the server's mistake: logged, nothing deleted.
TEST_F(UiChSelectTest, ADeleteReplyWithNothingListedIsIgnored) {
    Open();
    s_selectNotes.clear();
    // The first word stays 0 and the name starts at the second, which leaves 40 bytes for it.
    uint32_t reply[11] = {0};
    std::wcscpy(reinterpret_cast<wchar_t*>(&reply[1]), L"Ghost");
    FrameMsgApp app = {0, GC_EVENT_CHARACTER, sizeof(reply), reply};
    IFrameSend(IFrameGet(m_screen), FRAME_MSG_APP, &app, nullptr);
    EXPECT_EQ(Ids(), "");
}

// The shared header art lies along the top 64 units of the screen.
TEST_F(UiChSelectTest, TheHeaderIsAtTheTop) {
    FrameSetRect(m_parent, Vec2{0, 0}, Vec2{800, 600});
    GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
    Open();
    // Layout has to run before the content pass, since the header is placed from the size the
    // screen gets there.
    IFrameLayoutPass();
    IFrameContentPass(0);
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(m_screen), 0, &models);
    ASSERT_EQ(models.Count(), 1u);
    uint32_t count = 0;
    const GrSphere* bounds = IGrModelGetCombinedBounds(IGrModelGet(models[0]), &count);
    ASSERT_TRUE(bounds && count);
    Vec2 size = {};
    FrameGetRects(m_screen, nullptr, &size, nullptr, nullptr);
    // y grows upwards here: a band of 64 units at the top has its centre 32 below the upper edge,
    // at 568 for a height of 600.
    EXPECT_NEAR(bounds[0].y, size.y - 32, 1) << size.y;
}

}  // namespace

// The product buttons bind to the form by their names: a form file written by iconv sizes each.
TEST_F(UiChSelectTest, TheButtonsTakeTheirPlacesFromTheForm) {
    struct Button {
        uint32_t code;
        const char* name;
    };
    const Button buttons[] = {{6, "Logout"},      {7, "Play"},       {8, "PlayNoChar"}, {10, "CharCreate"},
                              {11, "CharCreateNoChar"}, {12, "CharDelete"}, {13, "EditAcct"},   {16, "CharRename"}};
    // The first three bytes are the UTF-8 byte order mark. iconv converts it with the text, so the
    // UTF-16 file starts with its own mark.
    std::string form = "\xEF\xBB\xBF[UiCharSelect]\r\nDefSize=1024,768\r\n";
    // Each width is 40 plus the button's code, 46 for Logout and 56 for CharRename, so a button
    // bound to another's name shows up as a wrong width.
    for (const Button& button : buttons)
        form += std::string(button.name) + "=10,20," + std::to_string(40 + button.code) + ",30,LT\r\n";
    LinuxResult utf16 = LinuxRun({"libc-bin"}, "iconv -f UTF-8 -t UTF-16LE", form);
    ASSERT_EQ(utf16.exitCode, 0) << utf16.err;
    std::wstring path = TestScratchFile(L"selectform.ini");
    TestWriteFile(path, utf16.out);
    // Loaded before Open, so the form is known when the screen creates its buttons.
    FrameLoadFormFile(path.c_str());
    Open();
    IFrameLayoutPass();
    for (const Button& button : buttons) {
        SCOPED_TRACE(button.name);
        Vec2 size = {};
        FrameGetRects(FrameGetChild(m_screen, button.code), nullptr, &size, nullptr, nullptr);
        EXPECT_EQ(size.x, float(40 + button.code));
        EXPECT_EQ(size.y, 30.0f);
    }
}
