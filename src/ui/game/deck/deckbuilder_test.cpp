// The deck builder window in the in-game view: opened by the view's routes, the character it
// edits and what it publishes, the secondary professions it offers and where, the skills dragged
// off the bar onto it, and its layout.
#include "ui/game/deck/deckbuilder.h"

#include <vector>

#include "client/char/cli/chcliapi.h"
#include "engine/frame/frinput.h"
#include "testkit/logcapture.h"
#include "ui/game/deck/deck_test.h"
#include "ui/game/gmposseroster.h"
#include "ui/game/gmskbar.h"

namespace {

using DeckBuilderTest = DeckTest;

// What the window published on UI_MSG_DECK_BUILDER_AGENT, in order.
std::vector<uint32_t>& Published() {
    static std::vector<uint32_t> s_published;
    return s_published;
}

uint32_t RecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_DECK_BUILDER_AGENT)
        Published().push_back(uint32_t(reinterpret_cast<uintptr_t>(data)));
    return FrameDefProc(hdr, data, result);
}

uint32_t StartRecorder() {
    Published().clear();
    const uint32_t recorder = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, RecorderProc, nullptr, nullptr);
    FrameSubscribe(recorder, UI_MSG_DECK_BUILDER_AGENT);
    return recorder;
}

void SetStat9(uint32_t value) {
    uint32_t stats[CHAR_STATS] = {};
    stats[9] = value;
    CharCliStatSetAll(stats);
}

}  // namespace

// The skill bar's button toggles the window; stat 9 turning 2 opens it, except on map 212.
TEST_F(DeckBuilderTest, TheViewOpensAndClosesTheWindow) {
    ASSERT_EQ(CharCliAgentGetControlled(), VIEW_AGENT);
    EXPECT_NE(Open(VIEW_AGENT), 0u);
    EXPECT_EQ(Open(VIEW_AGENT), 0u);
    const struct {
        uint32_t value;
        uint32_t map;
        bool opens;
    } cases[] = {{2, OUTPOST_MAP, true}, {3, OUTPOST_MAP, false}, {2, 212, false}};
    for (const auto& c : cases) {
        SetMapKind(MISSION_MAP_OUTPOST, c.map);
        SetStat9(1);
        SetStat9(c.value);
        EXPECT_EQ(Dialog(DLG_DECK_BUILDER) != 0, c.opens) << c.value << " " << c.map;
        if (const uint32_t dialog = Dialog(DLG_DECK_BUILDER))
            GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    }
}

// Opened for a hero the window edits the hero; opened without an agent, the roster's character.
// Closing publishes that it edits nobody.
TEST_F(DeckBuilderTest, TheWindowEditsTheAgentItWasOpenedFor) {
    AddHero();
    const uint32_t recorder = StartRecorder();
    for (uint32_t agent : {uint32_t(DECK_HERO_AGENT), 0u}) {
        Published().clear();
        const uint32_t dialog = Open(agent);
        ASSERT_NE(dialog, 0u);
        uint32_t rostered = 0;
        FrameSendMessage(FrameGetChild(dialog, GM_DECK_CHILD_ROSTER), POSSE_ROSTER_MSG_GET_SELECTED, nullptr,
                         &rostered);
        const uint32_t expected = agent ? agent : rostered;
        EXPECT_EQ(EditedAgent(), expected);
        EXPECT_EQ(Published(), std::vector<uint32_t>{expected});
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
        EXPECT_EQ(Published(), (std::vector<uint32_t>{expected, 0}));
    }
    FrameDestroy(recorder);
}

// The roster's choice changes the character edited; choosing the same one again changes nothing.
TEST_F(DeckBuilderTest, ChoosingTheEditedCharacterAgainPublishesNothing) {
    AddHero();
    const uint32_t dialog = Open(VIEW_AGENT);
    const uint32_t recorder = StartRecorder();
    const uint32_t roster = FrameGetChild(dialog, GM_DECK_CHILD_ROSTER);
    FrameNotify(roster, POSSE_ROSTER_NOTIFY_SELECTED, VIEW_AGENT, nullptr);
    EXPECT_TRUE(Published().empty());
    FrameNotify(roster, POSSE_ROSTER_NOTIFY_SELECTED, DECK_HERO_AGENT, nullptr);
    EXPECT_EQ(Published(), std::vector<uint32_t>{DECK_HERO_AGENT});
    EXPECT_EQ(EditedAgent(), DECK_HERO_AGENT);
    FrameDestroy(recorder);
}

