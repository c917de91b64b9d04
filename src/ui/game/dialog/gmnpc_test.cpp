// The interaction dialog in the in-game view: its name line, the order of its rows, its bottom
// buttons, its icons and layout, the server data it leaves out, and a seeded fuzz of the server's
// answer offers.
#include "ui/game/dialog/gmnpc.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "client/gadget/gadgetcli.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcache.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/gmitem_test.h"

namespace {

const wchar_t* const BODY = L"Well met, traveller.";

class GmNpcTest : public DlgViewTest {
protected:
    uint32_t Open(uint32_t agent = 0, uint32_t kind = GM_NPC_KIND_CHARACTER) {
        const std::wstring body = TextEncodeArgs(8, TEXT_PARAM_STR1, BODY, TEXT_PARAM_END);
        GmNpcInteractRecord record = {kind, agent, body.c_str()};
        FrameBroadcast(UI_MSG_AGENT_SPEECH, &record, 0);
        return Dialog(DLG_NPC_INTERACT);
    }
    // A row's or a bottom button's record with `label` as given, respectively with the coded form
    // of the plain `text`.
    static void Offer(uint32_t type, const wchar_t* label, uint32_t value, uint32_t extra = 0) {
        CharCliNpcButton button = {type, label, value, extra};
        FrameBroadcast(UI_MSG_NPC_INTERACT, &button, 0);
    }
    static void OfferText(uint32_t type, const wchar_t* text, uint32_t value, uint32_t extra = 0) {
        const std::wstring label = TextEncodeArgs(8, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
        CharCliNpcButton button = {type, label.c_str(), value, extra};
        FrameBroadcast(UI_MSG_NPC_INTERACT, &button, 0);
    }
    uint32_t Body() const { return CtlViewGetPageFrame(FrameGetChild(Dialog(DLG_NPC_INTERACT), GM_NPC_CHILD_VIEW)); }
    // Children of `parent` with child code `code`, in child order.
    static std::vector<uint32_t> Children(uint32_t parent, uint32_t code) {
        std::vector<uint32_t> found;
        for (uint32_t child = FrameGetRelative(parent, FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(parent, FRAME_REL_NEXT_SIBLING, child)) {
            if (FrameGetChildCode(child) == code)
                found.push_back(child);
        }
        return found;
    }
    // The answer values of the body's rows, in child order.
    std::vector<uint32_t> RowValues() const {
        std::vector<uint32_t> values;
        for (uint32_t child = FrameGetRelative(Body(), FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(Body(), FRAME_REL_NEXT_SIBLING, child)) {
            if (FrameGetChildCode(child) != GM_NPC_BODY_CHILD_TEXT)
                values.push_back(uint32_t(FrameGetUserData(child)));
        }
        return values;
    }
    uint32_t Row(uint32_t value) const {
        for (uint32_t child = FrameGetRelative(Body(), FRAME_REL_FIRST_CHILD, 0); child;
             child = FrameGetRelative(Body(), FRAME_REL_NEXT_SIBLING, child)) {
            if (FrameGetChildCode(child) != GM_NPC_BODY_CHILD_TEXT && FrameGetUserData(child) == value)
                return child;
        }
        return 0;
    }
    // The body text tells of its links, as it does once it has decoded them.
    void Links(const std::vector<CtlTextMlAnchorText>& links) const {
        const CtlTextMlAnchorList list = {links.data(), uint32_t(links.size())};
        FrameNotify(FrameGetChild(Body(), GM_NPC_BODY_CHILD_TEXT), CTLTEXTML_NOTIFY_ANCHORS, uintptr_t(&list),
                    nullptr);
    }
    static MathRect Rect(uint32_t frame) { return IFrameGet(frame)->rect.window; }
    static void ClickFrame(uint32_t frame) {
        Layout();
        FrameCacheInvalidate();
        const MathRect rect = Rect(frame);
        Click({(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2});
    }
};

}  // namespace

// The name line stands for an agent the view knows by a name it can show; without one the view
// starts at the top.
TEST_F(GmNpcTest, TheNameLineShowsOnlyANamedAgent) {
    const std::wstring coded = TextEncodeArgs(8, TEXT_PARAM_STR1, L"Viewer", TEXT_PARAM_END);
    const struct {
        uint32_t agent;
        const wchar_t* name;
        bool named;
        bool logged;
    } cases[] = {
        {0, coded.c_str(), false, false},
        {VIEW_AGENT, coded.c_str(), true, false},
        {VIEW_AGENT, L"Viewer", false, true},
        {VIEW_AGENT, L"", false, false},
        {9999, coded.c_str(), false, false},
    };
    for (const auto& c : cases) {
        CharCliSetPlayerName(c.name);
        CTestLogCapture log;
        const uint32_t dialog = Open(c.agent);
        OfferText(1, L"Tell me more", 11);
        ASSERT_NE(dialog, 0u) << c.agent;
        EXPECT_EQ(FrameGetChild(dialog, GM_NPC_CHILD_NAME) != 0, c.named) << c.agent;
        EXPECT_EQ(log.Has(L"GmNpcInteract: the name of agent 7 cannot be shown"), c.logged) << c.agent;
        Layout();
        const MathRect dialogRect = Rect(dialog), view = Rect(FrameGetChild(dialog, GM_NPC_CHILD_VIEW));
        const MathRect client = IFrameGet(dialog)->rect.client;
        EXPECT_GT(view.y2, view.y1) << c.agent;
        if (!c.named) {
            EXPECT_FLOAT_EQ(view.y2, client.y2) << c.agent;
        } else {
            EXPECT_LT(view.y2, Rect(FrameGetChild(dialog, GM_NPC_CHILD_NAME)).y1) << c.agent;
        }
        EXPECT_GE(dialogRect.x2 - dialogRect.x1, 272) << c.agent;
    }
}

// Texts the server sent that cannot be shown are logged and left out: a body opens no dialog, a
// label makes no row, a link's text no link row.
TEST_F(GmNpcTest, TextsThatCannotBeShownAreLeftOut) {
    CTestLogCapture log;
    GmNpcInteractRecord record = {GM_NPC_KIND_CHARACTER, 0, L"plain"};
    FrameBroadcast(UI_MSG_AGENT_SPEECH, &record, 0);
    EXPECT_EQ(Dialog(DLG_NPC_INTERACT), 0u);
    EXPECT_TRUE(log.Has(L"GmView: a dialog text of agent 0 cannot be shown and is ignored"));
    Open();
    Offer(1, L"plain", 11);
    Offer(1, nullptr, 12);
    Offer(1, L"", 13);
    Offer(GM_NPC_TYPE_BOTTOM_BUTTON, L"plain", 14);
    for (uint32_t value : {11u, 12u, 13u, 14u})
        EXPECT_TRUE(log.Has(L"GmNpcInteract: the label of answer " + std::to_wstring(value) +
                            L" cannot be shown: left out"))
            << value;
    EXPECT_TRUE(Children(Dialog(DLG_NPC_INTERACT), GM_NPC_CHILD_BUTTON).empty());
    Links({{5, const_cast<wchar_t*>(L"Ke\x2st")}, {6, const_cast<wchar_t*>(L"Quest")}});
    EXPECT_EQ(RowValues(), (std::vector<uint32_t>{6}));
    EXPECT_TRUE(log.Has(L"GmNpcInteract: the text of link 5 cannot be shown: left out"));
}

// An empty text closes the dialog instead of opening one.
TEST_F(GmNpcTest, AnEmptyTextClosesTheDialog) {
    ASSERT_NE(Open(), 0u);
    for (const wchar_t* text : {L"", static_cast<const wchar_t*>(nullptr)}) {
        GmNpcInteractRecord record = {GM_NPC_KIND_CHARACTER, 0, text};
        FrameBroadcast(UI_MSG_AGENT_SPEECH, &record, 0);
        EXPECT_EQ(Dialog(DLG_NPC_INTERACT), 0u);
        Open();
    }
}

// The server's rows follow in their order; the body text's links stand before them, and a new
// text's links replace the earlier ones while the server's rows stay.
TEST_F(GmNpcTest, LinkRowsStandBeforeTheServerRowsAndAreReplaced) {
    Open();
    Links({{127, const_cast<wchar_t*>(L"Trade")}});
    EXPECT_EQ(RowValues(), (std::vector<uint32_t>{127}));
    OfferText(1, L"Tell me more", 11);
    OfferText(2, L"Goodbye", 22);
    Links({{127, const_cast<wchar_t*>(L"Trade")}, {5, const_cast<wchar_t*>(L"Quest")}});
    EXPECT_EQ(RowValues(), (std::vector<uint32_t>{127, 5, 11, 22}));
    Links({{130, const_cast<wchar_t*>(L"Leave")}});
    EXPECT_EQ(RowValues(), (std::vector<uint32_t>{130, 11, 22}));
    EXPECT_EQ(Children(Body(), GM_NPC_BODY_CHILD_LINK_ROW).size(), 1u);
}

// Rows sit under the text, a line below it, at most 250 wide, centred and 4 apart. The test
// archive has no strings: the body text and the labels stay empty.
TEST_F(GmNpcTest, RowsStandCentredUnderTheText) {
    Open();
    OfferText(1, L"Tell me more", 11);
    OfferText(2, L"Goodbye", 22);
    Layout();
    const MathRect body = Rect(Body()), text = Rect(FrameGetChild(Body(), GM_NPC_BODY_CHILD_TEXT));
    const MathRect first = Rect(Row(11)), second = Rect(Row(22));
    EXPECT_LT(first.y2, text.y1);
    EXPECT_FLOAT_EQ(first.y1 - second.y2, 4);
    for (const MathRect& row : {first, second}) {
        EXPECT_GT(row.y2, row.y1);
        EXPECT_LE(row.x2 - row.x1, 250);
        EXPECT_NEAR(row.x1 - body.x1, body.x2 - row.x2, 0.5f);
    }
}

// Each bottom button joins at the right end; the earlier ones move left, each at least 100 wide.
TEST_F(GmNpcTest, BottomButtonsJoinAtTheRightEnd) {
    const uint32_t dialog = Open();
    OfferText(GM_NPC_TYPE_BOTTOM_BUTTON, L"Accept", 1);
    OfferText(GM_NPC_TYPE_BOTTOM_BUTTON, L"Decline", 2);
    EXPECT_TRUE(RowValues().empty());
    const std::vector<uint32_t> buttons = Children(dialog, GM_NPC_CHILD_BUTTON);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(FrameGetUserData(buttons[0]), 2u);
    Layout();
    const MathRect newest = Rect(buttons[0]), earlier = Rect(buttons[1]);
    const MathRect client = IFrameGet(dialog)->rect.client;
    const MathRect view = Rect(FrameGetChild(dialog, GM_NPC_CHILD_VIEW));
    EXPECT_FLOAT_EQ(newest.x2, client.x2);
    EXPECT_FLOAT_EQ(earlier.x2, newest.x1);
    EXPECT_GE(newest.x2 - newest.x1, 100);
    EXPECT_GE(earlier.x2 - earlier.x1, 100);
    EXPECT_FLOAT_EQ(newest.y1, client.y1);
    EXPECT_FLOAT_EQ(view.y1, newest.y2);
}

// The icon follows the row's type, highlighted while the pointer is over the row.
TEST_F(GmNpcTest, TheIconFollowsTheTypeAndTheHover) {
    const struct {
        uint32_t type;
        uint32_t index;  // 0xFFFFFFFF: no icon
    } cases[] = {{0, 20}, {3, 2}, {11, 0}, {12 + 1, 10}, {17, 2}, {19, 20}, {24, 10}, {26, 14}, {28, 16}, {29, ~0u}};
    Open();
    uint32_t value = 1;
    for (const auto& c : cases) {
        OfferText(c.type, L"Row", value);
        const uint32_t icon = FrameGetChild(Row(value++), GM_NPC_ROW_CHILD_ICON);
        ASSERT_EQ(icon != 0, c.index != ~0u) << c.type;
        if (!icon)
            continue;
        uint32_t index = 0;
        CtlImageListGetImageIndex(icon, &index);
        EXPECT_EQ(index, c.index) << c.type;
        FrameMsgPointed pointed = {icon, 0};
        IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
        CtlImageListGetImageIndex(icon, &index);
        EXPECT_EQ(index, c.index + 1) << c.type;
        pointed = {0, icon};
        IFramePublish(FRAME_MSG_POINTED, &pointed, 0);
        CtlImageListGetImageIndex(icon, &index);
        EXPECT_EQ(index, c.index) << c.type;
    }
}

// A skill row shows the skill; a skill the client does not know is logged and shows nothing.
TEST_F(GmNpcTest, ASkillRowShowsOnlyAKnownSkill) {
    Open();
    const struct {
        uint32_t skill;
        bool shown;
    } cases[] = {{1, true}, {0, false}, {3433, false}, {0xFFFFFFFF, false}};
    uint32_t value = 1;
    for (const auto& c : cases) {
        CTestLogCapture log;
        OfferText(GM_NPC_TYPE_SKILL, L"Learn", value);
        OfferText(GM_NPC_TYPE_SKILL, L"Learn", value + 1, c.skill);
        EXPECT_EQ(FrameGetChild(Row(value + 1), GM_NPC_ROW_CHILD_SKILL) != 0, c.shown) << c.skill;
        EXPECT_EQ(FrameGetChild(Row(value + 1), GM_NPC_ROW_CHILD_ICON), 0u) << c.skill;
        const std::wstring logged =
            L"GmNpcInteract: an answer shows skill " + std::to_wstring(c.skill) + L", which is unknown: no image";
        EXPECT_EQ(log.Has(logged), !c.shown) << c.skill;
        value += 2;
    }
}

// The close row closes the dialog, clicked with the mouse.
TEST_F(GmNpcTest, TheCloseRowClosesTheDialog) {
    Open();
    OfferText(1, L"Tell me more", 11);
    OfferText(15, L"Goodbye", GM_NPC_VALUE_CLOSE);
    ClickFrame(Row(11));
    EXPECT_NE(Dialog(DLG_NPC_INTERACT), 0u);
    ClickFrame(Row(GM_NPC_VALUE_CLOSE));
    EXPECT_EQ(Dialog(DLG_NPC_INTERACT), 0u);
}

// Mutated answer offers of the server into an open dialog, some rows then clicked, each case laid
// out and its content made: nothing crashes, hangs or asserts.
TEST_F(GmNpcTest, FuzzedAnswerOffersRunSafely) {
    const uint32_t OFFER = 125;
    const size_t LABEL_WORDS = 64;
    const std::wstring label = TextEncodeArgs(8, TEXT_PARAM_STR1, L"Tell me more", TEXT_PARAM_END);
    std::vector<uint32_t> sample = {OFFER, 1};
    sample.resize(2 + LABEL_WORDS);
    std::memcpy(sample.data() + 2, label.c_str(), std::min(label.size(), LABEL_WORDS * 2 - 1) * sizeof(uint16_t));
    sample.insert(sample.end(), {11, 0});
    const MsgRecvDef* entry = GmItemTestFindEntry(CharMsgGetTables(), OFFER);
    ASSERT_NE(entry, nullptr);
    TestFuzz({std::string(reinterpret_cast<const char*>(sample.data()), sample.size() * 4)}, 0x4E9C, 60,
             [&](const uint8_t* bytes, size_t size) {
                 std::vector<uint32_t> words(std::max(sample.size(), size / 4 + 1), 0);
                 std::memcpy(words.data(), bytes, size);
                 words[0] = OFFER;
                 words[1] &= 0xFF;
                 // The label ends within its field, as the wire's reader ends it.
                 words[1 + LABEL_WORDS] &= 0xFFFF;
                 words.resize(512);
                 if (!Dialog(DLG_NPC_INTERACT))
                     Open(words[2] & 1 ? VIEW_AGENT : 0, words[3] & 1);
                 entry->dispatch(words.data(), nullptr);
                 Layout();
                 IFrameContentPass(0);
                 if (Dialog(DLG_NPC_INTERACT) && (words[4] & 3) == 0) {
                     const std::vector<uint32_t> values = RowValues();
                     if (!values.empty())
                         ClickFrame(Row(values[words[5] % values.size()]));
                 }
             });
}
