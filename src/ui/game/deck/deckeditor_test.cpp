// The deck builder's skill editor in the in-game view: the skills listed for the player's pool,
// a sealed deck and a hero, the list kept current by the servers' messages, the empty and
// outside-outpost notices, the remembered positions, the two modes and the description page.
#include <functional>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/account/accountcli.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/deck/deck_test.h"
#include "ui/game/deck/deckint.h"
#include "ui/game/gmposseroster.h"
#include "ui/game/gmskhelpers.h"

namespace {

using DeckEditorTest = DeckTest;

const uint32_t SKILL_A = 10;
const uint32_t SKILL_B = 11;

// The first skill of `deck` (or of the table, without one) that `fits`; 0 when none.
uint32_t FirstSkill(const std::function<bool(const ConstSkill&)>& fits, const TArray<uint32_t>* deck = nullptr) {
    const uint32_t count = deck ? deck->Count() : CONST_SKILLS;
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t id = deck ? (*deck)[i] : i;
        if (id && id < CONST_SKILLS && fits(*ConstSkillGet(id)))
            return id;
    }
    return 0;
}

void BroadcastSkill(uint32_t msgId, uint32_t skill, uint32_t copy) {
    uint32_t message[3] = {skill, copy, 0xFFFFFFFF};
    FrameBroadcast(msgId, message, 0);
}

void SendSettings(uint32_t seed, uint32_t size, uint32_t allProfessions) {
    GmDeckSealedSettings settings = {seed, {1, 1, 1, 1, 1}, size, allProfessions};
    FrameBroadcast(UI_MSG_SEALED_DECK_SETTINGS, &settings, 0);
}

}  // namespace

// Each copy of a pool skill is an entry; the client's copy messages add and remove one at a time.
TEST_F(DeckEditorTest, PoolSkillsAreListedOncePerCopy) {
    CharCliSkillSetCopies(SKILL_A, 3);
    CharCliSkillSetCopies(SKILL_B, 1);
    const uint32_t dialog = Open(VIEW_AGENT);
    EXPECT_EQ(Copies(dialog, SKILL_A), 3u);
    EXPECT_EQ(Copies(dialog, SKILL_B), 1u);
    BroadcastSkill(UI_MSG_SKILL_COPY_REMOVED, SKILL_A, 2);
    EXPECT_EQ(Copies(dialog, SKILL_A), 2u);
    BroadcastSkill(UI_MSG_SKILL_COPY_ADDED, SKILL_B, 1);
    EXPECT_EQ(Copies(dialog, SKILL_B), 2u);
    // A pool reset lists the pool anew.
    CharCliSkillSetCopies(SKILL_B, 0);
    FrameBroadcast(UI_MSG_SKILL_KNOWN_CHANGED, nullptr, 0);
    EXPECT_EQ(Copies(dialog, SKILL_A), 3u);
    EXPECT_EQ(Copies(dialog, SKILL_B), 0u);
}

// Skill ids and copy counts come from the server: an id past the table is skipped, a count past
// what a bar can hold is listed as eight, each with a warning.
TEST_F(DeckEditorTest, ServerSkillsTheListCannotHoldAreSkipped) {
    CharCliSkillSetCopies(SKILL_A, 100000);
    CTestLogCapture log;
    const uint32_t dialog = Open(VIEW_AGENT);
    EXPECT_EQ(Copies(dialog, SKILL_A), 8u);
    EXPECT_TRUE(log.Has(L"GmDeckEditor: skill 10 has 100000 copies; 8 are listed"));
    for (uint32_t skill : {CONST_SKILLS, 0xFFFFFFFFu}) {
        BroadcastSkill(UI_MSG_SKILL_COPY_ADDED, skill, 0);
        EXPECT_TRUE(log.Has(L"GmDeckEditor: skill " + std::to_wstring(skill) +
                            L" is not in the skill table and is not listed"));
    }
    // A removal of what the list does not hold: an id past the table, a skill never listed.
    for (uint32_t skill : {CONST_SKILLS, SKILL_B}) {
        BroadcastSkill(UI_MSG_SKILL_COPY_REMOVED, skill, 0);
        EXPECT_TRUE(
            log.Has(L"GmDeckEditor: skill " + std::to_wstring(skill) + L" is not listed and cannot be removed"));
    }
    EXPECT_EQ(Copies(dialog, SKILL_A), 8u);
}