// The secondary professions offered: the player's unlocked ones and its current one, a hero any
// but its primary; profession 0 only while it is the current one. The list is enabled only in
// an outpost and with a choice to make.
TEST_F(DeckBuilderTest, TheProfessionListOffersWhatTheCharacterMayTake) {
    const std::vector<uint32_t> heroChoices = {0, 1, 2, 4, 5, 6, 7, 8, 9, 10};
    const struct {
        bool hero;
        uint32_t secondary;
        uint32_t bits;
        uint32_t kind;
        std::vector<uint32_t> values;
        bool enabled;
    } cases[] = {
        {false, 0, (1u << 2) | (1u << 3), MISSION_MAP_OUTPOST, {0, 2, 3}, true},
        {false, 2, 0, MISSION_MAP_OUTPOST, {2}, false},
        {false, 3, (1u << 0) | (1u << 1) | (1u << 4), MISSION_MAP_OUTPOST, {3, 4}, true},
        {false, 0, (1u << 2) | (1u << 3), MISSION_MAP_GAME, {0, 2, 3}, false},
        {true, 0, 0, MISSION_MAP_OUTPOST, heroChoices, true},
    };
    AddHero();
    for (const auto& c : cases) {
        SetMapKind(c.kind);
        const uint32_t agent = c.hero ? DECK_HERO_AGENT : VIEW_AGENT;
        CharCliProfessionSet(agent, c.hero ? DECK_MONK : DECK_WARRIOR, c.secondary);
        CharCliProfessionSetSecondaryBits(agent, c.bits);
        const uint32_t dialog = Open(agent);
        ASSERT_NE(dialog, 0u);
        EXPECT_EQ(Professions(dialog), c.values) << c.hero << " " << c.secondary;
        EXPECT_EQ(SelectedProfession(dialog), c.secondary);
        EXPECT_EQ(FrameIsEnabled(FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS)), c.enabled) << c.secondary;
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    }
}

// The server's answers refill the list of the character edited, not of another.
TEST_F(DeckBuilderTest, TheServersProfessionAnswersRefillTheList) {
    AddHero();
    const uint32_t dialog = Open(VIEW_AGENT);
    CharCliProfessionSetSecondaryBits(VIEW_AGENT, 1u << 5);
    EXPECT_EQ(Professions(dialog), (std::vector<uint32_t>{0, 5}));
    CharCliProfessionSet(VIEW_AGENT, DECK_WARRIOR, 5);
    EXPECT_EQ(SelectedProfession(dialog), 5u);
    CharCliProfessionSet(DECK_HERO_AGENT, DECK_MONK, 2);
    EXPECT_EQ(Professions(dialog), (std::vector<uint32_t>{5}));
}

// Professions the list cannot offer (a secondary equal to the primary, the client's "no record")
// leave it empty and disabled, with a warning.
TEST_F(DeckBuilderTest, ProfessionsTheListCannotOfferLeaveItEmpty) {
    const struct {
        uint32_t primary;
        uint32_t secondary;
    } cases[] = {{2, 2}, {0, 0}, {CHAR_PROFESSION_UNKNOWN, 0}, {1, 40}};
    for (const auto& c : cases) {
        CharCliProfessionSet(VIEW_AGENT, c.primary, c.secondary);
        CTestLogCapture log;
        const uint32_t dialog = Open(VIEW_AGENT);
        ASSERT_NE(dialog, 0u);
        EXPECT_TRUE(Professions(dialog).empty()) << c.primary << " " << c.secondary;
        EXPECT_FALSE(FrameIsEnabled(FrameGetChild(dialog, GM_DECK_CHILD_PROFESSIONS)));
        EXPECT_TRUE(log.Has(L"GmDeckBuilder: agent 7 has primary " + std::to_wstring(c.primary) + L" and secondary " +
                            std::to_wstring(c.secondary) + L"; no profession is offered"));
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    }
}

