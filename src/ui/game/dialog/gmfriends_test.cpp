// The friends window in the in-game view: the list only while the login session is ready, the
// groups entries land in and move between, the add boxes against the list limits, names typed
// into them, the open groups kept across windows, the entries' order, texts and actions, the own
// status, and the rename dialog's checks and answers.
#include "ui/game/dialog/gmfriends.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "client/comm/commcli.h"
#include "client/friend/friendcli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/net/gamelib/gc.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "testkit/peer.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmfriends_test.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/game/gmcharaction.h"
#include "ui/game/gmchat.h"
#include "ui/uictlgroupheader.h"

namespace {

const uint32_t CATEGORY_LOCAL_3 = 3;
const uint32_t CATEGORY_LOCAL_4 = 4;

std::vector<std::wstring>* s_whispers = nullptr;

uint32_t WhisperListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_START_WHISPER && s_whispers)
        s_whispers->push_back(static_cast<const wchar_t*>(data));
    return FrameDefProc(hdr, data, result);
}

class GmFriendsTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        // The requests to the login server go to a loopback port nobody listens on.
        GcSetAuthServer((L"127.0.0.1:" + std::to_wstring(TestClosedPort())).c_str());
        FriendCliClear();
        s_whispers = &m_whispers;
        m_listener = FrameCreate(0, 0, 0, WhisperListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_START_WHISPER);
    }
    void TearDown() override {
        GmDialogShow(m_view, DLG_FRIENDS, false, nullptr);
        FrameDestroy(m_listener);
        s_whispers = nullptr;
        FriendCliClear();
        DlgViewTest::TearDown();
    }

    // The window, with the list panel when the session is `ready`.
    uint32_t Open(bool ready = true) {
        GmDialogShow(m_view, DLG_FRIENDS, true, nullptr);
        const uint32_t window = Dialog(DLG_FRIENDS);
        SendLoginState(window, ready ? 1 : 0);
        return window;
    }
    static void SendLoginState(uint32_t window, uint32_t ready, uint32_t bytes = 4) {
        FrameMsgApp app = {0, GC_EVENT_LOGIN_STATE, bytes, &ready};
        IFrameSend(IFrameGet(window), FRAME_MSG_APP, &app, nullptr);
    }
    uint32_t Page() const { return FriendsTestPage(Dialog(DLG_FRIENDS)); }
    uint32_t Group(uint32_t group) const { return FriendsTestGroup(Dialog(DLG_FRIENDS), group); }
    uint32_t GroupItem(uint32_t group, uint32_t code) const {
        return FriendsTestGroupItem(Dialog(DLG_FRIENDS), group, code);
    }
    uint32_t Entries(uint32_t group) const { return GroupItem(group, GM_FRIENDS_GROUP_ITEM_ENTRIES); }
    uint32_t Entry(uint32_t group, uint32_t id) const { return FriendsTestEntry(Dialog(DLG_FRIENDS), group, id); }
    // The groups that show the entry of `id`, as a bit set.
    uint32_t GroupsOf(uint32_t id) const {
        uint32_t groups = 0;
        for (uint32_t group = 0; group < GM_FRIENDS_GROUPS; ++group)
            groups |= Entry(group, id) ? 1u << group : 0;
        return groups;
    }
    // The friend names of a group's entries, top down.
    std::vector<std::wstring> Names(uint32_t group) const {
        std::vector<std::wstring> names;
        uint32_t item = 0, code = 0;
        CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            names.push_back(FriendCliGetData(code)->friendName);
            CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return names;
    }
    static std::wstring CodedText(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(text, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring EditText(uint32_t edit) {
        wchar_t text[64] = {};
        CtlEditGetText(edit, text, 64);
        return text;
    }
    static void Enter(uint32_t box, const wchar_t* text) { FriendsTestEnter(box, text); }
    static void Choose(uint32_t entry, uint32_t action) { FriendsTestChoose(entry, action); }
    static void Report(const std::wstring& name, uint32_t category, uint8_t seed, const std::wstring& character = L"") {
        FriendsTestReport(name, category, seed, character);
    }
    static void ReportStatus(const std::wstring& name, uint32_t status, const std::wstring& character = L"") {
        CFriendReport().Guid(0).Name(name).Name(character).U32(status).Send(GC_EVENT_CONTACT_NAMES);
    }
    static void ReportMap(const std::wstring& name, uint32_t map) {
        CFriendReport().Name(name).U32(map).U32(0).U32(0).U32(0).Send(GC_EVENT_PLAYER_NOTICE_A);
    }
    static uint32_t IdOf(const wchar_t* name) { return FriendCliFindByName(name)->id; }

    std::vector<std::wstring> m_whispers;
    uint32_t m_listener = 0;
};

}  // namespace

