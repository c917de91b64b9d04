// The interaction dialog's answers as the loopback game server reads them: the rows come from the
// character client's answer messages, the player chooses with the mouse, and each dialog sends at
// most one answer, by the kind of what the player talks to.
#include <string>
#include <vector>

#include "client/char/cli/chcliui_test.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gcpeer_test.h"
#include "engine/text/text.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmlivechar_test.h"

namespace {

const uint32_t WIRE_PLAYER = 7;
const AgentId WIRE_AGENT = 3;
// The character client's answer offer: {type, label of 128 characters, value, extra}.
const uint32_t NPC_ANSWER_MESSAGE = 125;
const size_t NPC_LABEL_CHARS = 128;
// The requests that carry an answer: a character's and a gadget's.
const uint32_t CHARACTER_ANSWER_REQUEST = 57;
const uint32_t GADGET_ANSWER_REQUEST = 81;

struct Slots : CharUiTest {
    using CharUiTest::Join;
    using CharUiTest::TextSlots;
};

std::wstring Coded(const wchar_t* text) {
    return TextEncodeArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

uint32_t OpenDialog(uint32_t kind) {
    const std::wstring body = Coded(L"Well met, traveller.");
    GmNpcInteractRecord record = {kind, 0, body.c_str()};
    return FrameCreate(0, FRAME_STYLE_POPUP, 43, GmNpcInteractProc, &record, L"NPCInteract");
}

// The server offers an answer row.
void Offer(uint32_t type, const wchar_t* label, uint32_t value, uint32_t extra = 0) {
    GmItemTestReceive(CharMsgGetTables(), Slots::Join(Slots::Join({NPC_ANSWER_MESSAGE, type},
                                                                  Slots::TextSlots(Coded(label), NPC_LABEL_CHARS)),
                                                      {value, extra}));
}

uint32_t Row(uint32_t dialog, uint32_t value) {
    const uint32_t body = CtlViewGetPageFrame(FrameGetChild(dialog, GM_NPC_CHILD_VIEW));
    for (uint32_t child = FrameGetRelative(body, FRAME_REL_FIRST_CHILD, 0); child;
         child = FrameGetRelative(body, FRAME_REL_NEXT_SIBLING, child)) {
        if (FrameGetChildCode(child) == GM_NPC_BODY_CHILD_SERVER_ROW && FrameGetUserData(child) == value)
            return child;
    }
    ADD_FAILURE() << "no row of value " << value;
    return 0;
}

// The main button pressed and released over the row.
void Click(uint32_t dialog, uint32_t value) {
    const uint32_t row = Row(dialog, value);
    FrameMsgMouse mouse = {};
    mouse.over = 1;
    IFrameSend(IFrameGet(row), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    IFrameSend(IFrameGet(row), FRAME_MSG_MOUSE_UP, &mouse, nullptr);
}

// On a frame root of its own, for a living controlled character: two rows of a character's dialog
// clicked, the close row of another, a web-link row of a page id past the known ones, and a row of
// a gadget's dialog.
void NpcWireRun() {
    DlgRunOnOwnRoot(L"npcwire.dat", [] {
        GmTestMakeLiveCharacter(WIRE_PLAYER, WIRE_AGENT);
        uint32_t dialog = OpenDialog(GM_NPC_KIND_CHARACTER);
        Offer(1, L"Tell me more", 11);
        Offer(2, L"Show me your wares", 12);
        Click(dialog, 11);
        Click(dialog, 12);
        FrameDestroy(dialog);

        dialog = OpenDialog(GM_NPC_KIND_CHARACTER);
        Offer(15, L"Goodbye", GM_NPC_VALUE_CLOSE);
        Click(dialog, GM_NPC_VALUE_CLOSE);
        EXPECT_FALSE(FrameIsValid(dialog));

        dialog = OpenDialog(GM_NPC_KIND_CHARACTER);
        Offer(GM_NPC_TYPE_WEB_LINK, L"Read the chronicle", 21, 60);
        Click(dialog, 21);
        FrameDestroy(dialog);

        dialog = OpenDialog(GM_NPC_KIND_GADGET);
        Offer(1, L"Pull the lever", 31);
        Click(dialog, 31);
        FrameDestroy(dialog);
    });
}

}  // namespace

// A character's dialogs answer through one request and a gadget's through another; each run's
// server reads the requests of one of them.
TEST(GmNpcWireTest, EachDialogAnswersOnceAndTheCloseRowNever) {
    const struct {
        uint32_t request;
        const char* trace;
    } cases[] = {
        {CHARACTER_ANSWER_REQUEST, "trace: 57 [11]|57 [21]|\n"},
        {GADGET_ANSWER_REQUEST, "trace: 81 [31]|\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(TestGameRequestsRun({[] {}, NpcWireRun, c.request, c.request}), ::testing::ExitedWithCode(0),
                    TestLiteralPattern(c.trace));
    }
}
