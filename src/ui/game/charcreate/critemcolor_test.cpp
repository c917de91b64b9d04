/*
 * Runs the colour page against a real creation context and checks both directions between them.
 * Picks are made by notifying as the child controls would, and results are read from the context,
 * the check box and the pickers' opacities. Changes from outside arrive as picker messages, a
 * published pointed message, a server profession or a broadcast disconnect. Fades need
 * IFrameContentPass to move, so opacity checks after a change follow a pass longer than the fade.
 */
#include "ui/game/charcreate/critemcolor.h"

#include <gtest/gtest.h>

#include <vector>

#include "client/mission/missioncli.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/game/controls/gmctlcolorpick.h"
#include "ui/game/controls/gmctlitemimage.h"

namespace {

// The items the pickers' icons were told to show.
std::vector<uint32_t> s_iconItems;

// Pushed over an icon's own procedure: it notes the item id and passes each message on, so the
// icon still works as usual.
uint32_t IconRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == GM_ITEM_IMAGE_MSG_SET_ITEM)
        s_iconItems.push_back(static_cast<const GmItemImageItem*>(data)->itemId);
    return FrameDefProc(hdr, data, result);
}

void ColorNoProfession(uint32_t, uint32_t) {}
void ColorNoDye(uint32_t, uint32_t) {}
// Both requests do nothing. The fixture installs them before the context is made and takes them
// out after it is deleted, so no test runs with the real ones.
const CharCreateRequests s_colorQuiet = {ColorNoProfession, ColorNoDye};

class CharCreateItemColorTest : public ::testing::Test {
protected:
    void SetUp() override {
        CharCreateTestSetRequests(&s_colorQuiet);
        s_iconItems.clear();
        m_parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        m_context = new CharCreateContext(m_parent);
        m_context->SetPvp(false);
        m_page = FrameCreate(m_parent, 0, 5, CharCreateItemColorProc, m_context, L"ItemColor");
    }
    void TearDown() override {
        // The page holds a plain pointer to the context, so the frames go first and the context
        // after them.
        FrameDestroy(m_parent);
        delete m_context;
        CharCreateTestSetRequests(nullptr);
    }
    uint32_t Picker(uint32_t slot) { return FrameGetChild(m_page, slot); }
    // Acts as the colour control of a picker; the second argument is an index into CREATE_DYES,
    // not a colour id.
    void Pick(uint32_t slot, uint32_t index) {
        FrameNotify(FrameGetChild(Picker(slot), CHAR_CREATE_PICKER_COLORS), GM_COLOR_PICK_NOTIFY_PICKED, index,
                    nullptr);
    }
    // The pickers' opacities, in tenths.
    std::vector<int> Opacities() {
        std::vector<int> opacities;
        for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot)
            opacities.push_back(int(FrameGetOpacity(Picker(slot)) * 10 + 0.5f));
        return opacities;
    }

    uint32_t m_parent = 0;
    CharCreateContext* m_context = nullptr;
    uint32_t m_page = 0;
};

}  // namespace

TEST_F(CharCreateItemColorTest, EveryLabelIsDrawnInTheLabelStyle) {
    for (uint32_t slot = 0; slot < CHAR_CREATE_COLOR_PICKERS; ++slot) {
        EXPECT_EQ(CtlTextTestDrawnStyle(FrameGetChild(m_page, CHAR_CREATE_COLOR_PICKERS + slot)),
                  CHAR_CREATE_LABEL_TEXT_STYLE)
            << slot;
    }
}

TEST_F(CharCreateItemColorTest, APickedColourDyesItsSlot) {
    Pick(3, 5);
    EXPECT_EQ(m_context->SlotColor(3), CREATE_DYES[5]);
    EXPECT_FALSE(FrameGetChild(Picker(3), CHAR_CREATE_PICKER_SHOW_HEAD));
}

TEST_F(CharCreateItemColorTest, ADyedHelmIsShown) {
    uint32_t showHead = FrameGetChild(Picker(0), CHAR_CREATE_PICKER_SHOW_HEAD);
    ASSERT_TRUE(showHead);
    // Headgear is switched off first, so that the later checks can pass only if the pick switched
    // it on.
    m_context->SetOptions(CHAR_CREATE_OPTION_HEADGEAR, false);
    Pick(0, 2);
    EXPECT_EQ(m_context->SlotColor(0), CREATE_DYES[2]);
    EXPECT_TRUE(CtlBtnIsChecked(showHead));
    EXPECT_TRUE(m_context->TestOptions(CHAR_CREATE_OPTION_HEADGEAR));
    // Unticking by hand afterwards must still win: the pick shows the helm once and does not lock
    // it.
    FrameNotify(showHead, CTLBTN_NOTIFY_UNCHECKED, 0, nullptr);
    EXPECT_FALSE(m_context->TestOptions(CHAR_CREATE_OPTION_HEADGEAR));
}

TEST_F(CharCreateItemColorTest, TheSlotsColourIsShownWithoutShowingTheHelm) {
    uint32_t showHead = FrameGetChild(Picker(0), CHAR_CREATE_PICKER_SHOW_HEAD);
    m_context->SetOptions(CHAR_CREATE_OPTION_HEADGEAR, false);
    uint32_t color = CREATE_DYES[3];
    // Sent the way the page sends a stored colour, in contrast to Pick, which stands for the
    // player.
    FrameSendMessage(Picker(0), CHAR_CREATE_PICKER_MSG_COLOR, &color, nullptr);
    int32_t selected = -1;
    FrameSendMessage(FrameGetChild(Picker(0), CHAR_CREATE_PICKER_COLORS), GM_COLOR_PICK_MSG_GET_SELECTED, nullptr,
                     &selected);
    EXPECT_EQ(selected, 3);
    // Only the player's own pick shows a hidden helm.
    EXPECT_FALSE(CtlBtnIsChecked(showHead));
    EXPECT_FALSE(m_context->TestOptions(CHAR_CREATE_OPTION_HEADGEAR));
}

TEST_F(CharCreateItemColorTest, ThePointedPickerLightsUp) {
    // At rest only the head picker is lit (the torso for profession 6).
    EXPECT_EQ(Opacities(), (std::vector<int>{10, 1, 1, 1, 1}));
    // Points at the colour control inside picker 3 and not at the picker, so the ancestor test has
    // to find the picker above it.
    FrameMsgPointed pointed = {FrameGetChild(Picker(3), CHAR_CREATE_PICKER_COLORS), 0};
    IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
    // Longer than the 0.25 second fade, so the opacities read next are final.
    IFrameContentPass(0.3f);
    EXPECT_EQ(Opacities(), (std::vector<int>{1, 1, 1, 10, 1}));
    // Slot 3 was still lit by pointing; the change of profession must dim it and light the torso.
    m_context->OnServerProfession(6);
    IFrameContentPass(0.3f);
    EXPECT_EQ(Opacities(), (std::vector<int>{1, 10, 1, 1, 1}));
}

TEST_F(CharCreateItemColorTest, LeavingTheGameClearsTheIcons) {
    // Pushed after the page was created, so items sent during creation are not recorded and the
    // disconnect must account for the single 0.
    FramePushClass(FrameGetChild(Picker(2), CHAR_CREATE_PICKER_ICON), IconRecorderProc, 0);
    uint32_t reason = 1;
    FrameBroadcast(UI_MSG_GAME_DISCONNECTED, &reason, 0);
    EXPECT_EQ(s_iconItems, std::vector<uint32_t>{0});
}
