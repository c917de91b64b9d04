/*
 * Drives the whole wizard through frame messages, with no server behind it. The fixture builds a
 * parent frame that plays both the Game frame and the pre-game scene, and replaces the wizard's
 * requests with recorders. Tests press buttons by sending the children's notifications, feed in
 * server answers as broadcasts, and then check the recorded requests, the notifications to the
 * parent and the state of the frames. The recorders and typed values are file-wide, so SetUp
 * resets them before each test. Another group calls the slot order function directly and compares
 * the bytes it saves in the preferences.
 */
#include "ui/game/charcreate/charcreate.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "client/char/cli/chcliapi.h"
#include "client/pref/pref.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frameint.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcint.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crname.h"
#include "ui/game/charcreate/crslotorder.h"
#include "ui/uierror_test.h"
#include "ui/uinamecreator.h"
#include "ui/uipregame.h"

namespace {

// The string preference that holds the slot order. It has to be the one CharCreateInsertSlotOrder
// writes, or SavedOrder reads something else.
const uint32_t WIZARD_SLOT_ORDER = 1;

// What the wizard asked of the servers, as "137 name appearance" and "play name".
std::vector<std::string> s_wizardSent;
// What the wizard told the Game frame, and the record of a created character.
std::vector<uint32_t> s_wizardNotes;
// A copy, because the notification's value points into the wizard's own memory, which goes away
// with the frame.
CharCreateResult s_wizardCreated;
// The creation slot the pre-game scene answers, and the name the name page holds.
int32_t s_creationSlot;
std::wstring s_typedName;

// Cuts each character down to one char, which is enough for the plain ASCII names used here.
std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text)
        narrow += char(*text);
    return narrow;
}

void WizardRecordCreate(const wchar_t* name, uint32_t appearance) {
    s_wizardSent.push_back("137 " + Narrow(name) + " " + std::to_string(appearance));
}
void WizardRecordPlay(const wchar_t* name) {
    s_wizardSent.push_back("play " + Narrow(name));
}
const CharCreateWizardRequests s_wizardRecorder = {WizardRecordCreate, WizardRecordPlay};

// Swallow the profession and dye requests that the pages make through the context, so no test
// depends on a server.
void WizardNoProfession(uint32_t, uint32_t) {}
void WizardNoDye(uint32_t, uint32_t) {}
const CharCreateRequests s_wizardQuiet = {WizardNoProfession, WizardNoDye};

