// The skill placement dialog in the in-game view: its texts with and without the skill owned,
// the slots showing the skill bar, choosing a slot, closing, the offers the view refuses, and the
// answers the loopback game server reads.
#include "ui/game/dialog/gmskplace.h"

#include <string>
#include <vector>

#include "engine/controls/ctlbtn.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmlivechar_test.h"

namespace {

const uint32_t PLACE_OFFER_MSG = 0x100000A3;

class GmSkillPlaceTest : public SkDialogTest {
protected:
    void SetUp() override {
        SkDialogTest::SetUp();
        const uint32_t bar[8] = {SK_TEST_OTHER, 0, SK_TEST_PLAIN_2, 0, 0, 0, 0, 0};
        const uint32_t copies[8] = {};
        CharCliSkillbarServerSet(VIEW_AGENT, 8, bar, copies, 1);
    }
    void TearDown() override {
        const uint32_t empty[8] = {};
        CharCliSkillbarServerSet(VIEW_AGENT, 8, empty, empty, 1);
        SkDialogTest::TearDown();
    }
    uint32_t Offer(uint32_t skill, bool owned) {
        const GmSkillPlaceCreate offer = {skill, 77, owned ? 1u : 0u};
        FrameBroadcast(PLACE_OFFER_MSG, const_cast<GmSkillPlaceCreate*>(&offer), 0);
        return Dialog(DLG_SKILL_PLACE);
    }
    static uint32_t Child(uint32_t dialog, uint32_t code) { return FrameGetChild(dialog, code); }
    static uint32_t Slot(uint32_t dialog, uint32_t slot) {
        return FrameGetChild(dialog, GM_SK_PLACE_CHILD_SLOT_FIRST + slot);
    }
    // A press on the slot's icon, as the toolkit tells the dialog.
    static void PressSlot(uint32_t dialog, uint32_t slot) {
        FrameMsgMouse mouse = {1, 0, 4, 4, 1, 1, 0};
        IFrameNotify(IFrameGet(Slot(dialog, slot)), FRAME_NOTIFY_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&mouse), 0);
    }
};

}  // namespace

// The texts name the skill as owned now or later; the later line only for an owned skill. The
// slots' icons go by their names.
TEST_F(GmSkillPlaceTest, TheTextsFollowWhetherTheSkillIsOwned) {
    const struct {
        bool owned;
        uint32_t learned, noRoom;
    } cases[] = {
        {true, 871, 872},
        {false, 56176, 56177},
    };
    for (const auto& c : cases) {
        const uint32_t dialog = Offer(SK_TEST_PLAIN, c.owned);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(Text(Child(dialog, GM_SK_PLACE_CHILD_TITLE)), TextEncode(870));
        EXPECT_EQ(MlText(Child(dialog, GM_SK_PLACE_CHILD_LEARNED)), TextEncode(c.learned)) << c.owned;
        EXPECT_EQ(MlText(Child(dialog, GM_SK_PLACE_CHILD_NO_ROOM)), TextEncode(c.noRoom)) << c.owned;
        EXPECT_EQ(Child(dialog, GM_SK_PLACE_CHILD_LATER) != 0, c.owned);
        if (c.owned) {
            EXPECT_EQ(MlText(Child(dialog, GM_SK_PLACE_CHILD_LATER)), TextEncode(873));
        }
        EXPECT_FALSE(FrameIsEnabled(Child(dialog, GM_SK_PLACE_CHILD_EQUIP)));
        EXPECT_FALSE(FrameIsVisible(Child(dialog, GM_SK_PLACE_CHILD_ICON)));
        for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot) {
            const std::wstring name = L"SkillIcon" + std::to_wstring(slot + 1);
            EXPECT_EQ(IFrameChildByName(IFrameGet(dialog), name.c_str()), IFrameGet(Slot(dialog, slot))) << slot;
        }
        GmDialogShow(m_view, DLG_SKILL_PLACE, false, nullptr);
    }
}