// An empty list shows the notice in its place; the first skill removes the notice.
TEST_F(DeckEditorTest, AnEmptyListShowsTheNoticeUntilTheFirstSkill) {
    const uint32_t dialog = Open(VIEW_AGENT);
    EXPECT_NE(EditorChild(dialog, GM_DECK_EDITOR_CHILD_EMPTY), 0u);
    EXPECT_FALSE(FrameIsShown(List(dialog)));
    CharCliSkillAddCopies(SKILL_A, 1);
    EXPECT_EQ(EditorChild(dialog, GM_DECK_EDITOR_CHILD_EMPTY), 0u);
    EXPECT_TRUE(FrameIsShown(List(dialog)));
    BroadcastSkill(UI_MSG_SKILL_COPY_REMOVED, SKILL_A, 0);
    EXPECT_NE(EditorChild(dialog, GM_DECK_EDITOR_CHILD_EMPTY), 0u);
    EXPECT_FALSE(FrameIsShown(List(dialog)));
}

// From a sealed deck the player is offered its professions' skills and the common ones, less the
// secondary profession's elites; the all-professions flag lifts the filter for decks of at most
// 1000 skills.
TEST_F(DeckEditorTest, ASealedDeckOffersThePlayersProfessionsSkills) {
    const uint32_t primary = DECK_WARRIOR, secondary = DECK_MONK, seed = 77;
    CharCliProfessionSet(VIEW_AGENT, primary, secondary);
    const uint32_t dialog = Open(VIEW_AGENT);
    bool small = false, large = false;
    for (uint32_t size : {20u, GM_DECK_SEALED_SIZE_MAX}) {
        TArray<uint32_t> deck;
        ConstSealedDeckBuild(&deck, seed, size, CONST_PROFESSION_ALL, false);
        const bool lifted = deck.Count() <= GM_DECK_ALL_PROFESSIONS_MAX;
        (lifted ? small : large) = true;
        auto elite = [](const ConstSkill& s) { return (s.flags & SKILL_FLAG_ELITE) != 0; };
        const struct {
            const char* kind;
            uint32_t skill;
            bool listed;
        } cases[] = {
            {"common", FirstSkill([](const ConstSkill& s) { return s.profession == 0; }, &deck), true},
            {"primary elite",
             FirstSkill([&](const ConstSkill& s) { return s.profession == primary && elite(s); }, &deck), true},
            {"secondary",
             FirstSkill([&](const ConstSkill& s) { return s.profession == secondary && !elite(s); }, &deck), true},
            {"secondary elite",
             FirstSkill([&](const ConstSkill& s) { return s.profession == secondary && elite(s); }, &deck), false},
            {"other", FirstSkill([&](const ConstSkill& s) { return s.profession > secondary; }, &deck), false},
        };
        for (uint32_t allProfessions : {0u, 1u}) {
            SendSettings(seed, size, allProfessions);
            for (const auto& c : cases) {
                ASSERT_NE(c.skill, 0u) << c.kind << " " << size;
                const bool listed = c.listed || (allProfessions && lifted);
                EXPECT_EQ(Copies(dialog, GmSkGetMapLinkedSkill(c.skill)) != 0, listed)
                    << c.kind << " size " << size << " all " << allProfessions;
            }
        }
    }
    EXPECT_TRUE(small && large) << "the decks do not straddle the bound";
    // A size past the largest deck is dealt as the largest.
    {
        CTestLogCapture log;
        SendSettings(seed, 5000, 0);
        EXPECT_TRUE(log.Has(L"GmDeckEditor: a sealed deck of size 5000 is dealt as size " +
                            std::to_wstring(GM_DECK_SEALED_SIZE_MAX)));
    }
    // Without a seed the pool is listed again.
    CharCliSkillSetCopies(SKILL_A, 1);
    SendSettings(0, 0, 0);
    EXPECT_EQ(Copies(dialog, SKILL_A), 1u);
}

