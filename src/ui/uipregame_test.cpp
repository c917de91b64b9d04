/*
 * Exercises the pre-game screen from outside, playing both of its neighbours: messages stand for
 * the parent frame and notifications sent from the child pages stand for the player's actions. The
 * fixture puts one character on the account and subscribes a listener frame, then each test opens
 * the screen on the login page or on character select. Results are read back through the state
 * query, the children that exist and their visibility. The frame system and the character list are
 * shared by the tests, so the fixture resets its counter and destroys its frames each time.
 */
#include "ui/uipregame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <vector>

#include "engine/frame/frameint.h"
#include "engine/frame/frbutton_test.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcint.h"
#include "testkit/death.h"
#include "ui/char/uichmodel.h"
#include "ui/uiapi.h"

namespace {

uint32_t s_pregameShown;

// Counts the broadcasts of character select opening and still hands every message on to the
// default procedure.
uint32_t PregameListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAR_SELECT_SHOWN)
        ++s_pregameShown;
    return FrameDefProc(hdr, data, result);
}

class UiPregameTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_pregameShown = 0;
        // One character on the account: character select lists it and an empty slot.
        GcCharactersClear();
        GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
        m_listener = FrameCreate(0, 0, 0, PregameListenerProc, nullptr, nullptr);
        // The subscription has to come before Open, because the screen can broadcast while it is
        // being created.
        FrameSubscribe(m_listener, UI_MSG_CHAR_SELECT_SHOWN);
    }
    void TearDown() override {
        // Zero when a test ended before Open. The screen goes before the listener that hears its
        // broadcasts.
        if (m_pregame)
            FrameDestroy(m_pregame);
        FrameDestroy(m_listener);
    }
    // The address of the array is what selects the login page. It is a writable array because the
    // create parameter is a plain void pointer.
    void Open(bool login) {
        static wchar_t account[] = L"";
        m_pregame = FrameCreate(0, FRAME_STYLE_FILL_PARENT, UI_GAME_CHILD_PREGAME, UiPregameProc,
                                login ? account : nullptr, nullptr);
    }
    uint32_t State() {
        // Starts from a value that stands for no answer, so a query that writes nothing does not
        // pass for a real page.
        uint32_t state = UI_STATE_NONE;
        FrameSendMessage(m_pregame, UI_PREGAME_MSG_QUERY_STATE, nullptr, &state);
        return state;
    }
    uint32_t Child(uint32_t code) { return FrameGetChild(m_pregame, code); }
    // A notification of page `code` as the page would send it.
    void Tell(uint32_t code, uint32_t id, uintptr_t value = 0) { FrameNotify(Child(code), id, value, nullptr); }
    void SignIn() {
        // The contents do not matter: the screen does not read the record when it handles this
        // message.
        uint8_t record[304] = {};
        FrameSendMessage(m_pregame, UI_PREGAME_MSG_SIGNED_IN, record, nullptr);
    }
    void AddEmptySlots(uint32_t count) {
        // Notification 7 with value 0 carries no entry and no model, which adds an empty slot.
        for (uint32_t i = 0; i < count; ++i)
            Tell(UI_PREGAME_CHILD_CHAR_SELECT, 7, 0);
    }

    uint32_t m_listener = 0;
    uint32_t m_pregame = 0;
};

TEST_F(UiPregameTest, WithoutAnAccountItOpensOnCharacterSelect) {
    Open(false);
    EXPECT_FALSE(Child(UI_PREGAME_CHILD_LOGIN));
    EXPECT_TRUE(Child(UI_PREGAME_CHILD_CHAR_SELECT));
    EXPECT_TRUE(Child(UI_PREGAME_CHILD_STATUS));
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_SELECT));
    EXPECT_EQ(s_pregameShown, 1u);
}

// While the login page fades out it still exists, but character select already counts.
TEST_F(UiPregameTest, SigningInFadesTheLoginPageOut) {
    Open(true);
    EXPECT_EQ(State(), uint32_t(UI_STATE_LOGIN));
    EXPECT_EQ(s_pregameShown, 0u);
    SignIn();
    // Right after signing in both pages exist. The old one is disabled, and the state already
    // names the new one.
    EXPECT_TRUE(Child(UI_PREGAME_CHILD_LOGIN));
    EXPECT_FALSE(FrameIsEnabled(Child(UI_PREGAME_CHILD_LOGIN)));
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_SELECT));
    EXPECT_EQ(s_pregameShown, 1u);
    // Thirty passes of 0.02 seconds make 0.6 seconds, well past the fade of 0.25.
    for (int i = 0; i < 30; ++i)
        IFrameContentPass(0.02f);
    EXPECT_FALSE(Child(UI_PREGAME_CHILD_LOGIN));
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_SELECT));
}

