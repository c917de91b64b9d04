// The weapon-set window: its check boxes show and keep the weapon sets' preference flags.
#include "ui/game/inventory/invequipset.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/time.h"
#include "client/pref/pref.h"
#include "client/pref/pref_test.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frameint.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/inventory/inv_test.h"

namespace {

class InvEquipSetTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        // The buttons' press animations count against the clock, which a fresh context has yet to be given.
        TimeSetContextTime(TIME_FILE_TIME_2001, 5000);
        PrefTestInitializeOnce();
        SetFlags({0, 0, 0, 0});
    }
    void TearDown() override {
        FrameDestroy(m_window);
        SetFlags({0, 0, 0, 0});
        GmItemWindowTest::TearDown();
    }
    static void SetFlags(std::vector<uint32_t> flags) {
        for (uint32_t set = 1; set <= INV_EQUIP_SET_BOXES; ++set)
            PrefSetFlag(INV_EQUIP_SET_PREF_FLAG_BEFORE + set, flags[set - 1]);
    }
    static std::vector<uint32_t> Flags() {
        std::vector<uint32_t> flags;
        for (uint32_t set = 1; set <= INV_EQUIP_SET_BOXES; ++set)
            flags.push_back(PrefGetFlag(INV_EQUIP_SET_PREF_FLAG_BEFORE + set));
        return flags;
    }
    uint32_t m_window = 0;
};

TEST_F(InvEquipSetTest, TheBoxesShowAndKeepTheWeaponSetFlags) {
    SetFlags({0, 1, 0, 1});
    m_window = FrameCreate(0, 0x300, 0, InvEquipSetProc, nullptr, nullptr);
    for (uint32_t set = 1; set <= INV_EQUIP_SET_BOXES; ++set)
        EXPECT_EQ(CtlBtnIsChecked(FrameGetChild(m_window, set)), set % 2 == 0) << set;
    const struct {
        uint32_t box, notifyId;
        std::vector<uint32_t> flags;
    } steps[] = {
        {1, 7, {1, 1, 0, 1}},
        {2, 8, {1, 0, 0, 1}},
        {4, 6, {1, 0, 0, 1}},  // a click alone changes nothing
        {3, 7, {1, 0, 1, 1}},
    };
    for (const auto& step : steps) {
        FrameNotify(FrameGetChild(m_window, step.box), step.notifyId, 0, nullptr);
        EXPECT_EQ(Flags(), step.flags) << step.box << " " << step.notifyId;
    }
}

// In the program the form file puts the text above the four boxes, each with a place of its own.
TEST_F(InvEquipSetTest, TheProgramsFormGivesTheTextAndEachBoxAPlace) {
    GmTestLoadProgramForms();
    m_window = FrameCreate(0, 0x300, 0, InvEquipSetProc, nullptr, nullptr);
    FrameSetRect(m_window, Vec2{0, 0}, Vec2{220, 140});
    IFrameLayoutPass();
    const std::vector<GmTestPlacedChild> children = {{"Text", m_window, INV_EQUIP_SET_CHILD_TEXT},
                                                     {"CheckF1", m_window, 1},
                                                     {"CheckF2", m_window, 2},
                                                     {"CheckF3", m_window, 3},
                                                     {"CheckF4", m_window, 4}};
    EXPECT_EQ(GmTestMisplaced(children), "");
}

}  // namespace