// On a sealed-deck map the editor deals the deck the account stores; the every-profession choice
// of its skill list's filter deals it again with the filter lifted.
TEST_F(DeckEditorTest, OnASealedDeckMapTheStoredDealAndTheListsChoiceAreDealt) {
    const uint32_t seed = 77, size = 20, sealedMap = 796;
    CharCliProfessionSet(VIEW_AGENT, DECK_WARRIOR, DECK_MONK);
    PrefSetValue(DECK_PREF_SEALED_SEED, seed);
    PrefSetValue(DECK_PREF_SEALED_SIZE, size);
    for (uint32_t option = 0; option < GM_DECK_SEALED_OPTIONS; ++option)
        PrefSetFlag(DECK_PREF_SEALED_OPTION_FIRST + option, 1);
    SetMapKind(MISSION_MAP_OUTPOST, sealedMap);
    const uint32_t dialog = Open(VIEW_AGENT);
    TArray<uint32_t> deck;
    ConstSealedDeckBuild(&deck, seed, size, CONST_PROFESSION_ALL, false);
    const uint32_t common = FirstSkill([](const ConstSkill& s) { return s.profession == 0; }, &deck);
    const uint32_t other = FirstSkill([](const ConstSkill& s) { return s.profession > DECK_MONK; }, &deck);
    ASSERT_TRUE(common && other);
    EXPECT_NE(Copies(dialog, GmSkGetMapLinkedSkill(common)), 0u);
    EXPECT_EQ(Copies(dialog, GmSkGetMapLinkedSkill(other)), 0u);
    const uint32_t filter = FrameGetChild(List(dialog), GM_CTL_SK_LIST_CHILD_FILTER_MENU);
    ASSERT_NE(filter, 0u);
    FrameNotify(filter, GM_CTL_SK_LIST_MENU_NOTIFY_VIEW, 1, nullptr);
    EXPECT_NE(Copies(dialog, GmSkGetMapLinkedSkill(other)), 0u);
    PrefSetValue(DECK_PREF_SEALED_SEED, 0);
    SetMapKind(MISSION_MAP_OUTPOST);
}

// A dealt deck (its seed announced) is twenty skills with every option.
TEST_F(DeckEditorTest, ADealtSeedListsItsTwentyCardDeck) {
    const uint32_t dialog = Open(VIEW_AGENT);
    FrameBroadcast(UI_MSG_SEALED_DECK_SEED, nullptr, 91);
    TArray<uint32_t> deck;
    ConstSealedDeckBuild(&deck, 91, 20, CONST_PROFESSION_ALL, false);
    const uint32_t common = FirstSkill([](const ConstSkill& s) { return s.profession == 0; }, &deck);
    ASSERT_NE(common, 0u);
    EXPECT_NE(Copies(dialog, GmSkGetMapLinkedSkill(common)), 0u);
}

// A hero is offered the account's unlocked skills of its professions that belong to no title and
// are neither barred nor limited; an unlock while it is edited adds the skill, a reset lists them
// anew.
TEST_F(DeckEditorTest, AHeroIsOfferedTheUnlockedSkillsThatFitIt) {
    const struct {
        const char* kind;
        uint32_t skill;
        uint8_t profession;
        uint8_t title;
        uint32_t flags;
        bool listed;
    } cases[] = {
        {"monk", 100, DECK_MONK, 48, 0, true},
        {"common", 101, 0, 48, SKILL_FLAG_ELITE, true},
        {"titled", 102, DECK_MONK, 5, 0, false},
        {"barred", 103, DECK_MONK, 48, 0x80000, false},
        {"limited", 104, DECK_MONK, 48, 0x2000000, false},
        {"warrior", 105, DECK_WARRIOR, 48, 0, false},
    };
    const uint32_t later = 106;
    std::vector<ConstSkill> table(CONST_SKILLS);
    for (uint32_t id = 0; id < CONST_SKILLS; ++id)
        table[id] = *ConstSkillGet(id);
    uint32_t words[CONST_SKILLS / 32 + 1] = {};
    for (const auto& c : cases) {
        table[c.skill].profession = c.profession;
        table[c.skill].group = c.title;
        table[c.skill].flags = c.flags;
        table[c.skill].related = CONST_SKILLS;
        words[c.skill / 32] |= 1u << (c.skill % 32);
    }
    table[later] = table[cases[0].skill];
    table[later].id = later;
    ConstSkillTestSetSkills(table.data());
    AddHero();
    AccountCliSkillUnlocksSet(CONST_SKILLS / 32 + 1, words);
    const uint32_t dialog = Open(DECK_HERO_AGENT);
    for (const auto& c : cases)
        EXPECT_EQ(Copies(dialog, c.skill), c.listed ? 1u : 0u) << c.kind;
    AccountCliSkillUnlockAdd(later, 0);
    EXPECT_EQ(Copies(dialog, later), 1u);
    AccountCliSkillUnlocksSet(0, nullptr);
    EXPECT_EQ(Copies(dialog, cases[0].skill), 0u);
    EXPECT_NE(EditorChild(dialog, GM_DECK_EDITOR_CHILD_EMPTY), 0u);
    GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    ConstSkillTestSetSkills(nullptr);
}