// The list shows while the login session is ready, the prompt to sign in again otherwise; a
// login state too short to hold its flag changes nothing.
TEST_F(GmFriendsTest, TheListShowsOnlyWhileTheLoginSessionIsReady) {
    GmDialogShow(m_view, DLG_FRIENDS, true, nullptr);
    const uint32_t window = Dialog(DLG_FRIENDS);
    ASSERT_NE(window, 0u);
    EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u) << "no login in the test world";
    EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_LIST), 0u);
    SendLoginState(window, 1);
    EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_LIST), 0u);
    EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u);
    {
        CTestLogCapture log;
        SendLoginState(window, 0, 2);
        EXPECT_TRUE(log.Has(L"GmFriends: a login state of 2 bytes is ignored"));
        EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_LIST), 0u);
    }
    SendLoginState(window, 0);
    EXPECT_EQ(FrameGetChild(window, GM_FRIENDS_CHILD_LIST), 0u);
    EXPECT_NE(FrameGetChild(window, GM_FRIENDS_CHILD_REAUTH), 0u);
}

// Friends online, friends offline (status 0 or none), ignored people and the two categories the
// client keeps each have their group; a friend whose status becomes 4 moves to the offline group.
TEST_F(GmFriendsTest, EntriesLandInTheGroupOfTheirCategoryAndStatus) {
    Report(L"Kest Online", 1, 1);
    ReportStatus(L"Kest Online", 2);
    Report(L"Kest Offline", 1, 2);
    ReportStatus(L"Kest Offline", 0);
    Report(L"Kest Unknown", 1, 3);
    Report(L"Kest Ignored", 2, 4);
    FriendCliAdd(L"Kest Three", L"Kest Three", CATEGORY_LOCAL_3);
    Open();
    FriendCliAdd(L"Kest Four", L"Kest Four", CATEGORY_LOCAL_4);
    const struct {
        const wchar_t* name;
        uint32_t groups;
    } cases[] = {
        {L"Kest Online", 1u << GM_FRIENDS_GROUP_ONLINE},   {L"Kest Offline", 1u << GM_FRIENDS_GROUP_OFFLINE},
        {L"Kest Unknown", 1u << GM_FRIENDS_GROUP_OFFLINE}, {L"Kest Ignored", 1u << GM_FRIENDS_GROUP_IGNORED},
        {L"Kest Three", 1u << GM_FRIENDS_GROUP_LOCAL_3},   {L"Kest Four", 1u << GM_FRIENDS_GROUP_LOCAL_4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GroupsOf(IdOf(c.name)), c.groups) << std::string(c.name, c.name + StrLen(c.name));
    ReportStatus(L"Kest Online", FRIEND_STATUS_NONE);
    EXPECT_EQ(GroupsOf(IdOf(L"Kest Online")), 1u << GM_FRIENDS_GROUP_OFFLINE);
    ReportStatus(L"Kest Online", 3);
    EXPECT_EQ(GroupsOf(IdOf(L"Kest Online")), 1u << GM_FRIENDS_GROUP_ONLINE);
    const uint32_t gone = IdOf(L"Kest Ignored");
    Report(L"Kest Ignored", 0, 4);
    EXPECT_EQ(GroupsOf(gone), 0u);
}

// A group shows while it has entries or a box that takes a name: the offline group and the
// client's own groups, which have no box, hide while empty.
TEST_F(GmFriendsTest, AGroupWithoutEntriesOrOpenBoxIsHidden) {
    Open();
    const bool shownEmpty[GM_FRIENDS_GROUPS] = {true, false, true, false, false};
    for (uint32_t group = 0; group < GM_FRIENDS_GROUPS; ++group)
        EXPECT_EQ(FrameIsShown(Group(group)), shownEmpty[group]) << group;
    FriendCliAdd(L"Kest Three", L"Kest Three", CATEGORY_LOCAL_3);
    EXPECT_TRUE(FrameIsShown(Group(GM_FRIENDS_GROUP_LOCAL_3)));
    FriendCliRemove(IdOf(L"Kest Three"));
    EXPECT_FALSE(FrameIsShown(Group(GM_FRIENDS_GROUP_LOCAL_3)));
}

// With 100 friends the add-friend box is off and hidden, with 20 ignored people the add-to-ignore
// box; a removal opens the box again, and the reset that follows each change leaves a full
// list's box off.
TEST_F(GmFriendsTest, TheAddBoxesCloseAtTheListLimits) {
    const struct {
        uint32_t category;
        uint32_t limit;
        uint32_t group;
        uint32_t box;
    } cases[] = {
        {1, 100, GM_FRIENDS_GROUP_ONLINE, GM_FRIENDS_GROUP_ITEM_ADD_FRIEND},
        {2, 20, GM_FRIENDS_GROUP_IGNORED, GM_FRIENDS_GROUP_ITEM_ADD_IGNORED},
    };
    for (const auto& c : cases) {
        FriendCliClear();
        Open();
        for (uint32_t n = 0; n + 1 < c.limit; ++n)
            Report(L"Kest " + std::to_wstring(n), c.category, uint8_t(n + 1));
        const uint32_t box = GroupItem(c.group, c.box);
        EXPECT_TRUE(FrameIsEnabled(box)) << c.category;
        EXPECT_TRUE(CtlFrameListIsItemShown(FrameGetChild(Group(c.group), GM_FRIENDS_GROUP_CHILD_ITEMS), c.box));
        Report(L"Kest Last", c.category, 200);
        EXPECT_FALSE(FrameIsEnabled(box)) << c.category;
        EXPECT_FALSE(CtlFrameListIsItemShown(FrameGetChild(Group(c.group), GM_FRIENDS_GROUP_CHILD_ITEMS), c.box));
        Report(L"Kest Last", 0, 200);
        EXPECT_TRUE(FrameIsEnabled(box)) << c.category;
        GmDialogShow(m_view, DLG_FRIENDS, false, nullptr);
    }
}

// A typed name is normalised; a blank one asks nothing; a name already in the table moves that entry to the box's category
// instead of adding a second one, and the change opens and empties the box. A new name waits in
// the closed box for the server's answer; a failure opens it with the name kept.
TEST_F(GmFriendsTest, ANameTypedMovesItsEntryOrAsksTheServer) {
    FriendCliAdd(L"Bob Stone", L"Bob Stone", CATEGORY_LOCAL_3);
    Open();
    const uint32_t box = GroupItem(GM_FRIENDS_GROUP_ONLINE, GM_FRIENDS_GROUP_ITEM_ADD_FRIEND);
    Enter(box, L"  bob   STONE ");
    EXPECT_EQ(FriendCliFindByName(L"Bob Stone"), nullptr) << "moved out of the client's category";
    EXPECT_TRUE(CtlFrameListIsEmpty(Entries(GM_FRIENDS_GROUP_LOCAL_3)));
    EXPECT_TRUE(FrameIsEnabled(box));
    EXPECT_EQ(EditText(box), L"");

    Enter(box, L"ann vale");
    EXPECT_FALSE(FrameIsEnabled(box));
    EXPECT_EQ(EditText(box), L"Ann Vale");
    uint32_t result = 7;
    FrameBroadcast(UI_MSG_FRIEND_REQUEST_FAILED, &result, 0);
    EXPECT_TRUE(FrameIsEnabled(box));
    EXPECT_EQ(EditText(box), L"Ann Vale");

    Enter(box, L"   ");
    EXPECT_TRUE(FrameIsEnabled(box)) << "nothing to ask for";
}

// A collapsed group hides its box and entries, and stays collapsed in the next window.
TEST_F(GmFriendsTest, ACollapsedGroupStaysCollapsedInTheNextWindow) {
    Open();
    const uint32_t items = FrameGetChild(Group(GM_FRIENDS_GROUP_ONLINE), GM_FRIENDS_GROUP_CHILD_ITEMS);
    FrameNotify(GroupItem(GM_FRIENDS_GROUP_ONLINE, GM_FRIENDS_GROUP_ITEM_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0,
                nullptr);
    EXPECT_FALSE(CtlFrameListIsItemShown(items, GM_FRIENDS_GROUP_ITEM_ADD_FRIEND));
    EXPECT_FALSE(CtlFrameListIsItemShown(items, GM_FRIENDS_GROUP_ITEM_ENTRIES));
    GmDialogShow(m_view, DLG_FRIENDS, false, nullptr);
    Open();
    const uint32_t header = GroupItem(GM_FRIENDS_GROUP_ONLINE, GM_FRIENDS_GROUP_ITEM_HEADER);
    uint32_t open = 1;
    FrameSendMessage(header, UI_CTL_GROUP_HEADER_MSG_IS_OPEN, &open, nullptr);
    EXPECT_EQ(open, 0u);
    const uint32_t reopened = FrameGetChild(Group(GM_FRIENDS_GROUP_ONLINE), GM_FRIENDS_GROUP_CHILD_ITEMS);
    EXPECT_FALSE(CtlFrameListIsItemShown(reopened, GM_FRIENDS_GROUP_ITEM_ENTRIES));
    FrameNotify(header, UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 1, nullptr);
    EXPECT_TRUE(CtlFrameListIsItemShown(reopened, GM_FRIENDS_GROUP_ITEM_ADD_FRIEND));
    EXPECT_TRUE(CtlFrameListIsItemShown(reopened, GM_FRIENDS_GROUP_ITEM_ENTRIES));
}

// Entries sort by friend name whatever the case of its letters.
TEST_F(GmFriendsTest, EntriesSortByNameRegardlessOfCase) {
    Open();
    for (const wchar_t* name : {L"bravo", L"Charlie", L"alpha", L"Delta", L"ALPHB"})
        FriendCliAdd(name, name, CATEGORY_LOCAL_3);
    EXPECT_EQ(Names(GM_FRIENDS_GROUP_LOCAL_3),
              (std::vector<std::wstring>{L"alpha", L"ALPHB", L"bravo", L"Charlie", L"Delta"}));
}

// The name reads the character beside the friend name when it differs, and the map the friend is
// on, outside the offline and ignored groups; a map without record is left out.
TEST_F(GmFriendsTest, TheNameShowsTheCharacterAndTheMap) {
    Report(L"Kest", 1, 1, L"Aster");
    ReportStatus(L"Kest", 1, L"Aster");
    ReportMap(L"Kest", OUTPOST_MAP);
    Report(L"Vell", 2, 2, L"Vellin");
    Open();
    const std::wstring online = TextConcatArgs(
        TextEncodeArgs(489, TEXT_PARAM_STR1, L"Kest", TEXT_PARAM_STR2, L"Aster", TEXT_PARAM_END), 2067, TEXT_PARAM_STR1,
        L"", TEXT_PARAM_SEG2, TextEncode(ConstMissionGetClientData(OUTPOST_MAP)->name), TEXT_PARAM_END);
    EXPECT_EQ(CodedText(FrameGetChild(Entry(GM_FRIENDS_GROUP_ONLINE, IdOf(L"Kest")), GM_FRIENDS_ENTRY_CHILD_NAME)),
              online);
    EXPECT_EQ(CodedText(FrameGetChild(Entry(GM_FRIENDS_GROUP_IGNORED, IdOf(L"Vell")), GM_FRIENDS_ENTRY_CHILD_NAME)),
              TextEncodeArgs(8, TEXT_PARAM_STR1, L"Vell", TEXT_PARAM_END));
    CTestLogCapture log;
    ReportMap(L"Kest", 900);
    EXPECT_TRUE(log.Has(L"GmFriends: map 900 of a friend has no name"));
    EXPECT_EQ(CodedText(FrameGetChild(Entry(GM_FRIENDS_GROUP_ONLINE, IdOf(L"Kest")), GM_FRIENDS_ENTRY_CHILD_NAME)),
              TextEncodeArgs(489, TEXT_PARAM_STR1, L"Kest", TEXT_PARAM_STR2, L"Aster", TEXT_PARAM_END));
}

// The actions a group offers: a whisper to the character (also by a double click where whispers
// are offered), a removal; an action the group does not offer does nothing.
TEST_F(GmFriendsTest, TheEntryActionsOfferedAreCarriedOut) {
    FriendCliAdd(L"Aster", L"Kest", CATEGORY_LOCAL_3);
    FriendCliAdd(L"Vell", L"Vell", CATEGORY_LOCAL_4);
    Open();
    const uint32_t kest = Entry(GM_FRIENDS_GROUP_LOCAL_3, IdOf(L"Kest"));
    Choose(kest, 0);
    FrameMsgMouse doubleClick = {0, 1, 5, 5, 1, 1, 0};
    IFrameSend(IFrameGet(kest), FRAME_MSG_MOUSE_DOWN, &doubleClick, nullptr);
    EXPECT_EQ(m_whispers, (std::vector<std::wstring>{L"Aster", L"Aster"}));
    // A record without character name has no one to whisper to.
    FriendEntry* record = const_cast<FriendEntry*>(FriendCliFindByName(L"Kest"));
    record->characterName[0] = 0;
    {
        CTestLogCapture log;
        Choose(kest, 0);
        EXPECT_TRUE(log.Has(L"GmFriends: a whisper to a friend without character name is skipped"));
        EXPECT_EQ(m_whispers.size(), 2u);
    }
    Choose(kest, 2);  // remove: not offered in this group
    EXPECT_NE(FriendCliFindByName(L"Kest"), nullptr);
    Choose(kest, 1);  // befriend: the client's entry goes, the server's answer brings it back
    EXPECT_EQ(FriendCliFindByName(L"Kest"), nullptr);
    EXPECT_TRUE(CtlFrameListIsEmpty(Entries(GM_FRIENDS_GROUP_LOCAL_3)));
}

// Null entries in the friend client's messages are skipped.
TEST_F(GmFriendsTest, MessagesWithoutEntryAreSkipped) {
    Open();
    CTestLogCapture log;
    FrameBroadcast(UI_MSG_FRIEND_ADDED, nullptr, 0);
    FriendChanged changed = {nullptr, 1, 0};
    FrameBroadcast(UI_MSG_FRIEND_CHANGED, &changed, 0);
    EXPECT_TRUE(log.Has(L"GmFriends: an added friend without entry is ignored"));
    EXPECT_TRUE(log.Has(L"GmFriends: a changed friend without entry is ignored"));
}

// The status list opens on the player's status and sets the one chosen.
TEST_F(GmFriendsTest, TheStatusListSetsTheOwnStatus) {
    FriendCliSetStatus(2);
    Open();
    const uint32_t status = CtlFrameListGetItemFrameId(Page(), GM_FRIENDS_ITEM_STATUS);
    const uint32_t list = FrameGetChild(status, GM_FRIENDS_STATUS_CHILD_LIST);
    EXPECT_EQ(CtlDropListGetSelection(list), 2u);
    const uint32_t positionStatus[] = {1, 3, 2, 0};
    for (uint32_t position = 0; position < 4; ++position) {
        FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, position, nullptr);
        EXPECT_EQ(FriendCliGetStatus(), positionStatus[position]) << position;
    }
}

// The rename dialog takes a name that passes the chat rules; one with a character they refuse is
// marked and warned about. OK sends and waits; an error opens the name again with the server's
// text, success closes the dialog.
TEST_F(GmFriendsTest, TheRenameDialogChecksTheNameAndWaitsForTheAnswer) {
    Report(L"Kest", 1, 1);
    Open();
    Choose(Entry(GM_FRIENDS_GROUP_OFFLINE, IdOf(L"Kest")), 5);
    const uint32_t dialog = FrameGetChild(Group(GM_FRIENDS_GROUP_OFFLINE), GM_FRIENDS_GROUP_CHILD_RENAME);
    ASSERT_NE(dialog, 0u);
    const uint32_t ok = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OK);
    const uint32_t cancel = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_CANCEL);
    const uint32_t edit = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_NEW_NAME);
    const uint32_t warning = FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_WARNING);
    EXPECT_EQ(EditText(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OLD_NAME)), L"Kest");
    EXPECT_FALSE(FrameIsEnabled(ok));
    const struct {
        const wchar_t* text;
        bool ok;
    } cases[] = {{L"Kestrel", true}, {L"", false}, {L"Kes\xE000t", false}, {L"Vale", true}};
    for (const auto& c : cases) {
        CtlEditSetText(edit, c.text);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
        EXPECT_EQ(FrameIsEnabled(ok), c.ok) << EditText(edit).size();
        EXPECT_EQ(FrameIsShown(warning), !c.ok && c.text[0]) << EditText(edit).size();
    }
    CtlBtnPress(ok);
    EXPECT_FALSE(FrameIsEnabled(edit));
    EXPECT_FALSE(FrameIsEnabled(cancel));
    EXPECT_FALSE(FrameIsEnabled(ok));
    FriendRenameResult refused = {L"Vale", 118};
    FrameBroadcast(UI_MSG_FRIEND_RENAME_RESULT, &refused, 0);
    EXPECT_TRUE(FrameIsEnabled(edit));
    EXPECT_TRUE(FrameIsEnabled(cancel));
    EXPECT_FALSE(FrameIsEnabled(ok));
    EXPECT_TRUE(FrameIsShown(warning));
    EXPECT_EQ(CodedText(warning),
              TextEncodeArgs(CommCliGetStatusTextId(118), TEXT_PARAM_STR1, L"Vale", TEXT_PARAM_END));
    FriendRenameResult renamed = {L"Vale", 0};
    FrameBroadcast(UI_MSG_FRIEND_RENAME_RESULT, &renamed, 0);
    EXPECT_FALSE(FrameIsValid(dialog));
}

