// The view's party windows: which window the party key makes where, and an observer's hidden and
// further windows.
#include "client/mission/missionmsg.h"
#include "client/pref/pref.h"
#include "testkit/logcapture.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmviewint.h"
#include "ui/game/party/pt_test.h"
#include "ui/game/party/ptframe.h"
#include "ui/game/party/ptobserve.h"
#include "ui/game/party/ptredirect.h"
#include "ui/game/party/ptroster.h"

namespace {

// Runs the party functions on a bare frame and reads the outcome from its child windows, whether
// they are shown, and the observer's preference. The fixture clears the state that lies outside
// the frame; a test then builds an own party or becomes an observer, since with neither no window
// opens. GmViewShowParty and GmViewToggleParty act on the main window, and what that window or its
// panel notifies comes back through PartyViewProc to the code that answers it.
const uint32_t PARTY_VIEW_OBSERVER_PREF = 36;

// A bare view that hands its party windows' notifications on as the in-game view does.
uint32_t PartyViewProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // A claimed notification ends here with 0; an unclaimed one goes on to the default handling,
    // as other messages do.
    if (hdr->msgId == FRAME_MSG_NOTIFY && IGmViewPartyNotify(hdr->frameId, static_cast<FrameNotifyRecord*>(data)))
        return 0;
    return FrameDefProc(hdr, data, result);
}

// The party windows of a bare view frame, the windows' parent as the in-game view is.
class GmViewPartyTest : public PtTest {
protected:
    void SetUp() override {
        PtTest::SetUp();
        // The observer panel reads the clock, which the fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        m_view = FrameCreate(0, 0, 6, PartyViewProc, nullptr, nullptr);
        FrameSetRect(m_view, Vec2{0, 0}, Vec2{1024, 768});
        // The hide masks and the count of further windows lie in the view state, not in m_view, so
        // values left by an earlier test could change what this one may open or show.
        for (uint8_t& mask : IGmViewGet()->hideMasks)
            mask = 0;
        IGmViewGet()->partyCopies = 0;
    }
    void TearDown() override {
        // The view goes first, so that its windows end while what PtTest set up still stands.
        FrameDestroy(m_view);
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        PtTest::TearDown();
    }
    // A hidden main window is still found here, so tests ask FrameIsShown separately; 0 means that
    // none exists.
    uint32_t Window() const { return FrameGetChild(m_view, GM_VIEW_CHILD_PARTY); }
    // The further windows share one child code, so a lookup by code could not count them and the
    // siblings are walked instead. The main window has a code of its own and is left out.
    uint32_t Copies() const {
        uint32_t copies = 0;
        for (uint32_t child = FrameGetRelative(m_view, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(m_view, FRAME_REL_NEXT_SIBLING, child))
            copies += FrameGetChildCode(child) == CONTROL_PARTY_SPAWNED;
        return copies;
    }
    void BecomeObserver() {
        IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
        // The party client shows the observer's parties.
        Receive({468});
    }

    uint32_t m_view = 0;
};

TEST_F(GmViewPartyTest, ThePartyKeyOpensAndClosesTheWindowOutsideOutposts) {
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    BuildOwn(3, {LOCAL_PLAYER});
    GmViewToggleParty(m_view);
    const uint32_t window = Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrameHasClass(window, PtFrameProc));
    EXPECT_TRUE(FrameGetChild(window, 0)) << "the own party's roster of a game map";
    GmViewToggleParty(m_view);
    EXPECT_FALSE(Window());
}

// The map kind stays as the fixture leaves it, which is what makes this an outpost.
TEST_F(GmViewPartyTest, InAnOutpostThePartyKeyOnlyBringsAnOpenWindowForward) {
    BuildOwn(3, {LOCAL_PLAYER});
    GmViewToggleParty(m_view);
    EXPECT_FALSE(Window());
    GmViewShowParty(m_view, true);
    ASSERT_TRUE(Window());
    EXPECT_TRUE(FrameGetChild(Window(), 1)) << "the outpost party panel";
    GmViewToggleParty(m_view);
    EXPECT_TRUE(Window());
}

TEST_F(GmViewPartyTest, WithoutAPartyNoWindowOpens) {
    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    GmViewToggleParty(m_view);
    EXPECT_FALSE(Window());
    BecomeObserver();
    // The reset takes back what message 468 told the party client while the observer flag stays
    // set, so here it is the missing parties that keep the window closed.
    PartyCliReset();
    GmViewShowParty(m_view, true);
    EXPECT_FALSE(Window()) << "an observer before the party client shows parties";
}

// A mission list from the server that offers nothing to choose opens no mission selection.
TEST_F(GmViewPartyTest, AMissionListThatOffersNothingOpensNoSelection) {
    BuildOwn(3, {LOCAL_PLAYER});
    GmViewShowParty(m_view, true);
    ASSERT_TRUE(Window());
    PartyCliMissionList list;
    const uint32_t missions[] = {0, 877};
    list.missions.Set(missions, 2);
    list.triples.SetCount(1);
    CTestLogCapture log;
    // The list travels as a bare address in the notification, so it has to live until the call
    // returns.
    FrameNotify(Window(), PT_FRAME_NOTIFY_SELECT_MISSION, uintptr_t(&list), nullptr);
    EXPECT_FALSE(GmDialogGetFrame(m_view, DLG_SELECT_MISSION));
    EXPECT_TRUE(log.Has(L"GmSelectMission: a mission list without a map; nothing to choose"));
}