// Stands in for two frames at once: it collects the notifications meant for the Game frame and
// answers the creation slot as the pre-game frame, since SetUp passes it as pregameFrame too.
uint32_t WizardParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY) {
        const auto& notify = *static_cast<const FrameNotifyRecord*>(data);
        // 3 is the child code SetUp gives the wizard. The ids meant for the parent start at
        // CHAR_CREATE_NOTIFY_LEAVE, which is 6.
        if (notify.childCode == 3 && notify.notifyId >= CHAR_CREATE_NOTIFY_LEAVE) {
            s_wizardNotes.push_back(notify.notifyId);
            if (notify.notifyId == CHAR_CREATE_NOTIFY_CREATED)
                s_wizardCreated = *reinterpret_cast<const CharCreateResult*>(notify.value);
        }
        return 0;
    }
    if (hdr->msgId == UI_PREGAME_MSG_CREATION_SLOT) {
        *static_cast<int32_t*>(result) = s_creationSlot;
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Stands in for the name page's answer.
uint32_t TypedNameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == CHAR_CREATE_MSG_GET_NAME) {
        StrCopy(static_cast<wchar_t*>(result), s_typedName.c_str(), uint32_t(reinterpret_cast<uintptr_t>(data)));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// Unpacks the order from the wide string it is stored in, two bytes to a unit, and stops at the
// first zero byte. The order {2, 5, 1} fills two units, four bytes, and the zero that pads the
// last unit isn't returned. No saved string gives an empty order.
std::vector<uint8_t> SavedOrder() {
    std::vector<uint8_t> bytes;
    const wchar_t* saved = PrefGetString(WIZARD_SLOT_ORDER);
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(saved);
    for (uint32_t i = 0; saved && i < StrLen(saved) * sizeof(wchar_t) && raw[i]; ++i)
        bytes.push_back(raw[i]);
    return bytes;
}

// Pads to a whole number of 16-bit units and adds one zero unit as the string's end: 2 bytes
// become 4, 3 become 6, and an empty order becomes 2 zero bytes.
void SaveOrder(std::vector<uint8_t> bytes) {
    bytes.resize(bytes.size() + bytes.size() % 2 + 2, 0);
    PrefSetString(WIZARD_SLOT_ORDER, reinterpret_cast<const wchar_t*>(bytes.data()));
}

class CharCreateWizardTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The recorders go in before the wizard is created, because its pages can already send
        // requests while they are being set up.
        CharCreateTestSetRequests(&s_wizardQuiet);
        CharCreateTestSetWizardRequests(&s_wizardRecorder);
        GcCharactersClear();
        SaveOrder({});
        s_wizardSent.clear();
        s_wizardNotes.clear();
        // Zero-based; the saved order holds it as 5.
        s_creationSlot = 4;
        s_typedName = L"Mira Tand";
        m_parent = FrameCreate(0, 0, 0, WizardParentProc, nullptr, nullptr);
        CharCreateParam param = {0, m_parent};
        m_wizard = FrameCreate(m_parent, FRAME_STYLE_FILL_PARENT, 3, CharCreateProc, &param, nullptr);
    }
    void TearDown() override {
        // The frames go first, while the recorders are still in place, so nothing sent during
        // their destruction reaches the real requests.
        FrameDestroy(m_parent);
        GcCharactersClear();
        CharCreateTestSetWizardRequests(nullptr);
        CharCreateTestSetRequests(nullptr);
    }

    uint32_t Page(uint32_t code) { return FrameGetChild(m_wizard, code); }
    // Sends the notification the child itself would send to the wizard, without any mouse input.
    // Dialogs can be answered the same way by passing their id.
    void Press(uint32_t code, uint32_t notifyId = CHAR_CREATE_NOTIFY_CLICK) {
        FrameNotify(Page(code), notifyId, 0, nullptr);
    }
    uint32_t Query(uint32_t msgId) {
        // Stays 0 when no frame answers, so a 0 alone doesn't prove that the wizard replied.
        uint32_t answer = 0;
        FrameBroadcast(msgId, nullptr, reinterpret_cast<uintptr_t>(&answer));
        return answer;
    }
    // The shown children, as a bit per code.
    uint32_t ShownPages() {
        uint32_t shown = 0;
        for (uint32_t code = 0; code < CHAR_CREATE_PAGES; ++code)
            if (Page(code) && FrameIsShown(Page(code)))
                shown |= 1u << code;
        return shown;
    }
    // Presses next that many times, counting from the current step. It equals the step's number
    // only when the wizard is still at step 0.
    void GoTo(uint32_t state) {
        while (state-- > 0)
            Press(CHAR_CREATE_CHILD_NEXT);
    }
    void Create() {
        GoTo(5);
        // Only possible after GoTo(5), since the name page is first created when its step shows.
        // The pushed class answers with s_typedName in place of the real field.
        FramePushClass(Page(CHAR_CREATE_CHILD_NAME), TypedNameProc, 0);
        Press(CHAR_CREATE_CHILD_CREATE);
    }
    // Plays the server's message about a new character. The buffers are static and the summary is
    // 1024 bytes long, so a count above the record's 64 still describes real memory.
    void ServerCreated(uint32_t summaryBytes) {
        static const uint8_t key[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        static const wchar_t name[20] = L"Mira Tand";
        static uint8_t summary[1024];
        for (uint32_t i = 0; i < sizeof(summary); ++i)
            summary[i] = uint8_t(i + 7);
        MissionCharCreated created = {key, name, 248, summaryBytes, summary};
        FrameBroadcast(UI_MSG_CHAR_CREATE_DATA, &created, 0);
    }
    // The first word is the error and the other three are 0. The wizard hears this only after
    // ServerCreated, when it has subscribed to FRAME_MSG_APP.
    void PlayReply(uint32_t error) {
        uint32_t reply[4] = {error};
        FrameMsgApp app = {0, GC_EVENT_PLAY_CHARACTER, sizeof(reply), reply};
        IFramePublish(FRAME_MSG_APP, &app, 0);
    }

    uint32_t m_parent = 0;
    uint32_t m_wizard = 0;
};

}  // namespace