// In region-5 maps only the skill editor shows.
TEST_F(DeckBuilderTest, ARegion5MapShowsOnlyTheEditor) {
    uint32_t region5 = 0;
    for (uint32_t map = 1; map < 877 && !region5; ++map) {
        SetMapKind(MISSION_MAP_OUTPOST, map);
        if (MissionCliIsRegion5Map())
            region5 = map;
    }
    if (!region5)
        GTEST_SKIP() << "no region-5 map in the constant tables";
    const uint32_t dialog = Open(VIEW_AGENT);
    for (uint32_t code = GM_DECK_CHILD_ATTRIB_PANEL; code <= GM_DECK_CHILD_TEMPLATES; ++code)
        EXPECT_EQ(FrameIsShown(FrameGetChild(dialog, code)), code == GM_DECK_CHILD_EDITOR) << code;
}

// Top down: the roster, 3 units, the divider; the template menu, label and profession list in one
// row; the attribute panel, 6 units; the editor fills the rest.
TEST_F(DeckBuilderTest, TheLayoutStacksTheRowsAboveTheEditor) {
    CharCliProfessionSetSecondaryBits(VIEW_AGENT, 1u << 3);
    const uint32_t dialog = Open(VIEW_AGENT);
    LayOutAndDraw(dialog);
    struct Rect {
        Vec2 pos, size;
    };
    auto rect = [dialog](uint32_t code) {
        Rect r = {};
        FrameGetRects(FrameGetChild(dialog, code), &r.pos, &r.size, nullptr, nullptr);
        return r;
    };
    Vec2 client = {};
    FrameGetRects(Editor(dialog), nullptr, nullptr, &client, nullptr);
    const Rect roster = rect(GM_DECK_CHILD_ROSTER), divider = rect(GM_DECK_CHILD_DIVIDER);
    const Rect templates = rect(GM_DECK_CHILD_TEMPLATES), label = rect(GM_DECK_CHILD_LABEL);
    const Rect professions = rect(GM_DECK_CHILD_PROFESSIONS), panel = rect(GM_DECK_CHILD_ATTRIB_PANEL);
    const Rect editor = rect(GM_DECK_CHILD_EDITOR);
    EXPECT_FLOAT_EQ(roster.pos.y + roster.size.y, client.y);
    EXPECT_FLOAT_EQ(divider.pos.y + divider.size.y, roster.pos.y - 3);
    EXPECT_FLOAT_EQ(templates.pos.x, 1);
    EXPECT_FLOAT_EQ(label.pos.x, templates.pos.x + templates.size.x + 10);
    EXPECT_FLOAT_EQ(professions.pos.x, label.pos.x + label.size.x + 5);
    EXPECT_FLOAT_EQ(professions.pos.x + professions.size.x, client.x);
    const float rowTop = divider.pos.y;
    float rowBottom = rowTop;
    for (const Rect& r : {templates, label, professions}) {
        EXPECT_LE(r.pos.y + r.size.y, rowTop + 1e-3f);
        rowBottom = std::min(rowBottom, r.pos.y);
    }
    // Each is centred in the row.
    for (const Rect& r : {templates, label, professions})
        EXPECT_NEAR(r.pos.y + r.size.y / 2, (rowTop + rowBottom) / 2, 0.5f);
    EXPECT_FLOAT_EQ(panel.pos.y + panel.size.y, rowBottom);
    EXPECT_FLOAT_EQ(editor.pos.y, 0);
    EXPECT_FLOAT_EQ(editor.pos.y + editor.size.y, panel.pos.y - 6);
    EXPECT_FLOAT_EQ(editor.size.x, client.x);
}

namespace {

// The drop result the drag's source was told at its end; -1 before.
int32_t& DragEndResult() {
    static int32_t s_result = -1;
    return s_result;
}

uint32_t DragSourceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_DRAG_END) {
        DragEndResult() = static_cast<const FrameMsgDragSource*>(data)->dropResult;
        FrameDragEnd();
    }
    return FrameDefProc(hdr, data, result);
}