TEST_F(GmViewPartyTest, AnObserversKeyHidesAndShowsThePartyWindowsAndRemembersIt) {
    BecomeObserver();
    GmViewShowParty(m_view, true);
    const uint32_t window = Window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(FrameGetChild(window, 2)) << "the observer panel";
    GmViewToggleParty(m_view);
    EXPECT_EQ(Window(), window) << "hidden, not destroyed";
    EXPECT_FALSE(FrameIsShown(window));
    EXPECT_EQ(PrefGetFlag(PARTY_VIEW_OBSERVER_PREF), 0u);
    GmViewToggleParty(m_view);
    EXPECT_TRUE(FrameIsShown(window));
    EXPECT_EQ(PrefGetFlag(PARTY_VIEW_OBSERVER_PREF), 1u);
}

TEST_F(GmViewPartyTest, AnObserverClosingTheMainWindowHidesItAndForgetsTheWindowsShown) {
    BecomeObserver();
    // Starts at 1, so that the 0 read below shows that the close wrote the preference.
    PrefSetFlag(PARTY_VIEW_OBSERVER_PREF, 1);
    GmViewShowParty(m_view, true);
    const uint32_t window = Window();
    FrameClose(window);
    EXPECT_EQ(Window(), window) << "the close is vetoed";
    EXPECT_FALSE(FrameIsShown(window));
    EXPECT_EQ(PrefGetFlag(PARTY_VIEW_OBSERVER_PREF), 0u);
}

// Two parties allow two visible windows: the main one and one further window, so the second of the
// two equal requests opens nothing. Hiding the main window frees its place although the frame
// still exists, and the third request is granted.
TEST_F(GmViewPartyTest, FurtherWindowsOpenNoMoreThanTheMatchHasPartiesOverTheirButton) {
    BecomeObserver();
    for (uint32_t party : {6u, 7u}) {
        // Message 0x1AC: party `party` of a team of its own, named "P".
        std::vector<uint32_t> words = {0x1AC, party, party * 100, 0, 3, 5, 'P'};
        // Pads the message with zeros, so that a handler reading past the seven words given still
        // stays inside the buffer.
        words.resize(512);
        const MsgTables* tables = MissionMsgGetTables();
        // The handler is looked up by message number and called directly, so no connection is
        // needed.
        for (uint32_t i = 0; i < tables->recvCount; ++i) {
            if (tables->recvDefs[i].fields[0] == words[0])
                tables->recvDefs[i].dispatch(words.data(), nullptr);
        }
    }
    GmViewShowParty(m_view, true);
    const uint32_t window = Window();
    FrameSetRect(window, Vec2{500, 300}, Vec2{220, 150});
    IFrameLayoutPass();
    PtObserveRequest request = {100, 200, 124, 224, 7};
    FrameNotify(FrameGetChild(window, 2), PT_OBSERVE_NOTIFY_SPAWN, uintptr_t(&request), nullptr);
    FrameNotify(FrameGetChild(window, 2), PT_OBSERVE_NOTIFY_SPAWN, uintptr_t(&request), nullptr);
    ASSERT_EQ(Copies(), 1u) << "the main window and one more show both parties";
    const uint32_t copy = FrameGetRelative(m_view, FRAME_REL_LAST_CHILD, 0);
    ASSERT_EQ(FrameGetChildCode(copy), CONTROL_PARTY_SPAWNED);
    IFrameLayoutPass();
    Vec2 mainSize, position, size;
    FrameGetRects(window, nullptr, &mainSize, nullptr, nullptr);
    FrameGetRects(copy, &position, &size, nullptr, nullptr);
    EXPECT_EQ(size.x, mainSize.x);
    // The request's 100 and 124 are the button's left and right edges. With a width of 220 the
    // window starts at (224 - 220) / 2 = 2 and its middle falls on 112, as the button's does.
    EXPECT_EQ(position.x, (100 + 124 - size.x) / 2) << "centred over the button";
    EXPECT_EQ(position.y, 200.0f) << "standing on its lower edge";
    EXPECT_EQ(FrameGetUserData(FrameGetChild(copy, 2)), 7u) << "showing the asked party";
    // Hiding the main window leaves room for one more; closing the further ones ends them.
    GmViewToggleParty(m_view);
    FrameNotify(FrameGetChild(window, 2), PT_OBSERVE_NOTIFY_SPAWN, uintptr_t(&request), nullptr);
    EXPECT_EQ(Copies(), 2u);
    // Set by hand, so that the 0 at the end must come from closing the further windows and not
    // from hiding the main one earlier.
    PrefSetFlag(PARTY_VIEW_OBSERVER_PREF, 1);
    // Takes the further windows from the end of the child list and stops at the first other child.
    // The loop ends only because FrameClose removes a further window at once; one that stayed
    // would be found again.
    while (uint32_t last = FrameGetRelative(m_view, FRAME_REL_LAST_CHILD, 0)) {
        if (FrameGetChildCode(last) != CONTROL_PARTY_SPAWNED)
            break;
        FrameClose(last);
    }
    EXPECT_EQ(Copies(), 0u);
    EXPECT_EQ(PrefGetFlag(PARTY_VIEW_OBSERVER_PREF), 0u) << "no party window left open";
}

TEST_F(GmViewPartyTest, ARedirectOfferMakesTheRedirectPopupAnew) {
    IGmViewOpenRedirect(m_view);
    const uint32_t first = FrameGetChild(m_view, GM_VIEW_CHILD_REDIRECT);
    ASSERT_TRUE(first);
    EXPECT_TRUE(FrameHasClass(first, PtRedirectProc));
    IGmViewOpenRedirect(m_view);
    const uint32_t second = FrameGetChild(m_view, GM_VIEW_CHILD_REDIRECT);
    EXPECT_TRUE(second);
    // Both popups use the same child code, so the lookup alone could not tell a new popup from the
    // old one; the old id must have become invalid.
    EXPECT_FALSE(FrameIsValid(first)) << "the previous one goes";
}

}  // namespace