TEST_F(CharCreateWizardTest, EachStepShowsItsPages) {
    // Always: the state bar and the title; the doll in the last three steps.
    const uint32_t always = 1u << 9 | 1u << 14;
    // The bits are child codes. The first row, for instance, is the chapter page (3), the cancel
    // button (10) and the next button (12).
    const uint32_t expected[6] = {
        always | 1u << 3 | 1u << 10 | 1u << 12,
        always | 1u << 7 | 1u << 12 | 1u << 13,
        always | 1u << 8 | 1u << 12 | 1u << 13,
        always | 1u << 0 | 1u << 4 | 1u << 12 | 1u << 13,
        always | 1u << 1 | 1u << 4 | 1u << 5 | 1u << 12 | 1u << 13,
        always | 1u << 2 | 1u << 4 | 1u << 6 | 1u << 11 | 1u << 13,
    };
    for (uint32_t state = 0; state < 6; ++state) {
        EXPECT_EQ(ShownPages(), expected[state]) << state;
        // The sixth press comes at the last step, where the wizard ignores it.
        Press(CHAR_CREATE_CHILD_NEXT);
    }
}

TEST_F(CharCreateWizardTest, SteppingBackKeepsThePageFrames) {
    GoTo(3);
    uint32_t appearance = Page(CHAR_CREATE_CHILD_APPEARANCE), chapter = Page(CHAR_CREATE_CHILD_CHAPTER);
    for (uint32_t i = 0; i < 3; ++i)
        Press(CHAR_CREATE_CHILD_PREV);
    // The doll is created together with the wizard, so its frame exists in the chapter step and
    // must be hidden there.
    EXPECT_FALSE(FrameIsShown(Page(CHAR_CREATE_CHILD_DOLL)));
    // A page that moves on by itself (a double-click) counts as the next button.
    Press(CHAR_CREATE_CHILD_CHAPTER);
    Press(CHAR_CREATE_CHILD_PROFESSION);
    Press(CHAR_CREATE_CHILD_SEX);
    // Equal frame ids show that the pages were hidden and shown again, not destroyed and made
    // anew.
    EXPECT_EQ(Page(CHAR_CREATE_CHILD_APPEARANCE), appearance);
    EXPECT_EQ(Page(CHAR_CREATE_CHILD_CHAPTER), chapter);
    EXPECT_TRUE(FrameIsShown(appearance));
    EXPECT_TRUE(FrameIsShown(Page(CHAR_CREATE_CHILD_DOLL)));
}

// Each time the name step shows, what the player types goes into the name field.
TEST_F(CharCreateWizardTest, TheNameStepHasTheKeyboardFocusInTheNameField) {
    GoTo(5);
    // On the first visit the name page is created, on the second it already exists. The focus has
    // to be set in both cases.
    for (uint32_t visit = 0; visit < 2; ++visit) {
        uint32_t entry = FrameGetChild(Page(CHAR_CREATE_CHILD_NAME), CHAR_CREATE_NAME_ENTRY);
        uint32_t field = FrameGetChild(entry, UI_NAME_CREATOR_CHILD_EDIT);
        ASSERT_NE(field, 0u);
        EXPECT_TRUE(FrameIsAncestor(field, FrameGetFocus())) << visit;
        Press(CHAR_CREATE_CHILD_PREV);
        Press(CHAR_CREATE_CHILD_NEXT);
    }
}