// An entry: the action button at the left at full height, the status at the right, the name
// between them. The rename dialog stacks the names above OK and Cancel, OK on the left.
TEST_F(GmFriendsTest, TheEntryAndTheRenameDialogLayOutTheirParts) {
    Report(L"Kest", 1, 1, L"Aster");
    ReportStatus(L"Kest", 2, L"Aster");
    Open();
    const uint32_t entry = Entry(GM_FRIENDS_GROUP_ONLINE, IdOf(L"Kest"));
    Choose(entry, 5);
    Layout();
    Vec2 entrySize = {};
    FrameGetRects(entry, nullptr, &entrySize, nullptr, nullptr);
    ASSERT_GT(entrySize.x, 0);
    Vec2 pos[3] = {}, size[3] = {};
    for (uint32_t child = 0; child < 3; ++child) {
        FrameGetRects(FrameGetChild(entry, child), &pos[child], &size[child], nullptr, nullptr);
        EXPECT_GT(size[child].y, 0) << child;
    }
    const uint32_t actions = GM_FRIENDS_ENTRY_CHILD_ACTIONS, name = GM_FRIENDS_ENTRY_CHILD_NAME,
                   status = GM_FRIENDS_ENTRY_CHILD_STATUS;
    EXPECT_GT(size[actions].x, 0);
    EXPECT_GT(size[name].x, 0);
    EXPECT_FLOAT_EQ(pos[name].x, pos[actions].x + size[actions].x);
    EXPECT_FLOAT_EQ(pos[status].x, pos[name].x + size[name].x);
    // The test archive has no status strings: the status text measures nothing, at the right edge.
    EXPECT_FLOAT_EQ(pos[status].x + size[status].x, entrySize.x);
    EXPECT_FLOAT_EQ(size[actions].y, entrySize.y - 2) << "a margin of 1 above and below";

    const uint32_t dialog = FrameGetChild(Group(GM_FRIENDS_GROUP_ONLINE), GM_FRIENDS_GROUP_CHILD_RENAME);
    ASSERT_NE(dialog, 0u);
    Vec2 oldPos = {}, oldSize = {}, newPos = {}, newSize = {}, okPos = {}, okSize = {}, cancelPos = {};
    FrameGetRects(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OLD_NAME), &oldPos, &oldSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_NEW_NAME), &newPos, &newSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_OK), &okPos, &okSize, nullptr, nullptr);
    FrameGetRects(FrameGetChild(dialog, GM_FRIEND_RENAME_CHILD_CANCEL), &cancelPos, nullptr, nullptr, nullptr);
    EXPECT_GE(oldSize.x, 250);
    EXPECT_GE(newSize.x, 250);
    // The toolkit's y axis points up.
    EXPECT_GT(oldPos.y, newPos.y + newSize.y);
    EXPECT_GT(newPos.y, okPos.y + okSize.y);
    EXPECT_GE(okSize.x, 110);
    EXPECT_GE(cancelPos.x, okPos.x + okSize.x + 5);
}