// Outside an outpost the bar is covered by the notice and no skill may be dragged from the list.
TEST_F(DeckEditorTest, OutsideAnOutpostNoSkillLeavesTheList) {
    CharCliSkillSetCopies(SKILL_A, 1);
    for (uint32_t kind : {uint32_t(MISSION_MAP_OUTPOST), uint32_t(MISSION_MAP_GAME)}) {
        SetMapKind(kind);
        const uint32_t dialog = Open(VIEW_AGENT);
        LayOutAndDraw(dialog);
        const uint32_t outside = EditorChild(dialog, GM_DECK_EDITOR_CHILD_OUTSIDE);
        EXPECT_EQ(outside != 0, kind != MISSION_MAP_OUTPOST);
        uint32_t mayDrag = 7;
        FrameNotify(List(dialog), GM_CTL_SK_LIST_NOTIFY_MAY_DRAG, reinterpret_cast<uintptr_t>(&mayDrag), nullptr);
        EXPECT_EQ(mayDrag, kind == MISSION_MAP_OUTPOST ? 1u : 0u);
        if (outside) {
            Vec2 barPos = {}, barSize = {}, pos = {}, size = {};
            FrameGetRects(EditorChild(dialog, GM_DECK_EDITOR_CHILD_BAR), &barPos, &barSize, nullptr, nullptr);
            FrameGetRects(outside, &pos, &size, nullptr, nullptr);
            EXPECT_TRUE(FrameIsShown(outside));
            EXPECT_EQ(pos.x, barPos.x);
            EXPECT_EQ(pos.y, barPos.y);
            EXPECT_EQ(size.x, barSize.x);
            EXPECT_EQ(size.y, barSize.y);
        }
        GmDialogShow(m_view, DLG_DECK_BUILDER, false, nullptr);
    }
}

// Each character's list keeps its position: back from the hero, the player's list has the skill
// it had selected.
TEST_F(DeckEditorTest, SwitchingBackRestoresTheListPosition) {
    AddHero();
    CharCliSkillSetCopies(SKILL_A, 1);
    CharCliSkillSetCopies(SKILL_B, 1);
    const uint32_t dialog = Open(VIEW_AGENT);
    const uint32_t roster = FrameGetChild(dialog, GM_DECK_CHILD_ROSTER);
    auto selected = [dialog] {
        GmCtlSkListEntry entry = {0, 0};
        FrameSendMessage(List(dialog), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &entry);
        return entry.skillId;
    };
    FrameSendMessage(List(dialog), GM_CTL_SK_LIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(SKILL_B)), nullptr);
    ASSERT_EQ(selected(), SKILL_B);
    FrameNotify(roster, POSSE_ROSTER_NOTIFY_SELECTED, DECK_HERO_AGENT, nullptr);
    EXPECT_EQ(selected(), 0u);
    FrameNotify(roster, POSSE_ROSTER_NOTIFY_SELECTED, VIEW_AGENT, nullptr);
    EXPECT_EQ(selected(), SKILL_B);
}