TEST_F(CharCreateWizardTest, CancelTellsTheGameFrame) {
    GoTo(1);
    Press(CHAR_CREATE_CHILD_PREV);
    // The first press goes from step 1 to step 0. This one finds no earlier step and must neither
    // move the wizard nor tell the parent anything.
    Press(CHAR_CREATE_CHILD_PREV);
    EXPECT_TRUE(FrameIsShown(Page(CHAR_CREATE_CHILD_CHAPTER)));
    EXPECT_TRUE(s_wizardNotes.empty());
    EXPECT_EQ(Query(UI_MSG_QUERY_CHAR_CREATE_CANCELLED), 0u);
    Press(CHAR_CREATE_CHILD_CANCEL);
    EXPECT_EQ(s_wizardNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CANCELLED});
    EXPECT_EQ(Query(UI_MSG_QUERY_CHAR_CREATE_CANCELLED), 1u);
}

TEST_F(CharCreateWizardTest, CreateSendsTheNameAndTheAppearanceAndPlacesTheSlot) {
    GcCharacterAdd(L"Zed Morrow");
    GcCharacterAdd(L"Aster Vale");
    // Each byte is a record number counted from 1. Zed is record 1 and Aster record 2, so {2, 1}
    // lists them by name. Mira falls between them and enters as slot 4 + 1 = 5, which gives {2, 5,
    // 1} below.
    SaveOrder({2, 1});
    Create();
    ASSERT_EQ(s_wizardSent.size(), 1u);
    // rfind with position 0 tests for a prefix. The appearance number after the name is left open.
    EXPECT_EQ(s_wizardSent[0].rfind("137 Mira Tand ", 0), 0u) << s_wizardSent[0];
    EXPECT_EQ(SavedOrder(), (std::vector<uint8_t>{2, 5, 1}));
    EXPECT_FALSE(FrameIsEnabled(Page(CHAR_CREATE_CHILD_NAME)));
    EXPECT_FALSE(FrameIsEnabled(Page(CHAR_CREATE_CHILD_CREATE)));
}

TEST_F(CharCreateWizardTest, TheCreatedCharacterIsSelectedForPlay) {
    Create();
    ServerCreated(64);
    EXPECT_EQ(s_wizardSent.back(), "play Mira Tand");
    EXPECT_EQ(Query(UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING), 1u);
    EXPECT_TRUE(Page(CHAR_CREATE_CHILD_WAIT));
    EXPECT_STREQ(PrefGetString(PREF_STRING_SECURITY_CHARACTER), L"Mira Tand");
    PlayReply(GC_ERROR_NONE);
    EXPECT_EQ(Query(UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING), 0u);
    EXPECT_FALSE(Page(CHAR_CREATE_CHILD_WAIT));
    ASSERT_EQ(s_wizardNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CREATED});
    // The key's bytes 1, 2, 3, 4 are copied unchanged, so on a little-endian machine they read as
    // the word 0x04030201.
    EXPECT_EQ(s_wizardCreated.key[0], 0x04030201u);
    EXPECT_EQ(s_wizardCreated.key[3], 0x100F0E0Du);
    EXPECT_STREQ(s_wizardCreated.name, L"Mira Tand");
    EXPECT_EQ(s_wizardCreated.mapId, 248u);
    EXPECT_EQ(s_wizardCreated.summaryBytes, 64u);
    // The last byte of a summary that just fits: ServerCreated fills byte i with i + 7, and 63 + 7
    // = 70.
    EXPECT_EQ(s_wizardCreated.summary[63], 70u);
}