// Seeded runs of the login server's reports, names a text cannot carry and maps without record
// among them, with the window open: nothing asserts, and every entry of the table stands in the
// one group of its category and status.
TEST_F(GmFriendsTest, ReportsInAnyOrderKeepEachEntryInItsOneGroup) {
    const std::wstring names[] = {L"Kest", L"Vell", L"Ann Vale", L"Ke\x1st", L""};
    const uint32_t cases = 60;
    std::mt19937 random(90105);
    Open();
    for (uint32_t n = 0; n < cases; ++n) {
        const std::wstring& name = names[random() % 5];
        const std::wstring& character = names[random() % 5];
        const uint8_t seed = uint8_t(random() % 4);
        switch (random() % 4) {
        case 0:
            CFriendReport().U32(random() % 3 ? 0 : 118).U32(random() % 6).Guid(seed).Name(character).Name(name).Send(
                GC_EVENT_FRIEND);
            break;
        case 1: CFriendReport().U32(random() % 2).Guid(seed).Name(name).Send(GC_EVENT_FRIEND_QUERY); break;
        case 2: ReportMap(name, random() % 2 ? OUTPOST_MAP : 877 + random() % 100); break;
        default: ReportStatus(name, random() % 6, character); break;
        }
        uint32_t cursor = 0;
        while (const FriendEntry* entry = FriendCliEnum(&cursor)) {
            const uint32_t group = GmFriendsGroupOf(*entry);
            EXPECT_EQ(GroupsOf(entry->id), group < GM_FRIENDS_GROUPS ? 1u << group : 0u) << n;
        }
    }
}
