// The deck builder's secondary profession choice as the loopback game server reads it: each choice
// from the list asks the server for that profession for the character edited; refilling the list
// asks nothing.
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/controls/ctldroplist.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "ui/game/deck/deck_test.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmlivechar_test.h"

namespace {

const uint32_t WIRE_PLAYER = 7;
const AgentId WIRE_AGENT = 3;
const uint32_t WIRE_OUTPOST = 300;
const uint32_t SECONDARY_PROFESSION_REQUEST = 63;

// The list's item at `index` picked, as the player's pick in the open list does: selected, and
// the window told.
void Choose(uint32_t dialog, uint32_t index) {
    const uint32_t list = FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS);
    FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, reinterpret_cast<void*>(uintptr_t(index)), nullptr);
    FrameNotify(list, CTL_DROPLIST_NOTIFY_SELECTED, index, nullptr);
}

// On a frame root of its own, with the in-game view's shared state, for the player's living
// warrior in an outpost who may take the elementalist (2) or the monk (3): the monk chosen, then
// the elementalist; the server's answer that the monk is taken refills the list.
void DeckWireRun() {
    DlgRunOnOwnRoot(L"deckwire.dat", [] {
        SkDialogWireDevice();
        GmContextCreate();
        GmTestMakeLiveCharacter(WIRE_PLAYER, WIRE_AGENT);
        // The player's record names the character as the player's own.
        GmItemTestReceive(CharMsgGetTables(), {88, WIRE_PLAYER, WIRE_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(WIRE_PLAYER, WIRE_OUTPOST, MISSION_MAP_OUTPOST, 1, 0, 0);
        CharCliProfessionSet(WIRE_AGENT, DECK_WARRIOR, 0);
        CharCliProfessionSetSecondaryBits(WIRE_AGENT, (1u << 2) | (1u << 3));
        uint32_t agent = WIRE_AGENT;
        const uint32_t dialog = FrameCreate(0, FRAME_STYLE_POPUP, 43, GmDeckBuilderProc, &agent, nullptr);
        Choose(dialog, 2);
        Choose(dialog, 1);
        CharCliProfessionSet(WIRE_AGENT, DECK_WARRIOR, 3);
        FrameDestroy(dialog);
        GmContextDestroy();
    });
}

TEST(DeckWireTest, EachProfessionChosenIsAskedForTheCharacterEdited) {
    EXPECT_EXIT(TestGameRequestsRun({[] {}, DeckWireRun, SECONDARY_PROFESSION_REQUEST, SECONDARY_PROFESSION_REQUEST}),
                ::testing::ExitedWithCode(0), TestLiteralPattern("trace: 63 [3, 3]|63 [3, 2]|\n"));
}

}  // namespace