// The count comes from the server: a summary beyond the record is dropped, the character played.
TEST_F(CharCreateWizardTest, ASummaryTooLongIsDroppedAndCreationGoesOn) {
    Create();
    // One byte more than CHAR_CREATE_SUMMARY_BYTES, the smallest count that is dropped.
    ServerCreated(65);
    EXPECT_EQ(Query(UI_MSG_QUERY_CHAR_CREATE_PLAY_PENDING), 1u);
    PlayReply(GC_ERROR_NONE);
    ASSERT_EQ(s_wizardNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_CREATED});
    EXPECT_EQ(s_wizardCreated.summaryBytes, 0u);
    EXPECT_EQ(s_wizardCreated.mapId, 248u);
}

TEST_F(CharCreateWizardTest, PlayRepliesEndTheWizardAsTheyAsk) {
    Create();
    ServerCreated(8);
    PlayReply(GC_ERROR_CANCELLED);
    EXPECT_EQ(s_wizardNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_LEAVE});
    EXPECT_FALSE(Page(CHAR_CREATE_CHILD_PLAY_ERROR));

    s_wizardNotes.clear();
    // A second created character is accepted here because the reply before it cleared the pending
    // flag, and the test's parent leaves the wizard standing after the first notification.
    ServerCreated(8);
    // An error that is neither none nor cancelled: the parent hears nothing until the dialog is
    // answered.
    PlayReply(5);
    EXPECT_TRUE(s_wizardNotes.empty());
    ASSERT_TRUE(Page(CHAR_CREATE_CHILD_PLAY_ERROR));
    Press(CHAR_CREATE_CHILD_PLAY_ERROR, 6);
    EXPECT_EQ(s_wizardNotes, std::vector<uint32_t>{CHAR_CREATE_NOTIFY_LEAVE});
}

// Three names tell the moments of reading apart: the first is sent by the create button, the
// second is in the field at the refusal, and the third is typed while the dialog is open. Only the
// second may be resent.
TEST_F(CharCreateWizardTest, ARefusedCreationIsRetriedWithTheNameReadAtTheRefusal) {
    Create();
    s_typedName = L"Mira Tande";
    // The refusal that asks whether to try again; its OK does.
    uint32_t error = 104;
    FrameBroadcast(UI_MSG_CHAR_CREATE_VALUE, &error, 0);
    EXPECT_TRUE(FrameIsEnabled(Page(CHAR_CREATE_CHILD_NAME)));
    ASSERT_TRUE(Page(CHAR_CREATE_CHILD_CREATE_ERROR));
    s_typedName = L"Someone Else";
    UiTestClickDialogButton(Page(CHAR_CREATE_CHILD_CREATE_ERROR), DLGMSG_CHILD_BUTTON_5);
    ASSERT_EQ(s_wizardSent.size(), 2u);
    EXPECT_EQ(s_wizardSent[1].rfind("137 Mira Tande ", 0), 0u) << s_wizardSent[1];
}

namespace {

// One call of CharCreateInsertSlotOrder. The slot counts from 0, while the saved and expected
// bytes count from 1, because a zero byte ends the order: slot 2 appears as 3.
struct SlotOrderCase {
    const char* what;
    std::vector<const wchar_t*> names;
    std::vector<uint8_t> saved;
    const wchar_t* newName;
    uint32_t slot;
    std::vector<uint8_t> expected;
};

}  // namespace

