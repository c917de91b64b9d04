// The entry of another party: its count and member tooltip as the party grows, its leader's name
// as leaders leave, and what a click asks of the roster and the world.
#include "ui/game/party/ptpartyentry.h"

#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/gmagentstatus.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptutil.h"

namespace {

// The parent's procedure is a free function, so it reaches the running fixture through these
// pointers. They are null outside SetUp and TearDown, and the procedure checks them before use.
std::vector<PtSelection>* s_requests = nullptr;
std::vector<UiMsgGameSelect>* s_selects = nullptr;

// Plays the roster and the world for the entry under test. Each selection request and each player
// select message is copied by value, so that a test can read it after the click has returned; both
// messages still go on to FrameDefProc.
uint32_t EntryParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && s_requests) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == PT_ITEM_NOTIFY_SELECT)
            s_requests->push_back(*reinterpret_cast<const PtSelection*>(note.value));
    }
    if (hdr->msgId == UI_MSG_SELECT_PLAYER && s_selects)
        s_selects->push_back(*static_cast<const UiMsgGameSelect*>(data));
    return FrameDefProc(hdr, data, result);
}

class PtPartyEntryTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        s_requests = &m_requests;
        s_selects = &m_selects;
        m_parent = FrameCreate(0, 0, 0, EntryParentProc, nullptr, nullptr);
        FrameSubscribe(m_parent, UI_MSG_SELECT_PLAYER);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(20, 0, &info, L"Leader");
        CharCliPlayerSet(21, 0, &info, L"Second");
    }
    // The parent is destroyed while the recorders and the players still exist, so a message sent
    // during the destruction finds live vectors.
    void TearDown() override {
        FrameDestroy(m_parent);
        CharCliPlayerRemove(20);
        CharCliPlayerRemove(21);
        s_requests = nullptr;
        s_selects = nullptr;
        PtTest::TearDown();
    }
    // The party id travels in the pointer itself and not behind it, as the entry's create
    // parameter demands. Every entry gets child code 0 under the shared parent.
    uint32_t Open(uint32_t party, uint32_t style) {
        return FrameCreate(m_parent, style, 0, PtPartyEntryProc, reinterpret_cast<void*>(uintptr_t(party)), nullptr);
    }
    // Copies the coded text, not the displayed one; a null buffer gives an empty string.
    static std::wstring Coded(uint32_t frame) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(frame, &text);
        return text.Ptr() ? std::wstring(text.Ptr()) : std::wstring();
    }

    uint32_t m_parent = 0;
    std::vector<PtSelection> m_requests;
    std::vector<UiMsgGameSelect> m_selects;
};

// Party 5 goes through 1, 2, 3, 2 and 1 members: player 20 alone, player 21 joins, henchman 40
// joins, player 21 leaves, henchman 40 leaves. The count and the tooltip must appear at two and
// vanish again at one.
TEST_F(PtPartyEntryTest, AOneMemberPartyShowsNoCountAndNoTooltip) {
    Build(5, {20});
    Receive({451, 5});
    uint32_t entry = Open(5, 0);
    uint32_t count = FrameGetChild(entry, 2);
    EXPECT_FALSE(FrameIsShown(count));
    EXPECT_FALSE(FrameHasTooltip(entry));
    Receive({458, 5, 21, 0});
    EXPECT_TRUE(FrameIsShown(count));
    EXPECT_TRUE(FrameHasTooltip(entry));
    Henchman(5, 40);
    Receive({463, 5, 21});
    EXPECT_TRUE(FrameIsShown(count)) << "a henchman counts too";
    Receive({447, 5, 40});
    EXPECT_FALSE(FrameIsShown(count));
    EXPECT_FALSE(FrameHasTooltip(entry));
}