// A slot's icon shows the skill in that slot of the bar, with its tooltip; an empty slot has
// none. A changed bar shows again.
TEST_F(GmSkillPlaceTest, TheSlotsFollowTheSkillBar) {
    const uint32_t dialog = Offer(SK_TEST_PLAIN, true);
    for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot)
        EXPECT_EQ(FrameHasTooltip(Slot(dialog, slot)), slot == 0 || slot == 2) << slot;
    CharCliSkillbarServerSetHotKey(VIEW_AGENT, 5, SK_TEST_ELITE, 0);
    CharCliSkillbarServerSetHotKey(VIEW_AGENT, 0, 0, 0);
    FrameBroadcast(UI_MSG_SKILLBAR_CHANGED, const_cast<uint32_t*>(&VIEW_AGENT), 0);
    for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot)
        EXPECT_EQ(FrameHasTooltip(Slot(dialog, slot)), slot == 2 || slot == 5) << slot;
}

// A pressed slot becomes the choice: the skill's icon stands above it and Equip may be pressed;
// pressing the chosen slot again changes nothing.
TEST_F(GmSkillPlaceTest, APressedSlotIsChosen) {
    const uint32_t dialog = Offer(SK_TEST_PLAIN, true);
    const uint32_t icon = Child(dialog, GM_SK_PLACE_CHILD_ICON);
    for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot)
        FrameSetRect(Slot(dialog, slot), Vec2{float(40 * slot), 20}, Vec2{32, 32});
    Layout();
    for (uint32_t slot : {3u, 6u, 6u, 1u}) {
        PressSlot(dialog, slot);
        Layout();
        EXPECT_TRUE(FrameIsEnabled(Child(dialog, GM_SK_PLACE_CHILD_EQUIP))) << slot;
        EXPECT_TRUE(FrameIsVisible(icon)) << slot;
        Vec2 position = {}, size = {};
        FrameGetRects(icon, &position, &size, nullptr, nullptr);
        EXPECT_FLOAT_EQ(position.x, float(40 * slot)) << slot;
        EXPECT_FLOAT_EQ(position.y, 22) << slot;
        EXPECT_FLOAT_EQ(size.x, 32) << slot;
    }
    CtlBtnPress(Child(dialog, GM_SK_PLACE_CHILD_EQUIP));
    EXPECT_EQ(Dialog(DLG_SKILL_PLACE), 0u);
}

// Cancel and the window's close both close the dialog.
TEST_F(GmSkillPlaceTest, CancelAndCloseCloseTheDialog) {
    uint32_t dialog = Offer(SK_TEST_PLAIN, false);
    CtlBtnPress(Child(dialog, GM_SK_PLACE_CHILD_CANCEL));
    EXPECT_FALSE(FrameIsValid(dialog));
    dialog = Offer(SK_TEST_PLAIN, false);
    FrameClose(dialog);
    EXPECT_FALSE(FrameIsValid(dialog));
}

// The pointed icon grows by a tenth on each side and rises; it shrinks back when left.
TEST_F(GmSkillPlaceTest, ThePointedIconGrows) {
    const uint32_t dialog = Offer(SK_TEST_PLAIN, true);
    const uint32_t slot = Slot(dialog, 2);
    FrameSetRect(slot, Vec2{100, 50}, Vec2{40, 40});
    Layout();
    IFrameSend(IFrameGet(slot), FRAME_MSG_MOUSE_OVER, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    Layout();
    Vec2 position = {}, size = {};
    FrameGetRects(slot, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 96);
    EXPECT_FLOAT_EQ(position.y, 46);
    EXPECT_FLOAT_EQ(size.x, 48);
    EXPECT_EQ(IFrameGet(slot)->relation.depth, 1);
    IFrameSend(IFrameGet(slot), FRAME_MSG_MOUSE_OVER, nullptr, nullptr);
    Layout();
    FrameGetRects(slot, &position, &size, nullptr, nullptr);
    EXPECT_FLOAT_EQ(position.x, 100);
    EXPECT_FLOAT_EQ(size.x, 40);
    EXPECT_EQ(IFrameGet(slot)->relation.depth, 0);
}

// Laid out by the program's forms, the dialog gives each text, the card, the buttons and each of
// the eight slots a place of its own, whether the skill is owned or not; the slots stand inside
// their border.
TEST_F(GmSkillPlaceTest, TheProgramsFormsGiveEveryControlItsPlace) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        std::string wrong;
        for (bool owned : {true, false}) {
            const uint32_t dialog = Offer(SK_TEST_PLAIN, owned);
            Layout();
            std::vector<GmTestPlacedChild> children = {{"title", dialog, GM_SK_PLACE_CHILD_TITLE},
                                                       {"learned", dialog, GM_SK_PLACE_CHILD_LEARNED},
                                                       {"card", dialog, GM_SK_PLACE_CHILD_INFO},
                                                       {"no room", dialog, GM_SK_PLACE_CHILD_NO_ROOM},
                                                       {"Equip", dialog, GM_SK_PLACE_CHILD_EQUIP},
                                                       {"Cancel", dialog, GM_SK_PLACE_CHILD_CANCEL}};
            if (owned)
                children.push_back({"later", dialog, GM_SK_PLACE_CHILD_LATER});
            std::vector<GmTestPlacedChild> slots;
            for (uint32_t slot = 0; slot < GM_SK_PLACE_SLOTS; ++slot)
                slots.push_back({"slot", dialog, GM_SK_PLACE_CHILD_SLOT_FIRST + slot});
            children.push_back({"slot border", dialog, GM_SK_PLACE_CHILD_ICON_BORDER});
            wrong += GmTestMisplaced(children) + GmTestMisplaced(slots);
            Vec2 border = {}, borderSize = {};
            FrameGetRects(Child(dialog, GM_SK_PLACE_CHILD_ICON_BORDER), &border, &borderSize, nullptr, nullptr);
            for (const GmTestPlacedChild& slot : slots) {
                Vec2 position = {}, size = {};
                FrameGetRects(Child(dialog, slot.code), &position, &size, nullptr, nullptr);
                if (position.x < border.x || position.y < border.y || position.x + size.x > border.x + borderSize.x ||
                    position.y + size.y > border.y + borderSize.y)
                    wrong += "slot " + std::to_string(slot.code) + " outside its border\n";
            }
        }
        GmTestEndLayoutChild(wrong);
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}