TEST_F(CharCreateWizardTest, TheSlotOrderTakesTheNewCharacterInNameOrder) {
    // In the case-sensitive row the capital M (77) sorts before the small m (109), so the new
    // record 2 goes ahead of 1. In the last row the saved order lists fewer records than there are
    // characters, and it stays as it was.
    const SlotOrderCase cases[] = {
        {"no characters", {}, {}, L"Mira", 0, {1}},
        {"first", {L"Brin", L"Cole"}, {1, 2}, L"Aden", 2, {3, 1, 2}},
        {"last", {L"Brin", L"Cole"}, {1, 2}, L"Dara", 2, {1, 2, 3}},
        {"a namesake goes after its equal", {L"Mira", L"Zed"}, {2, 1}, L"Mira", 6, {2, 7, 1}},
        {"case counts", {L"mira"}, {1}, L"Mira", 1, {2, 1}},
        {"no slot keeps the order", {L"Brin"}, {1}, L"Aden", 0xFFFFFFFF, {1}},
        {"a shorter saved order ends early", {L"Brin", L"Cole"}, {1}, L"Dara", 2, {1}},
    };
    for (const SlotOrderCase& c : cases) {
        GcCharactersClear();
        for (const wchar_t* name : c.names)
            GcCharacterAdd(name);
        SaveOrder(c.saved);
        CharCreateInsertSlotOrder(c.newName, c.slot);
        EXPECT_EQ(SavedOrder(), c.expected) << c.what;
    }
}

// The order lives in 256 bytes that end in a zero 16-bit unit.
TEST_F(CharCreateWizardTest, TheSlotOrderHoldsAtMost253Characters) {
    // Of the 256 bytes the closing unit takes 2, which leaves 254. With 253 records saved the new
    // one just fits, and with 254 it doesn't.
    for (uint32_t count : {253u, 254u}) {
        GcCharactersClear();
        std::vector<uint8_t> saved;
        for (uint32_t i = 0; i < count; ++i) {
            wchar_t name[8];
            StrPrintf(name, 8, L"C%03u", i);
            GcCharacterAdd(name);
            // Gives 1 to 250 and then starts again at 1. It never gives 0, which would end the
            // order, nor 252, the byte of the new record.
            saved.push_back(uint8_t(i % 250 + 1));
        }
        SaveOrder(saved);
        CharCreateInsertSlotOrder(L"Zz", 251);
        std::vector<uint8_t> expected = saved;
        // Zz sorts after all the C names, so the new byte, 251 + 1, lands at the end. A full order
        // must come back unchanged.
        if (count <= CHAR_CREATE_SLOT_ORDER_MAX_RECORDS)
            expected.push_back(252);
        EXPECT_EQ(SavedOrder(), expected) << count;
    }
}

TEST_F(CharCreateWizardTest, CreateIsOfferedWhileTheTypedNamePasses) {
    GoTo(5);
    uint32_t create = Page(CHAR_CREATE_CHILD_CREATE);
    EXPECT_FALSE(FrameIsEnabled(create));
    uint32_t edit = FrameGetChild(FrameGetChild(Page(CHAR_CREATE_CHILD_NAME), CHAR_CREATE_NAME_ENTRY),
                                  UI_NAME_CREATOR_CHILD_EDIT);
    CtlEditSetText(edit, L"Alice Bob");
    FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    // The chapter page asked for the starting profession: no creation before the server answers.
    EXPECT_FALSE(FrameIsEnabled(create));
    // The message starts with the controlled agent, since OnProfessionChanged ignores other
    // agents.
    uint32_t professionChanged[3] = {CharCliAgentGetControlled(), 1, 0};
    FrameBroadcast(0x1000004E, professionChanged, 0);
    for (const wchar_t* name : {L"Alice Bob", L"Alice B0b", L"Mira Tand"}) {
        CtlEditSetText(edit, name);
        FrameNotify(edit, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
        // Index 7 is the character that differs: it is the digit in Alice B0b, the one name that
        // must not pass, and a letter in the other two.
        EXPECT_EQ(FrameIsEnabled(create), name[7] != L'0') << Narrow(name);
    }
    // The loop ended on Mira Tand, so this sends that name as read from the real name page,
    // without TypedNameProc.
    Press(CHAR_CREATE_CHILD_CREATE);
    ASSERT_EQ(s_wizardSent.size(), 1u);
    EXPECT_EQ(s_wizardSent[0].rfind("137 Mira Tand ", 0), 0u) << s_wizardSent[0];
}