TEST_F(UiPregameTest, ALogoutRequestReturnsToLoginFromTheChoice) {
    Open(false);
    AddEmptySlots(2);
    // A logout message without a request must leave the page where it is.
    UiMsgLogout none = {0, 0};
    FrameBroadcast(UI_MSG_LOGOUT, &none, 0);
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_SELECT));
    // Notification 8 asks for creation in slot 1, which opens the choice and hides character
    // select.
    Tell(UI_PREGAME_CHILD_CHAR_SELECT, 8, 1);
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_CREATE_PREPARE));
    EXPECT_FALSE(FrameIsVisible(Child(UI_PREGAME_CHILD_CHAR_SELECT)));
    UiMsgLogout logout = {1, 0};
    FrameBroadcast(UI_MSG_LOGOUT, &logout, 0);
    EXPECT_EQ(State(), uint32_t(UI_STATE_LOGIN));
    uint32_t select = Child(UI_PREGAME_CHILD_CHAR_SELECT);
    // The destruction may still be pending, so a page that is on its way out is accepted as well.
    EXPECT_TRUE(!select || FrameIsDestroying(select));
    EXPECT_FALSE(Child(UI_PREGAME_CHILD_PVP_CHOICE));
}

// Walks the full round trip: choice, creation, back to the choice and from there to character
// select. Slot 1 is empty, so creation takes just that slot, and closing sets it back to -1.
TEST_F(UiPregameTest, CreationUsesTheSlotAskedForAndClosesBackToTheChoice) {
    Open(false);
    AddEmptySlots(2);
    Tell(UI_PREGAME_CHILD_CHAR_SELECT, 8, 1);
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
    int32_t slot = -1;
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, 1);
    EXPECT_FALSE(FrameIsVisible(Child(UI_PREGAME_CHILD_PVP_CHOICE)));
    // The character has no appearance yet: no height and no extent.
    float height = 1;
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_HEIGHT, nullptr, &height);
    EXPECT_EQ(height, 0);
    float extent[2] = {1, 1};
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_EXTENT, nullptr, extent);
    EXPECT_EQ(extent[0], 0);
    EXPECT_EQ(extent[1], 0);
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_CLOSED, nullptr, nullptr);
    EXPECT_TRUE(FrameIsVisible(Child(UI_PREGAME_CHILD_PVP_CHOICE)));
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, -1);
    Tell(UI_PREGAME_CHILD_PVP_CHOICE, 6);
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_SELECT));
    EXPECT_TRUE(FrameIsVisible(Child(UI_PREGAME_CHILD_CHAR_SELECT)));
}

// Every slot holds a character: creation gets a slot of its own instead of taking one.
TEST_F(UiPregameTest, CreationAppendsASlotWhenEveryOneIsTaken) {
    Open(false);
    GcCharacterEntry record = {};
    record.summaryBytes = 8;
    std::wcscpy(record.name, L"Aster Vale");
    UiCharModel* model = UiCharModelCreate();
    void* pair[2] = {&record, model};
    // Notification 9 drops the slots the page listed by itself, so the pair added next becomes
    // slot 0 and the only one. Creation then asks for slot 0, finds it taken and ends up in a new
    // slot 1.
    Tell(UI_PREGAME_CHILD_CHAR_SELECT, 9);
    Tell(UI_PREGAME_CHILD_CHAR_SELECT, 7, reinterpret_cast<uintptr_t>(pair));
    Tell(UI_PREGAME_CHILD_CHAR_SELECT, 8, 0);
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_PREPARE_CREATION, nullptr, nullptr);
    int32_t slot = -1;
    FrameSendMessage(m_pregame, UI_PREGAME_MSG_CREATION_SLOT, nullptr, &slot);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(model->RefCount(), 1);
}

// An account without characters goes on to character creation at once.
TEST_F(UiPregameTest, AnAccountWithoutCharactersGoesOnToCreation) {
    // Undoes the character that SetUp added, before the screen opens and lists the account.
    GcCharactersClear();
    Open(false);
    EXPECT_EQ(State(), uint32_t(UI_STATE_CHAR_CREATE_PREPARE));
    EXPECT_FALSE(FrameIsVisible(Child(UI_PREGAME_CHILD_CHAR_SELECT)));
}

// Three broken preconditions: a state query without a result, an automatic login while character
// select is open, and slot 99, which is far beyond the list.
TEST_F(UiPregameTest, MisuseIsFatal) {
    Open(false);
    EXPECT_ASSERTION(FrameSendMessage(m_pregame, UI_PREGAME_MSG_QUERY_STATE, nullptr, nullptr), "state");
    UiPregameAutoLogin login = {L"a@b", L"secret", L""};
    EXPECT_ASSERTION(FrameSendMessage(m_pregame, UI_PREGAME_MSG_AUTO_LOGIN, &login, nullptr), "IsStateLogin()");
    EXPECT_ASSERTION(Tell(UI_PREGAME_CHILD_CHAR_SELECT, 8, 99), "slot < m_charSlots.Count()");
}

}  // namespace

// The middle or the right button pressed on the scene hides the cursor while it drags the camera,
// unless the other one is held already; the left button does not.
TEST_F(UiPregameTest, TheMiddleOrRightButtonDragsTheCameraWithTheCursorHidden) {
    Open(false);
    // The layout has to run first so that the frames have their places when the mouse is tested
    // against them.
    IFrameLayoutPass();
    const Vec2 root = FrameGetRootSize();
    // Two units inside the far corner of the root, so the point still lies within the screen.
    const Vec2 corner = {root.x - 2, root.y - 2};
    for (const FrameTestLookCase& c : FRAME_TEST_LOOK_CASES)
        EXPECT_EQ(FrameTestPlayLookCase(c, corner, [] {}), c.looking) << c.first << " then " << c.second;
}