// A skill id that names no skill opens nothing.
TEST_F(GmSkillPlaceTest, AnOfferOfNoSkillIsRefused) {
    CTestLogCapture log;
    EXPECT_EQ(Offer(CONST_SKILLS, true), 0u);
    EXPECT_TRUE(log.Has(L"GmView: the placement of skill 3433, which is no skill, is ignored"));
}

namespace {

const uint32_t PLACE_WIRE_PLAYER = 7;
const AgentId PLACE_WIRE_AGENT = 3;
const uint32_t PLACE_WIRE_SLOT = 3;

uint32_t PlaceWireOffer() {
    const GmSkillPlaceCreate offer = {SK_TEST_PLAIN, 77, 1};
    return FrameCreate(0, FRAME_STYLE_POPUP, 1, GmSkillPlaceProc, const_cast<GmSkillPlaceCreate*>(&offer),
                       L"DlgSkillPlace");
}

// The dialog on a frame root of its own inside the program the run starts, for a living
// controlled character: a slot chosen and equipped, then a dialog cancelled.
void PlaceWireRun() {
    DlgRunOnOwnRoot(L"skplacewire.dat", [] {
        SkDialogWireDevice();
        GmTestMakeLiveCharacter(PLACE_WIRE_PLAYER, PLACE_WIRE_AGENT);
        uint32_t dialog = PlaceWireOffer();
        FrameMsgMouse mouse = {1, 0, 4, 4, 1, 1, 0};
        IFrameNotify(IFrameGet(FrameGetChild(dialog, GM_SK_PLACE_CHILD_SLOT_FIRST + PLACE_WIRE_SLOT)),
                     FRAME_NOTIFY_MOUSE_DOWN, reinterpret_cast<uintptr_t>(&mouse), 0);
        CtlBtnPress(FrameGetChild(dialog, GM_SK_PLACE_CHILD_EQUIP));
        EXPECT_FALSE(FrameIsValid(dialog));
        dialog = PlaceWireOffer();
        CtlBtnPress(FrameGetChild(dialog, GM_SK_PLACE_CHILD_CANCEL));
        EXPECT_FALSE(FrameIsValid(dialog));
    });
}

}  // namespace

// Equip answers the chosen slot; a dialog closed otherwise answers that the skill goes nowhere.
TEST(GmSkillPlaceWireTest, TheChosenSlotOrNoneReachesTheServer) {
    EXPECT_EXIT(TestGameRequestsRun({[] {}, PlaceWireRun, 58, 58}), ::testing::ExitedWithCode(0),
                TestLiteralPattern("trace: 58 [3]|58 [4294967295]|\n"));
}