// The toggle switches between the list with the bar and the description page; the page's texts
// ask for the list back.
TEST_F(DeckEditorTest, TheToggleSwitchesBetweenListAndDescription) {
    CharCliSkillSetCopies(SKILL_A, 1);
    const uint32_t dialog = Open(VIEW_AGENT);
    const uint32_t toggle = EditorChild(dialog, GM_DECK_EDITOR_CHILD_TOGGLE);
    const uint32_t view = EditorChild(dialog, GM_DECK_EDITOR_CHILD_VIEW);
    for (uint32_t listMode : {0u, 1u}) {
        FrameNotify(toggle, CTLBTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(PrefGetFlag(DECK_PREF_LIST_MODE), listMode);
        EXPECT_EQ(CtlBtnIsChecked(toggle), !listMode);
        EXPECT_EQ(FrameIsShown(view), !listMode);
        EXPECT_EQ(FrameIsShown(EditorChild(dialog, GM_DECK_EDITOR_CHILD_BAR)), listMode != 0);
        EXPECT_EQ(FrameIsShown(List(dialog)), listMode != 0);
        LayOutAndDraw(dialog);
    }
    PrefSetFlag(DECK_PREF_LIST_MODE, 0);
    const uint32_t page = CtlViewGetPageFrame(view);
    FrameNotify(FrameGetChild(page, GM_DECK_TEXT_CHILD_TEXT_FIRST + 3), 7, 1, nullptr);
    EXPECT_EQ(PrefGetFlag(DECK_PREF_LIST_MODE), 1u);
}

// The page describes each bar skill at the character's level; an empty slot says so.
TEST_F(DeckEditorTest, TheDescriptionPageDescribesTheBar) {
    const uint32_t skills[2] = {SKILL_A, SKILL_B}, copies[2] = {0, 0};
    CharCliSkillbarServerSet(VIEW_AGENT, 2, skills, copies, 1);
    PrefSetFlag(DECK_PREF_LIST_MODE, 0);
    const uint32_t dialog = Open(VIEW_AGENT);
    const uint32_t page = CtlViewGetPageFrame(EditorChild(dialog, GM_DECK_EDITOR_CHILD_VIEW));
    auto text = [page](uint32_t slot) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(FrameGetChild(page, GM_DECK_TEXT_CHILD_TEXT_FIRST + slot), &coded);
        return std::wstring(coded.Count() ? coded.Ptr() : L"");
    };
    auto expected = [](uint32_t skill) {
        TArray<wchar_t> name, line;
        TextAppendArgsTo(&line, 8, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
        TextAppendMarkupTo(&line, L"<c=#B0B0B0>");
        if (skill) {
            TextAppendArgsTo(&name, 8, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
            TextAppendMarkupTo(&name, L"<c=@Label>");
            TextAppendTo(&name, ConstSkillGet(skill)->name);
            TextAppendMarkupTo(&name, L"</c>");
            TextAppendArgsTo(&line, 58889, TEXT_PARAM_SEG1, name.Ptr(), TEXT_PARAM_SEG2,
                             GmSkGetDescriptionEx(skill, GmSkGetAttributeLevel(skill, VIEW_AGENT)), TEXT_PARAM_END);
        } else {
            TextAppendTo(&line, 58888);
        }
        TextAppendMarkupTo(&line, L"</c>");
        return std::wstring(line.Ptr());
    };
    EXPECT_EQ(text(0), expected(SKILL_A));
    EXPECT_EQ(text(1), expected(SKILL_B));
    EXPECT_EQ(text(7), expected(0));
    LayOutAndDraw(dialog);
    // Rows from the top, slot 0 first.
    Vec2 first = {}, second = {};
    FrameGetRects(FrameGetChild(page, GM_DECK_TEXT_CHILD_IMAGE_FIRST), &first, nullptr, nullptr, nullptr);
    FrameGetRects(FrameGetChild(page, GM_DECK_TEXT_CHILD_IMAGE_FIRST + 1), &second, nullptr, nullptr, nullptr);
    EXPECT_GT(first.y, second.y);
}

// In list mode the bar lies at the bottom, centred, the toggle just above it, the list from
// 2 units above the bar to the top.
TEST_F(DeckEditorTest, TheListModeLayoutPutsTheBarAtTheBottom) {
    CharCliSkillSetCopies(SKILL_A, 1);
    const uint32_t dialog = Open(VIEW_AGENT);
    LayOutAndDraw(dialog);
    Vec2 client = {}, bar = {}, barSize = {}, toggle = {}, toggleSize = {}, list = {}, listSize = {};
    FrameGetRects(Editor(dialog), nullptr, &client, nullptr, nullptr);
    FrameGetRects(EditorChild(dialog, GM_DECK_EDITOR_CHILD_BAR), &bar, &barSize, nullptr, nullptr);
    FrameGetRects(EditorChild(dialog, GM_DECK_EDITOR_CHILD_TOGGLE), &toggle, &toggleSize, nullptr, nullptr);
    FrameGetRects(List(dialog), &list, &listSize, nullptr, nullptr);
    EXPECT_FLOAT_EQ(bar.y, 0);
    EXPECT_NEAR(bar.x + barSize.x / 2, client.x / 2, 0.01f);
    EXPECT_FLOAT_EQ(toggleSize.x, 64);
    EXPECT_FLOAT_EQ(toggleSize.y, 12);
    EXPECT_FLOAT_EQ(toggle.y, barSize.y);
    EXPECT_NEAR(toggle.x + toggleSize.x / 2, client.x / 2, 0.01f);
    EXPECT_FLOAT_EQ(list.y, barSize.y + 2);
    EXPECT_FLOAT_EQ(list.y + listSize.y, client.y);
}