// The mouse, holding the drag button, moves to the window's gap below its roster and lets go.
void DropOnWindow(uint32_t dialog) {
    Vec2 roster = {};
    FrameGetRects(FrameGetChild(dialog, GM_DECK_CHILD_ROSTER), &roster, nullptr, nullptr, nullptr);
    Vec2 size = {};
    FrameGetRects(FrameGetChild(dialog, GM_DECK_CHILD_EDITOR), nullptr, &size, nullptr, nullptr);
    Vec2 point = {};
    FrameConvertPoint(&point, dialog, Vec2{size.x / 2, roster.y - 1.5f}, 0);
    const Vec2 root = FrameGetRootSize();
    const struct {
        uint32_t id;
        EventHandler handler;
        uint32_t buttons;
    } steps[] = {{EVENT_MOUSE_MOVE, IFrameOnMouseMove, 1}, {EVENT_BUTTON_UP, IFrameOnButtonUp, 0}};
    for (const auto& step : steps) {
        const EventMouse event = {0, 0, point.x / root.x, point.y / root.y, step.buttons, 0};
        const EventHdr hdr = {EVENT_MODE_SOURCE, step.id, sizeof(event), nullptr, nullptr};
        step.handler(&hdr, &event);
    }
}

}  // namespace

// A skill dragged off a bar and let go over the window is taken off the bar (drop result 5), in
// an outpost only; a skill dragged from the list, or anything else, is not taken.
TEST_F(DeckBuilderTest, ASkillDraggedOffTheBarOntoTheWindowLeavesTheBar) {
    const struct {
        uint32_t kind;
        uint32_t dataWord;
        uint32_t hotKey;
        int32_t result;
    } cases[] = {
        {MISSION_MAP_OUTPOST, MOUSE_OP_DRAG_SKILL, 1, 5},
        {MISSION_MAP_OUTPOST, MOUSE_OP_DRAG_SKILL, CHAR_SKILL_HOTKEYS, 0},
        {MISSION_MAP_GAME, MOUSE_OP_DRAG_SKILL, 1, 0},
        {MISSION_MAP_OUTPOST, MOUSE_OP_DRAG_SKILL + 1, 1, 0},
    };
    for (const auto& c : cases) {
        SetMapKind(c.kind);
        const uint32_t dialog = Open(VIEW_AGENT);
        LayOutAndDraw(dialog);
        const uint32_t source = FrameCreate(0, 0, 0, DragSourceProc, nullptr, nullptr);
        DragEndResult() = -1;
        GmSkDragSkill payload = {10, VIEW_AGENT, c.hotKey};
        FrameDragDropBegin(source, 0, 0, c.dataWord, &payload, sizeof(payload));
        DropOnWindow(dialog);
        EXPECT_EQ(DragEndResult(), c.result) << c.kind << " " << c.hotKey << " " << c.dataWord;
        FrameDestroy(source);
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    }
    // The bar's own slot takes the answer as the skill leaving the bar.
    const uint32_t skills[2] = {10, 11}, copies[2] = {0, 0};
    CharCliSkillbarServerSet(VIEW_AGENT, 2, skills, copies, 1);
    SetMapKind(MISSION_MAP_OUTPOST);
    const uint32_t dialog = Open(VIEW_AGENT);
    LayOutAndDraw(dialog);
    const uint32_t slot = FrameGetChild(EditorChild(dialog, GM_DECK_EDITOR_CHILD_BAR), 1);
    ASSERT_NE(slot, 0u);
    GmSkDragSkill payload = {11, VIEW_AGENT, 1};
    FrameDragDropBegin(slot, 0, 0, MOUSE_OP_DRAG_SKILL, &payload, sizeof(payload));
    DropOnWindow(dialog);
    uint32_t skill = 99, copy = 99;
    CharCliSkillbarGetSlot(VIEW_AGENT, 1, &skill, &copy);
    EXPECT_EQ(skill, 0u);
    CharCliSkillbarGetSlot(VIEW_AGENT, 0, &skill, &copy);
    EXPECT_EQ(skill, 10u);
}
