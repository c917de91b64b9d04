// The view's popups and the trade as the program's forms place them: the error line, the unlock
// cards and the redirect button, each with a place of its own on the screen; a trade's window
// beside the inventory.
#include <gtest/gtest.h>

#include <string>

#include "client/comm/commcli.h"
#include "client/trade/tradecliui.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmforms_test.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewint.h"

namespace {

const wchar_t ERROR_TEXT[] = L"\x108\x107Nothing to pick up\x1";
const uint32_t UNLOCK_HERO = 0x100000BC;
const uint32_t CHILD_UNLOCKS = 97;

const AgentId PARTNER_AGENT = 8;
const uint32_t PARTNER_PLAYER = 32;

class GmViewPopupsTest : public GmViewEnteredTest {};

}  // namespace

TEST_F(GmViewPopupsTest, TheProgramsFormsGiveEachPopupItsPlace) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        CommChatPrint error = {7, ERROR_TEXT};
        FrameBroadcast(UI_MSG_CHAT_PRINT, &error, 0);
        const uint32_t hero[] = {1, 0, 0, 0};
        FrameBroadcast(UNLOCK_HERO, const_cast<uint32_t*>(hero), 0);
        IGmViewOpenRedirect(m_view);
        IFrameLayoutPass();
        GmTestEndLayoutChild(GmTestMisplaced({{"error line", m_view, GM_VIEW_CHILD_ERROR},
                                              {"unlock cards", m_view, CHILD_UNLOCKS},
                                              {"redirect button", m_view, GM_VIEW_CHILD_REDIRECT}}));
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}

// A trade the player started opens the inventory and the trade window side by side.
TEST_F(GmViewPopupsTest, TheProgramsFormsPutTheTradeBesideTheInventory) {
    const auto layOut = [this] {
        GmTestLoadProgramForms();
        const CharCliClassInfo info = {};
        AddChar(PARTNER_AGENT, 52, 50)->m_playerId = PARTNER_PLAYER;
        CharCliPlayerSet(PARTNER_PLAYER, PARTNER_AGENT, &info, L"Brannoc Vale");
        uint32_t started[] = {0, PARTNER_AGENT};
        FrameBroadcast(UI_MSG_TRADE_STARTED, started, 0);
        IFrameLayoutPass();
        IFrameContentPass(0);
        GmTestEndLayoutChild(GmTestMisplaced({{"inventory", m_view, GM_DIALOG_FIRST_CODE + DLG_INVENTORY},
                                              {"trade window", m_view, GM_DIALOG_FIRST_CODE + DLG_TRADE}}));
    };
    EXPECT_EXIT(layOut(), ::testing::ExitedWithCode(0), "");
}