TEST_F(PtPartyEntryTest, WhenTheLeaderLeavesTheNameLineShowsTheNewLeader) {
    Build(5, {20, 21});
    Receive({452, 5});
    uint32_t entry = Open(5, PT_PARTY_ENTRY_STYLE_INCOMING);
    uint32_t name = FrameGetChild(entry, 0);
    // Both sides are coded text, so the comparison does not depend on how the name is displayed.
    EXPECT_EQ(Coded(name), CharCliPlayerGetName(20));
    Receive({463, 5, 20});
    EXPECT_EQ(Coded(name), CharCliPlayerGetName(21));
    // Player 99 was never in party 5, so this removal must leave the line alone.
    Receive({463, 5, 99});
    EXPECT_EQ(Coded(name), CharCliPlayerGetName(21)) << "another party's or an unknown player's removal";
}

// A single click must ask for select flags 6 and a double click for 3, while the request to the
// roster is the same for both. Party 6 is opened without the incoming style and so must report
// MEMBER_TYPE_INVITE_OUT and its own leader, player 30.
TEST_F(PtPartyEntryTest, AClickSelectsTheEntryAndItsLeader) {
    Build(5, {20, 21});
    Receive({452, 5});
    Build(6, {30});
    Receive({451, 6});
    const struct {
        uint32_t party, style, doubleClick;
        uint32_t memberType, selectFlags, leader;
    } cases[] = {
        {5, PT_PARTY_ENTRY_STYLE_INCOMING, 0, MEMBER_TYPE_INVITE_IN, 6, 20},
        {5, PT_PARTY_ENTRY_STYLE_INCOMING, 1, MEMBER_TYPE_INVITE_IN, 3, 20},
        {6, 0, 0, MEMBER_TYPE_INVITE_OUT, 6, 30},
    };
    for (const auto& c : cases) {
        uint32_t entry = Open(c.party, c.style);
        // Emptied for each case, since the checks below demand exactly one request and one
        // selection per click.
        m_requests.clear();
        m_selects.clear();
        FrameMsgMouse mouse = {0, c.doubleClick, 5, 5, 1, 1, 0};
        IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        ASSERT_EQ(m_requests.size(), 1u);
        EXPECT_EQ(m_requests[0].memberType, c.memberType);
        EXPECT_EQ(m_requests[0].selected, 1u);
        EXPECT_EQ(m_requests[0].id, c.party);
        ASSERT_EQ(m_selects.size(), 1u);
        EXPECT_EQ(m_selects[0].flags, c.selectFlags);
        EXPECT_EQ(m_selects[0].id, c.leader);
        // The next case opens its entry under the same parent and child code, so this one has to
        // go first.
        FrameDestroy(entry);
    }
}

}  // namespace

// Laid out by the program's forms, a party of two shows the leader's name and the count side by
// side; a party of one gives the name the whole row. The entry is as high as its form.
TEST_F(PtPartyEntryTest, TheProgramsFormsPlaceTheNameAndTheCount) {
    // Runs inside EXPECT_EXIT, thus in a child process: the program's forms loaded here do not
    // reach the other tests. Faults are gathered in one string, so that a single run reports them
    // all.
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        FrameSetRect(m_parent, Vec2{0, 0}, Vec2{300, 200});
        Build(5, {20, 21});
        Receive({452, 5});
        const uint32_t entry = Open(5, 0);
        Vec2 size = {};
        // The entry is measured at a width of 300 and then given exactly the height it asked for.
        FrameMeasure(&size, entry, Vec2{300, 0});
        FrameSetRect(entry, Vec2{0, 100}, Vec2{300, size.y});
        IFrameLayoutPass();
        std::string wrong = GmTestMisplaced({{"name", entry, 0}, {"count", entry, 2}});
        Receive({463, 5, 21});
        IFrameLayoutPass();
        Vec2 name = {}, row = {};
        FrameGetRects(FrameGetChild(entry, 0), nullptr, &name, &row, nullptr);
        // With a row 300 wide, the name must take at least 270 once the count is gone.
        if (name.x < row.x * 0.9f)
            wrong += "a party of one leaves the name " + std::to_string(name.x) + " of " + std::to_string(row.x) + "\n";
        if (size.y < 16)
            wrong += "the entry is " + std::to_string(size.y) + " high\n";
        GmTestEndLayoutChild(wrong);
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
