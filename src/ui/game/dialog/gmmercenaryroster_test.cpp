// The mercenary roster in the in-game view: what a selected slot offers, the chatter options, the
// hire and the typed-name dismissal over the character client's hero data, what the slot dolls and
// the preview are told, the requests the loopback game server reads, and hero data from the wire
// that the window must survive.
#include "ui/game/dialog/gmmercenaryroster.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlscroll.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmdoll.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t UI_MSG_MERCENARY_WINDOW = 0x10000044;
const uint32_t FIRST_MERCENARY = 28;
const uint32_t PLAYER_LOOK = 0x1234;
const uint32_t TEXT_ALREADY = 93733;
const uint32_t TEXT_EMPTY = 93734;
const uint32_t CHATTER_TEXTS[] = {93735, 93751, 93767, 93783, 93799, 93815, 93831,
                                  93847, 93863, 93879, 93927, 93943, 93895, 93911};

// What a recorded doll was told: the message and its first three words.
struct Told {
    uint32_t msgId;
    uint32_t words[3];
    bool operator==(const Told& other) const {
        return msgId == other.msgId && std::equal(words, words + 3, other.words);
    }
};
std::vector<Told> s_told;

uint32_t DollRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const uint32_t msgId = hdr->msgId;
    if (msgId >= DOLL_MSG_SET_APPEARANCE && msgId < DOLL_MSG_EX && msgId != DOLL_MSG_SET_BACKGROUND_COLOR) {
        Told told = {msgId, {}};
        if (msgId == DOLL_MSG_SET_OPACITY && data)
            told.words[0] = uint32_t(*static_cast<const float*>(data) * 100 + 0.5f);
        else if (msgId == DOLL_MSG_SET_EQUIP || msgId == DOLL_MSG_APPLY_PIECE || msgId == DOLL_MSG_SET_INTERACTION)
            std::memcpy(told.words, data, 3 * sizeof(uint32_t));
        else if (msgId == DOLL_MSG_SET_VIEW)
            std::memcpy(told.words, data, 2 * sizeof(uint32_t));
        else if (msgId != DOLL_MSG_SET_COMPOSITE && data)
            std::memcpy(told.words, data, sizeof(uint32_t));
        s_told.push_back(told);
    }
    return FrameDefProc(hdr, data, result);
}

class GmMercenaryRosterTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        CharCliClassInfo info = {};
        info.word[3] = PLAYER_LOOK;
        CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
        for (uint32_t slot = 0; slot < GM_MERC_SLOTS; ++slot)
            Hold(slot, nullptr, 0);
        CharCliStatSetVisibility(0, 0xFF);
        s_told.clear();
    }
    void TearDown() override {
        for (uint32_t slot = 0; slot < GM_MERC_SLOTS; ++slot)
            Hold(slot, nullptr, 0);
        DlgViewTest::TearDown();
    }

    // The pool record of mercenary slot `slot`: a mercenary named `name` with look `custom`, or
    // (custom 0) an empty slot; equipment as given.
    static void Hold(uint32_t slot, const wchar_t* name, uint32_t custom, std::vector<uint32_t> looks = {},
                     std::vector<uint32_t> dyes = {}) {
        CharCliHeroData data = {};
        data.hero = FIRST_MERCENARY + slot;
        data.custom = custom;
        for (size_t i = 0; i < looks.size() && i < CHAR_HERO_LOOK_WORDS; ++i)
            data.equipLook[i] = looks[i];
        for (size_t i = 0; i < dyes.size() && i < CHAR_HERO_LOOK_WORDS; ++i)
            data.equipColor[i] = dyes[i];
        if (name)
            std::wcsncpy(data.name, name, CHAR_HERO_NAME_CHARS - 1);
        // The pool keeps the first record of a hero: a later one replaces it in place, as the
        // server's hire and dismissal change it.
        if (CharCliHeroData* held = const_cast<CharCliHeroData*>(CharCliHeroGetData(data.hero)))
            *held = data;
        else
            HeroDataAdd(&data);
    }
    static const CharCliHeroData& Hero(uint32_t slot) { return *CharCliHeroGetData(FIRST_MERCENARY + slot); }

    uint32_t Open() {
        uint32_t kind = 1;
        FrameBroadcast(UI_MSG_MERCENARY_WINDOW, &kind, 0);
        m_dialog = Dialog(DLG_MERCENARY_ROSTER);
        return m_dialog;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    static std::wstring Coded(uint32_t text) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(text, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    std::wstring Info() const { return Coded(Child(GM_MERC_CHILD_INFO_TEXT)); }
    std::wstring Chatter() const { return Coded(Child(GM_MERC_CHILD_COST_TEXT)); }
    bool Offered() const {
        const bool random = FrameIsEnabled(Child(GM_MERC_CHILD_RANDOM));
        EXPECT_EQ(FrameIsShown(Child(GM_MERC_CHILD_CHATTER)), random);
        EXPECT_EQ(FrameIsShown(Child(GM_MERC_CHILD_COST_TEXT)), random);
        return random;
    }
    void Pick(uint32_t slot) const {
        FrameNotify(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_NOTIFY_SLOT, slot, nullptr);
    }
    uint32_t SlotDoll(uint32_t slot) const {
        const uint32_t view = FrameGetChild(Child(GM_MERC_CHILD_PICKER), 0);
        return CtlFrameListGetItemFrameId(CtlViewGetPageFrame(view), slot);
    }
    void Step(uint32_t notifyId) const { FrameNotify(Child(GM_MERC_CHILD_CHATTER), notifyId, 0, nullptr); }
    uint32_t Confirm() const { return Child(GM_MERC_CHILD_CONFIRM); }
    void Type(const wchar_t* text) const {
        const uint32_t box = FrameGetChild(Confirm(), GM_MERC_CONFIRM_CHILD_NAME);
        CtlEditSetText(box, text);
        FrameNotify(box, CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
    }
    static std::wstring Plain(const wchar_t* name) {
        return TextEncodeArgs(8, TEXT_PARAM_STR1, name, TEXT_PARAM_END);
    }

    uint32_t m_dialog = 0;
};

}  // namespace

// The window opens on the server's request with slot 0 chosen and the first chatter option; each
// slot offers a hire when empty and the character is no mercenary yet, else its dismissal.
TEST_F(GmMercenaryRosterTest, EachSlotOffersAHireOrADismissal) {
    const struct {
        const wchar_t* held;  // the mercenary in slot 2, if any
        uint32_t picked;
        std::wstring info;
        bool offered;
        bool dismissable;
    } cases[] = {
        {nullptr, 0, TextEncode(TEXT_EMPTY), true, false},
        {L"Mira Kest", 2, Plain(L"Mira Kest"), false, true},
        {L"Mira Kest", 5, TextEncode(TEXT_EMPTY), true, false},
        {L"Viewer", 5, TextEncode(TEXT_ALREADY), false, false},
        {L"Viewer", 2, Plain(L"Viewer"), false, true},
        // Names compare exactly.
        {L"viewer", 7, TextEncode(TEXT_EMPTY), true, false},
        // The slot past the last wraps to the first.
        {L"Mira Kest", 8, TextEncode(TEXT_EMPTY), true, false},
    };
    for (const auto& c : cases) {
        Hold(2, c.held, c.held ? 0x55 : 0);
        ASSERT_NE(Open(), 0u);
        EXPECT_EQ(Chatter(), TextEncode(CHATTER_TEXTS[0]));
        Pick(c.picked);
        EXPECT_EQ(Info(), c.info) << c.picked;
        EXPECT_EQ(Offered(), c.offered) << c.picked;
        EXPECT_EQ(FrameIsEnabled(Child(GM_MERC_CHILD_APPLY)), c.dismissable) << c.picked;
        GmDialogShow(m_view, DLG_MERCENARY_ROSTER, false, nullptr);
    }
}

// A mercenary's name from the server that the text system cannot carry is not shown, and the
// mercenary cannot be named for its dismissal.
TEST_F(GmMercenaryRosterTest, ANameThatCannotBeShownIsNotShown) {
    Hold(2, L"Mi\x2ra", 0x55);
    Open();
    CTestLogCapture log;
    Pick(2);
    EXPECT_EQ(Info(), TextEncode(3));
    EXPECT_TRUE(log.Has(L"Mercenaries: the name of hero 30 cannot be shown"));
    CtlBtnPress(Child(GM_MERC_CHILD_APPLY));
    EXPECT_EQ(Confirm(), 0u);
}

// A slot doll pressed with the main button chooses its slot; another button does not.
TEST_F(GmMercenaryRosterTest, APressedSlotDollChoosesItsSlot) {
    Hold(4, L"Mira Kest", 0x55);
    Open();
    FrameMsgMouse press = {1, 0, 0, 0, 1, 0, 0};
    IFrameSend(IFrameGet(SlotDoll(4)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(Info(), TextEncode(TEXT_EMPTY));
    press.button = 0;
    IFrameSend(IFrameGet(SlotDoll(4)), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
    EXPECT_EQ(Info(), Plain(L"Mira Kest"));
}

// The spinner steps through the fourteen options and wraps at both ends; the hire takes the
// player's look and name into the slot at once, and the slot then offers its dismissal.
TEST_F(GmMercenaryRosterTest, TheChatterWrapsAndTheHireFillsTheSlot) {
    const struct {
        std::vector<uint32_t> steps;
        uint32_t option;
    } cases[] = {
        {{}, 0},
        {{CTLSCROLL_NOTIFY_STEP_BACK}, 1},
        {{CTLSCROLL_NOTIFY_STEP_FORWARD}, 13},
        {{CTLSCROLL_NOTIFY_STEP_FORWARD, CTLSCROLL_NOTIFY_STEP_BACK}, 0},
        {std::vector<uint32_t>(13, CTLSCROLL_NOTIFY_STEP_BACK), 13},
        {std::vector<uint32_t>(14, CTLSCROLL_NOTIFY_STEP_BACK), 0},
        {{CTLSCROLL_NOTIFY_STEP_FORWARD, CTLSCROLL_NOTIFY_STEP_FORWARD}, 12},
    };
    for (const auto& c : cases) {
        Hold(3, nullptr, 0);
        Open();
        for (uint32_t step : c.steps)
            Step(step);
        EXPECT_EQ(Chatter(), TextEncode(CHATTER_TEXTS[c.option])) << c.option;
        Pick(3);
        CtlBtnPress(Child(GM_MERC_CHILD_RANDOM));
        EXPECT_EQ(Hero(3).custom, PLAYER_LOOK);
        EXPECT_EQ(std::wstring(Hero(3).name), L"Viewer");
        EXPECT_EQ(Info(), Plain(L"Viewer"));
        EXPECT_FALSE(Offered());
        EXPECT_TRUE(FrameIsEnabled(Child(GM_MERC_CHILD_APPLY)));
        Pick(0);
        EXPECT_EQ(Info(), TextEncode(TEXT_ALREADY)) << "one slot per character";
        GmDialogShow(m_view, DLG_MERCENARY_ROSTER, false, nullptr);
    }
}

// OK of the dismissal waits for the mercenary's name as a character name is written; OK then
// empties the slot, Cancel keeps it.
TEST_F(GmMercenaryRosterTest, TheDismissalWaitsForTheTypedName) {
    const struct {
        const wchar_t* typed;
        bool accepted;
    } cases[] = {
        {L"Mira Kest", true}, {L"mira kest", true},    {L"  MIRA   kEST ", true}, {L"Mira Kes", false},
        {L"Mira Kest2", false}, {L"MiraKest", false}, {L"", false},
    };
    Hold(1, L"Mira Kest", 0x55);
    Open();
    Pick(1);
    CtlBtnPress(Child(GM_MERC_CHILD_APPLY));
    ASSERT_NE(Confirm(), 0u);
    const uint32_t ok = FrameGetChild(Confirm(), GM_MERC_CONFIRM_CHILD_OK);
    EXPECT_FALSE(FrameIsEnabled(ok));
    // The question on top, the name box under it, the buttons at the bottom.
    FrameSetRect(Confirm(), Vec2{20, 20}, Vec2{400, 200});
    Layout();
    float above = 1e9f;
    for (uint32_t code : {GM_MERC_CONFIRM_CHILD_TEXT, GM_MERC_CONFIRM_CHILD_NAME, GM_MERC_CONFIRM_CHILD_OK}) {
        Vec2 pos, size;
        FrameGetRects(FrameGetChild(Confirm(), code), &pos, &size, nullptr, nullptr);
        EXPECT_LE(pos.y + size.y, above) << code;
        above = pos.y;
    }
    for (const auto& c : cases) {
        Type(c.typed);
        EXPECT_EQ(FrameIsEnabled(ok), c.accepted) << std::wstring(c.typed).size();
    }
    CtlBtnPress(FrameGetChild(Confirm(), GM_MERC_CONFIRM_CHILD_CANCEL));
    EXPECT_EQ(Confirm(), 0u);
    EXPECT_EQ(Hero(1).custom, 0x55u);

    CtlBtnPress(Child(GM_MERC_CHILD_APPLY));
    Type(L"mira kest");
    CtlBtnPress(FrameGetChild(Confirm(), GM_MERC_CONFIRM_CHILD_OK));
    EXPECT_EQ(Confirm(), 0u);
    EXPECT_EQ(Hero(1).custom, 0u);
    EXPECT_EQ(Info(), TextEncode(TEXT_EMPTY));
    EXPECT_FALSE(FrameIsEnabled(Child(GM_MERC_CHILD_APPLY)));
}

// A held slot's doll wears the mercenary's look and every piece that names a model; an empty one
// gets no look and stays unseen while the held ones fade in over a second.
TEST_F(GmMercenaryRosterTest, TheSlotDollsWearTheMercenariesAndFadeIn) {
    Hold(1, L"Mira Kest", 0x77, {0x50010, 0, 0x20, 0x30000}, {3, 9, 4, 5});
    Open();
    for (uint32_t slot : {0u, 1u})
        FramePushClass(SlotDoll(slot), DollRecorderProc, 0);
    FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_REFRESH, nullptr, nullptr);
    const std::vector<Told> expected = {
        {DOLL_MSG_SET_APPEARANCE, {0}},      {DOLL_MSG_SET_OPACITY, {0}},          // slot 0
        {DOLL_MSG_SET_APPEARANCE, {0x77}},   {DOLL_MSG_APPLY_PIECE, {0x10, 5, 3}}, // slot 1
        {DOLL_MSG_APPLY_PIECE, {0x20, 0, 4}}, {DOLL_MSG_SET_OPACITY, {0}},
        {DOLL_MSG_SET_VIEW, {0, 1}},
    };
    EXPECT_EQ(s_told, expected);

    const struct {
        float seconds;
        uint32_t percent;
    } ticks[] = {{0.25f, 25}, {0.5f, 75}, {0.5f, 100}};
    for (const auto& tick : ticks) {
        s_told.clear();
        FrameMsgTimer timer = {0, tick.seconds};
        IFrameSend(IFrameGet(Child(GM_MERC_CHILD_PICKER)), FRAME_MSG_TIMER, &timer, nullptr);
        const std::vector<Told> faded = {{DOLL_MSG_SET_OPACITY, {0}}, {DOLL_MSG_SET_OPACITY, {tick.percent}}};
        EXPECT_EQ(s_told, faded) << tick.percent;
    }
}

// The preview shows a mercenary as it was hired, pieces without an equip slot in slot 43; an
// empty slot shows the player's own equipment from slot 2, the costume slots as visibility allows.
TEST_F(GmMercenaryRosterTest, ThePreviewShowsTheMercenaryOrThePlayer) {
    Hold(1, L"Mira Kest", 0x77, {0x50010, 0x20}, {3, 4});
    Open();
    FramePushClass(Child(GM_MERC_CHILD_PREVIEW), DollRecorderProc, 0);
    Pick(1);
    std::vector<Told> expected = {{DOLL_MSG_SET_COMPOSITE, {}}, {DOLL_MSG_SET_APPEARANCE, {0x77}}};
    for (uint32_t slot = 0; slot < DOLL_SLOTS; ++slot)
        expected.push_back({DOLL_MSG_SET_EQUIP, {0, slot, 0}});
    expected.push_back({DOLL_MSG_APPLY_PIECE, {0x10, 5, 3}});
    expected.push_back({DOLL_MSG_APPLY_PIECE, {0x20, 43, 4}});
    EXPECT_EQ(s_told, expected);

    const struct {
        uint32_t visibility;
        std::vector<uint32_t> slots;
    } cases[] = {
        {0, {2, 3, 4, 5, 6}},
        {0x10, {2, 3, 4, 5, 6, 7}},
        {0x40, {2, 3, 4, 5, 6, 8}},
        {0xFF, {2, 3, 4, 5, 6, 7, 8}},
        {0xA0, {2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        CharCliStatSetVisibility(c.visibility, 0xFF);
        s_told.clear();
        Pick(0);
        std::vector<uint32_t> slots;
        for (const Told& told : s_told) {
            if (told.msgId == DOLL_MSG_SET_EQUIP)
                slots.push_back(told.words[1]);
        }
        EXPECT_EQ(slots, c.slots) << c.visibility;
        ASSERT_GE(s_told.size(), 2u);
        EXPECT_EQ(s_told[0].msgId, DOLL_MSG_SET_COMPOSITE);
        EXPECT_EQ(s_told[1].msgId, DOLL_MSG_SET_APPEARANCE);
    }
    // The player's equipment changing shows at once.
    s_told.clear();
    uint32_t removed[3] = {1, 2, 3};
    FrameSendMessage(Child(GM_MERC_CHILD_PREVIEW), UI_MSG_ITEM_EQUIP_SLOT_REMOVED, removed, nullptr);
    EXPECT_FALSE(s_told.empty());
}

// Hero data from the wire, mercenary ids and others, with any look, equipment and name: the open
// window is refreshed, a slot chosen, laid out and drawn.
TEST_F(GmMercenaryRosterTest, HeroDataFromTheWireIsShown) {
    const MsgRecvDef* entry = GmItemTestFindEntry(CharMsgGetTables(), 115);
    ASSERT_NE(entry, nullptr);
    const std::string sample = TestFuzzWords({115, 28, 20, 1, 2, 3, 4, 0, 0, 0x55, 0x50010, 0x20, 0, 0, 0, 3, 4, 0,
                                              0, 0, 'M' | 'i' << 16, 'r' | 'a' << 16, 0});
    Open();
    TestFuzz({sample}, 0x3E7C, 60, [&](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(std::max<size_t>(64, size / 4 + 1), 0);
        std::memcpy(words.data(), bytes, size);
        words[1] = FIRST_MERCENARY + words[1] % 10;
        std::vector<uint32_t> record = GmItemTestWireWords(*entry, words.data(), 20);
        // The name: at most 30 characters packed in pairs, then its end.
        for (uint32_t i = 20; i < 35; ++i)
            record.push_back(words[i]);
        record.resize(512);
        entry->dispatch(record.data(), nullptr);
        if (!Dialog(DLG_MERCENARY_ROSTER))
            Open();
        FrameSendMessage(Child(GM_MERC_CHILD_PICKER), GM_MERC_PICKER_MSG_REFRESH, nullptr, nullptr);
        Pick(words[2] % (GM_MERC_SLOTS + 1));
        if (FrameIsEnabled(Child(GM_MERC_CHILD_APPLY)) && words[3] & 1)
            CtlBtnPress(Child(GM_MERC_CHILD_APPLY));
        FrameSetRect(m_dialog, Vec2{10, 10}, Vec2{float(200 + words[4] % 600), float(150 + words[5] % 500)});
        Layout();
        IFrameContentPass(0);
        if (words[6] & 1)
            GmDialogShow(m_view, DLG_MERCENARY_ROSTER, false, nullptr);
    });
}

namespace {

// The window on a frame root of its own inside the program the run starts: a hire with chatter
// option 3 into slot 1, then the dismissal of the mercenary in slot 0.
void MercWireRun() {
    DlgRunOnOwnRoot(L"mercwire.dat", [] {
        // The dolls draw on a device, which ends with the run.
        SkDialogWireDevice();
        CharCliHeroData held = {};
        held.hero = FIRST_MERCENARY;
        held.custom = 0x55;
        std::wcscpy(held.name, L"Mira Kest");
        HeroDataAdd(&held);
        const uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 1, GmMercenaryRosterProc, nullptr, L"Roster");
        for (int step = 0; step < 3; ++step)
            FrameNotify(FrameGetChild(dialog, GM_MERC_CHILD_CHATTER), CTLSCROLL_NOTIFY_STEP_BACK, 0, nullptr);
        FrameNotify(FrameGetChild(dialog, GM_MERC_CHILD_PICKER), GM_MERC_PICKER_NOTIFY_SLOT, 1, nullptr);
        CtlBtnPress(FrameGetChild(dialog, GM_MERC_CHILD_RANDOM));
        FrameNotify(FrameGetChild(dialog, GM_MERC_CHILD_PICKER), GM_MERC_PICKER_NOTIFY_SLOT, 0, nullptr);
        CtlBtnPress(FrameGetChild(dialog, GM_MERC_CHILD_APPLY));
        const uint32_t confirm = FrameGetChild(dialog, GM_MERC_CHILD_CONFIRM);
        CtlEditSetText(FrameGetChild(confirm, GM_MERC_CONFIRM_CHILD_NAME), L"mira kest");
        FrameNotify(FrameGetChild(confirm, GM_MERC_CONFIRM_CHILD_NAME), CTLEDIT_NOTIFY_CHANGED, 0, nullptr);
        CtlBtnPress(FrameGetChild(confirm, GM_MERC_CONFIRM_CHILD_OK));
        FrameDestroy(dialog);
    });
}

void MercWireNoTables() {}

}  // namespace

// The hire names the slot's hero and the chatter option plus one; the dismissal the hero and 0.
TEST(GmMercenaryRosterWireTest, TheHireAndTheDismissalReachTheServer) {
    EXPECT_EXIT(TestGameRequestsRun({MercWireNoTables, MercWireRun, 84, 84}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 84 [29, 4]|84 [28, 0]|\n"));
}
