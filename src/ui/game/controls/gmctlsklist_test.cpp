/*
 * Drives the skill list, its groups, entries and menu buttons through frame messages and checks
 * what they answer, which child frames they build and where those stand. The fixture makes an
 * owner frame whose procedure records the list's notifications in a shared pointer's target and
 * answers the question whether dragging is allowed. Some tests build a whole list under that
 * owner; others create a single group, entry or menu there. Positions are read only after a layout
 * pass, since setting a rectangle or adding an entry is followed by one before each such check.
 * Skills come from the constant table by property, so few ids are fixed.
 */
#include "ui/game/controls/gmctlsklist.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "client/pref/prefint.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist_test.h"
#include "ui/game/controls/gmctlsklistint.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/uictldropmenu.h"

namespace {

// The first skills of the table that `fits`.
std::vector<uint32_t> SkListTestSkills(const std::function<bool(const ConstSkill&)>& fits, size_t count) {
    // The scan starts at 1 because an entry's skill id is non-zero, and the ids come back in
    // ascending order.
    std::vector<uint32_t> skills;
    for (uint32_t id = 1; id < CONST_SKILLS && skills.size() < count; ++id) {
        if (fits(*ConstSkillGet(id)))
            skills.push_back(id);
    }
    EXPECT_EQ(skills.size(), count) << "too few skills of the kind in the table";
    return skills;
}

bool SkListTestIsElite(const ConstSkill& skill) {
    return (skill.flags & SKILL_FLAG_ELITE) != 0;
}

Vec2 SkListTestPosition(uint32_t frame) {
    Vec2 position = {0, 0};
    FrameGetRects(frame, &position, nullptr, nullptr, nullptr);
    return position;
}

// Carries a plain number in the data pointer itself, for messages whose data is a value. Messages
// that take an entry or give a result call FrameSendMessage directly with real pointers.
void SkListTestSend(uint32_t frame, uint32_t msgId, uintptr_t value) {
    FrameSendMessage(frame, msgId, reinterpret_cast<void*>(value), nullptr);
}

// What the list told its owner.
struct SkListTestOwner {
    // In order of arrival, so back() is the latest selection. Tests clear it before an action to
    // see only what that action reported.
    std::vector<GmCtlSkListEntry> selections;
    // The answer given when the list asks whether dragging is allowed; 0 refuses.
    uint32_t mayDrag = 0;
};
// The owner frame is created without any data, so its procedure reaches the record through this
// pointer. It is null outside a running test, and notifications are then not recorded.
SkListTestOwner* s_skListTestOwner;

// Takes a copy of the entry a selection note points to, and answers the drag question by writing
// through the note's second value. Every message, recorded or not, still goes on to the default
// procedure, whose result is returned.
uint32_t SkListTestOwnerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && s_skListTestOwner) {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == GM_CTL_SK_LIST_NOTIFY_SELECTION)
            s_skListTestOwner->selections.push_back(*reinterpret_cast<const GmCtlSkListEntry*>(note.value));
        if (note.notifyId == GM_CTL_SK_LIST_NOTIFY_MAY_DRAG)
            *reinterpret_cast<uint32_t*>(note.value2) = s_skListTestOwner->mayDrag;
    }
    return FrameDefProc(hdr, data, result);
}

// Gives each test fresh preferences, an owner frame and an empty record. Lists hang below the
// owner frame and no test destroys its list itself; groups, entries and menus created directly are
// destroyed by the test that made them.
class GmCtlSkListTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_skListTestOwner = &m_owner;
        // Preferences outlive a fixture: the sort menu test leaves method 3 behind. Without these
        // resets the grouping and view a test starts from would depend on which test ran before.
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, 0);
        PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, SKILL_LIST_VIEW_LARGE);
        m_owner_frame = FrameCreate(0, 0, 0, SkListTestOwnerProc, nullptr, nullptr);
        FrameSetRect(m_owner_frame, Vec2{0, 0}, Vec2{400, 500});
    }
    void TearDown() override {
        // The frames go first, while the record can still take a notification sent during
        // destruction; only then is the pointer cleared.
        FrameDestroy(m_owner_frame);
        s_skListTestOwner = nullptr;
    }
    // The list fills the owner's 400 by 500 rectangle and gets the test agent before any entry is
    // added.
    uint32_t MakeList(uint32_t style) {
        uint32_t list = FrameCreate(m_owner_frame, style | FRAME_STYLE_FILL_PARENT, 0, GmCtlSkListProc, nullptr, nullptr);
        SkListTestSend(list, GM_CTL_SK_LIST_MSG_SET_AGENT, SK_LIST_TEST_AGENT);
        return list;
    }
    static void Add(uint32_t list, uint32_t skillId, uint32_t flags = 0) {
        GmCtlSkListEntry entry = {skillId, flags};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_ADD, &entry, nullptr);
    }
    static uint32_t Groups(uint32_t list) {
        // The child is a scrolling view; the frame list holding the groups is the view's page, so
        // item calls must go to the page.
        return CtlViewGetPageFrame(FrameGetChild(list, GM_CTL_SK_LIST_CHILD_GROUPS));
    }
    // The groups' values in list order.
    static std::vector<uint32_t> GroupValues(uint32_t list) {
        std::vector<uint32_t> values;
        uint32_t item = 0, code = 0;
        // Walks the list by code: each step asks for the item after the code just found, and a
        // zero item ends the walk, so an empty list gives an empty vector.
        CtlFrameListGetItemRelative(Groups(list), CTL_FRAMELIST_FIRST, 0, &item, &code);
        while (item) {
            values.push_back(code);
            CtlFrameListGetItemRelative(Groups(list), CTL_FRAMELIST_NEXT, code, &item, &code);
        }
        return values;
    }
    static uint32_t Entries(uint32_t group) { return FrameGetChild(group, GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES); }

    // Tests never call these three helpers. As members they are built before SetUp creates the
    // first frame and destroyed after TearDown has removed the last.
    SkListTestChoices m_choices;
    SkListTestCharacters m_characters;
    GmCtlTextureCacheCountingLoader m_loader;
    SkListTestOwner m_owner;
    uint32_t m_owner_frame = 0;
};

// --- Groups ---

TEST_F(GmCtlSkListTest, TheFirstEntryMakesItsGroupAndSelectsItACopyJoinsIt) {
    uint32_t list = MakeList(0);
    uint32_t skill = SkListTestSkills(SkListTestIsElite, 1)[0];
    Add(list, skill);
    ASSERT_EQ(GroupValues(list).size(), 1u);
    ASSERT_FALSE(m_owner.selections.empty());
    EXPECT_EQ(m_owner.selections.back().skillId, skill);
    Add(list, skill);
    // Three equal adds make three separate entries, not one entry with a counter.
    Add(list, skill);
    uint32_t group = CtlFrameListGetItemFrameId(Groups(list), GroupValues(list)[0]);
    // An entry's code is the skill id plus its copy number shifted above it: the first copy has
    // the bare id, the third has the id plus 2 * copy.
    const uint32_t copy = 1u << GM_CTL_SK_LIST_COPY_SHIFT;
    for (uint32_t code : {skill, skill + copy, skill + 2 * copy})
        EXPECT_TRUE(CtlFrameListGetItemFrameId(Entries(group), code)) << code;
    GmCtlSkListEntry entry = {skill, 0};
    uint32_t copies = 0;
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, &entry, &copies);
    EXPECT_EQ(copies, 3u);
    // Removing names only the skill, and the highest copy goes first, so the codes left stay
    // consecutive from copy 0.
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_REMOVE, &entry, nullptr);
    EXPECT_FALSE(CtlFrameListGetItemFrameId(Entries(group), skill + 2 * copy));
    EXPECT_TRUE(CtlFrameListGetItemFrameId(Entries(group), skill + copy));
    // Three adds less three removes leave nothing, which the list must then report as empty.
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_REMOVE, &entry, nullptr);
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_REMOVE, &entry, nullptr);
    uint32_t isEmpty = 0;
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_IS_EMPTY, nullptr, &isEmpty);
    EXPECT_EQ(isEmpty, 1u);
}

// In the large icon view entries 84 wide fill a group 300 wide in rows of three, centred.
TEST_F(GmCtlSkListTest, LargeIconsStandInAGridOfWholeColumnsCentred) {
    // Columns are the whole entries that fit and the margin is half the remainder: 300 holds 3 *
    // 84 = 252, leaving 48, so 24 each side; 400 holds 9 * 44 = 396, leaving 4, so 2. A width of
    // 50 is below one entry, yet still gives one column, with margin 0 instead of a negative one.
    const struct {
        float width, itemWidth;
        uint32_t columns;
        float margin;
    } grids[] = {{300, 84, 3, 24}, {84, 84, 1, 0}, {50, 84, 1, 0}, {400, 44, 9, 2}};
    for (const auto& grid : grids) {
        GmCtlSkListGrid got = GmCtlSkListGridOf(grid.width, grid.itemWidth);
        EXPECT_EQ(got.columns, grid.columns) << grid.width << " " << grid.itemWidth;
        EXPECT_FLOAT_EQ(got.margin, grid.margin) << grid.width << " " << grid.itemWidth;
    }
    // The empty name leaves out the header, so the whole width belongs to the entries.
    GmCtlSkListGroupCreate create = {0, L"", GmCtlSkListEntryOrder};
    uint32_t group = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListGroupProc, &create, nullptr);
    FrameSetRect(group, Vec2{0, 0}, Vec2{300, 400});
    SkListTestSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW, SKILL_LIST_VIEW_LARGE);
    SkListTestSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN, 1);
    for (uint32_t skill : {10u, 11u, 12u, 13u}) {
        GmCtlSkListEntry entry = {skill, 0};
        FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_ADD, &entry, nullptr);
    }
    // The entries get their places in this pass, so it must come before their positions are read.
    IFrameLayoutPass();
    std::vector<float> xs;
    uint32_t item = 0, code = 0;
    CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_FIRST, 0, &item, &code);
    for (; item; CtlFrameListGetItemRelative(Entries(group), CTL_FRAMELIST_NEXT, code, &item, &code))
        xs.push_back(SkListTestPosition(item).x);
    // Starting at the margin 24, each column adds 84: 108, then 192. The fourth entry wraps to the
    // first column of the next row.
    EXPECT_EQ(xs, (std::vector<float>{24, 108, 192, 24}));
    FrameDestroy(group);
}

// Without a name a group has no header and its entries take its whole width; closed, a group with
// a header measures as the header alone.
TEST_F(GmCtlSkListTest, AGroupWithoutNameHasNoHeaderAndAClosedOneMeasuresItsHeader) {
    // The cast gives both elements the type const wchar_t*; a bare nullptr has a type of its own
    // and the braced list could not be deduced.
    for (const wchar_t* name : {L"", static_cast<const wchar_t*>(nullptr)}) {
        GmCtlSkListGroupCreate create = {0, name, GmCtlSkListEntryOrder};
        uint32_t group = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListGroupProc, &create, nullptr);
        EXPECT_FALSE(FrameGetChild(group, GM_CTL_SK_LIST_GROUP_CHILD_HEADER));
        FrameDestroy(group);
    }
    GmCtlSkListGroupCreate create = {0, TextEncode(886), GmCtlSkListEntryOrder};
    uint32_t group = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListGroupProc, &create, nullptr);
    SkListTestSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_VIEW, SKILL_LIST_VIEW_DETAIL);
    // The entry is added while the group has not been opened, so it must not count in the closed
    // height.
    GmCtlSkListEntry entry = {20, 0};
    FrameSendMessage(group, GM_CTL_SK_LIST_GROUP_MSG_ADD, &entry, nullptr);
    Vec2 header = {0, 0}, closed = {0, 0}, open = {0, 0};
    // All three measurements get the same room, 300 by 1000, so their heights can be compared.
    FrameMeasure(&header, FrameGetChild(group, GM_CTL_SK_LIST_GROUP_CHILD_HEADER), Vec2{300, 1000});
    FrameMeasure(&closed, group, Vec2{300, 1000});
    SkListTestSend(group, GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN, 1);
    FrameMeasure(&open, group, Vec2{300, 1000});
    EXPECT_FLOAT_EQ(closed.y, header.y);
    EXPECT_GT(open.y, closed.y);
    FrameDestroy(group);
}

// --- Entries ---

TEST_F(GmCtlSkListTest, DetailedRowsShowTheNoteOrTheStatisticColumns) {
    // Needs a non-zero recharge, since a skill without one gets no recharge child and the
    // statistics check would fail for the wrong reason.
    uint32_t skill = SkListTestSkills([](const ConstSkill& s) { return s.recharge && s.activation != 0; }, 1)[0];
    // A note flag alone is not enough: 0x2 still shows the statistics, while 0x3 and 0x5, which
    // add the desaturated flag 0x1, show the note in their place. The name is there in every row.
    const struct {
        uint32_t flags;
        bool note, stats;
    } rows[] = {{0x3, true, false}, {0x2, false, true}, {0x0, false, true}, {0x5, true, false}};
    for (const auto& row : rows) {
        GmCtlSkListEntry entry = {skill, row.flags};
        uint32_t frame = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListEntryProc, &entry, nullptr);
        SkListTestSend(frame, GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW, SKILL_LIST_VIEW_DETAIL);
        EXPECT_EQ(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_NOTE) != 0, row.note) << row.flags;
        EXPECT_EQ(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_RECHARGE) != 0, row.stats) << row.flags;
        EXPECT_TRUE(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_NAME)) << row.flags;
        // Changing the view of an existing entry must remove the children of the detailed row, not
        // only hide them.
        SkListTestSend(frame, GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW, SKILL_LIST_VIEW_LARGE);
        EXPECT_FALSE(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_NAME)) << row.flags;
        EXPECT_TRUE(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_IMAGE)) << row.flags;
        FrameDestroy(frame);
    }
}

// A skill without activation leaves its column empty at its width: the name starts where it
// starts in a row with every column.
TEST_F(GmCtlSkListTest, AnEmptyColumnKeepsItsWidth) {
    // Both cost energy and take time to activate; one recharges, the other never.
    auto costs = [](const ConstSkill& s) { return s.activation != 0 && ConstSkillGetEnergy(s.energy) != 0; };
    // A recharge of 0x7FFFFFFF is kept out as well as zero, so the first skill surely fills the
    // column.
    auto full = SkListTestSkills([&](const ConstSkill& s) { return costs(s) && s.recharge && s.recharge != 0x7FFFFFFF; }, 1);
    auto instant = SkListTestSkills([&](const ConstSkill& s) { return costs(s) && !s.recharge; }, 1);
    float nameRight[2] = {0, 0};
    uint32_t skills[2] = {full[0], instant[0]};
    for (int i = 0; i < 2; ++i) {
        GmCtlSkListEntry entry = {skills[i], 0};
        uint32_t frame = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListEntryProc, &entry, nullptr);
        FrameSetRect(frame, Vec2{0, 0}, Vec2{400, 26});
        SkListTestSend(frame, GM_CTL_SK_LIST_ENTRY_MSG_SET_VIEW, SKILL_LIST_VIEW_DETAIL);
        IFrameLayoutPass();
        // The recharge column is the one that differs: the first skill has the child, the second
        // lacks it.
        EXPECT_EQ(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_RECHARGE) != 0, i == 0);
        Vec2 position = {0, 0}, size = {0, 0};
        FrameGetRects(FrameGetChild(frame, GM_CTL_SK_LIST_ENTRY_CHILD_NAME), &position, &size, nullptr, nullptr);
        // The right edge of the name is compared. If the missing column gave up its width, the
        // name in the second row would end elsewhere.
        nameRight[i] = position.x + size.x;
        FrameDestroy(frame);
    }
    EXPECT_FLOAT_EQ(nameRight[0], nameRight[1]);
}

// A press the owner does not let drag still selects the entry; one it lets drag starts the drag.
TEST_F(GmCtlSkListTest, APressSelectsAndDragsOnlyWhenTheOwnerAllows) {
    uint32_t list = MakeList(0);
    auto skills = SkListTestSkills([](const ConstSkill& s) { return s.attribute < CONST_ATTRIBUTES; }, 2);
    Add(list, skills[0]);
    Add(list, skills[1]);
    SkListTestSend(list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, 2);
    for (uint32_t group : {0u, 1u}) {
        // The two skills may fall into one group, in which case there is no second group to open.
        if (group < GroupValues(list).size())
            SkListTestSend(CtlFrameListGetItemFrameId(Groups(list), GroupValues(list)[group]),
                           GM_CTL_SK_LIST_GROUP_MSG_SET_OPEN, 1);
    }
    // An entry not selected yet: a press on the selected one changes nothing.
    uint32_t item = 0, code = 0;
    // Looks at the last entry of each group and stops at the first that is not its group's
    // selection, leaving that entry in item and code.
    for (uint32_t value : GroupValues(list)) {
        uint32_t entries = Entries(CtlFrameListGetItemFrameId(Groups(list), value));
        CtlFrameListSelection selected = CtlFrameListGetSelection(entries);
        CtlFrameListGetItemRelative(entries, CTL_FRAMELIST_LAST, 0, &item, &code);
        if (!selected.hasSelection || selected.code != code)
            break;
    }
    ASSERT_TRUE(item);
    // The refused press comes first because it is the one that changes the selection. By the
    // second pass the entry is already selected, so a selection notification is demanded only in
    // the first.
    for (uint32_t mayDrag : {0u, 1u}) {
        m_owner.mayDrag = mayDrag;
        m_owner.selections.clear();
        FrameMsgMouse press = {};
        IFrameSend(IFrameGet(item), FRAME_MSG_MOUSE_DOWN, &press, nullptr);
        if (mayDrag == 0) {
            ASSERT_FALSE(m_owner.selections.empty());
            // The low 16 bits of the entry's code are the skill id; the copy number above them is
            // masked off.
            EXPECT_EQ(m_owner.selections.back().skillId, code & 0xFFFF);
        }
        GmCtlSkListEntry selection = {0, 0};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        EXPECT_EQ(selection.skillId, code & 0xFFFF);
        // Ending the drag tells whether the press had started one, which must match the owner's
        // answer.
        EXPECT_EQ(FrameDragEnd(), mayDrag == 1) << mayDrag;
        FrameDragDropCancel();
    }
}

// --- Sorting and menus ---

// The sort menu lists its choices in its own order; choosing elite regroups every list (elite
// skills first), stores the method for the account as 7 and keeps the selected skill selected.
TEST_F(GmCtlSkListTest, ChoosingEliteInTheSortMenuRegroupsAndStoresSeven) {
    uint32_t list = MakeList(0);
    // The elite skills are found first but added after the plain ones, so the group order checked
    // below cannot come from the order of adding.
    auto elite = SkListTestSkills(SkListTestIsElite, 2);
    auto plain = SkListTestSkills([](const ConstSkill& s) { return !SkListTestIsElite(s); }, 3);
    for (uint32_t skill : plain)
        Add(list, skill);
    for (uint32_t skill : elite)
        Add(list, skill);
    // The first entry added is selected by itself, so a different one is chosen here; otherwise a
    // selection reset by the regrouping could pass for one that was kept.
    SkListTestSend(list, GM_CTL_SK_LIST_MSG_SELECT, plain[2]);
    // The menu button holds its drop menu as child 0. The drop menu's list is looked up only after
    // the opening has been notified.
    uint32_t drop = FrameGetChild(FrameGetChild(list, GM_CTL_SK_LIST_CHILD_SORT_MENU), 0);
    uint32_t button = 0;
    FrameSendMessage(drop, UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
    FrameNotify(button, 7, 0, nullptr);  // the button opened
    uint32_t menu = FrameGetChild(drop, UI_CTL_DROP_MENU_CHILD_LIST);
    ASSERT_TRUE(menu);
    std::vector<uintptr_t> order;
    uint32_t item = 0, code = 0, eliteItem = 0;
    CtlFrameListGetItemRelative(menu, CTL_FRAMELIST_FIRST, 0, &item, &code);
    for (; item; CtlFrameListGetItemRelative(menu, CTL_FRAMELIST_NEXT, code, &item, &code)) {
        // Each item carries its sort method as user data, which is what identifies a choice, not
        // its place: method 3 stands seventh.
        order.push_back(FrameGetUserData(item));
        if (FrameGetUserData(item) == 3)
            eliteItem = item;
    }
    EXPECT_EQ(order, (std::vector<uintptr_t>{0, 4, 6, 2, 7, 5, 3, 1}));
    ASSERT_TRUE(eliteItem);
    FrameNotify(eliteItem, 6, 0, nullptr);  // chosen
    // The method in use and the stored number are numbered differently: reading the preference
    // gives 3 while 7 is what is stored.
    EXPECT_EQ(PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 3u);
    EXPECT_EQ(IPrefStoredValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), 7u);
    // Group 0 holds the elite skills and group 1 the others, the same values
    // SortMethodsGroupByTheirTables expects of method 3.
    EXPECT_EQ(GroupValues(list), (std::vector<uint32_t>{0, 1}));
    GmCtlSkListEntry selection = {0, 0};
    FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
    EXPECT_EQ(selection.skillId, plain[2]);
}

// Disabled, the sort and view menus draw their icons as enabled ones, the filters their grey ones.
TEST_F(GmCtlSkListTest, DisabledMenusDrawEveryIcon) {
    uint32_t menu = FrameCreate(m_owner_frame, 0, 1, GmCtlSkListMenuProc, nullptr, nullptr);
    FrameSetRect(menu, Vec2{0, 0}, Vec2{24, 24});
    const struct {
        uint32_t msgId, value;
    } modes[] = {{GM_CTL_SK_LIST_MENU_MSG_SORT, 3}, {GM_CTL_SK_LIST_MENU_MSG_VIEW, 0}, {GM_CTL_SK_LIST_MENU_MSG_RARITY, 2},
                 {GM_CTL_SK_LIST_MENU_MSG_ON_OFF, 1}, {GM_CTL_SK_LIST_MENU_MSG_FILTER, 0}};
    // Disabled before the first mode is set, so each mode in the table is drawn in the disabled
    // state. One frame serves all five, as each message switches its mode.
    FrameEnable(menu, false);
    for (const auto& mode : modes) {
        SkListTestSend(menu, mode.msgId, mode.value);
        IFrameLayoutPass();
        // This is the step that draws the icon, after layout has given it a place.
        IFrameContentPass(0);
    }
    // Drawn once more when enabled, in the last mode set, the two-way filter.
    FrameEnable(menu, true);
    IFrameContentPass(0);
    FrameDestroy(menu);
}

// Asks the grouping function directly, without a list, and compares with values worked out here
// from the skill table.
TEST_F(GmCtlSkListTest, SortMethodsGroupByTheirTables) {
    uint32_t elite = SkListTestSkills(SkListTestIsElite, 1)[0];
    uint32_t plain = SkListTestSkills([](const ConstSkill& s) { return !SkListTestIsElite(s); }, 1)[0];
    EXPECT_EQ(GmCtlSkListGroupOf(3, elite, 0).value, 0u);
    EXPECT_EQ(GmCtlSkListGroupOf(3, plain, 0).value, 1u);
    for (uint32_t skill = 1; skill < 200; ++skill) {
        const ConstSkill& s = *ConstSkillGet(skill);
        // The cost key has the kind of cost in its high half and the amount in its low half, so
        // adrenaline groups have lower values than energy groups. Energy wins when a skill has
        // both: 5 energy gives 0x20005. Adrenaline is counted in units of 25, rounded up: 100
        // gives 4, 110 gives 5. A skill with neither has value 0.
        GmCtlSkListGrouping cost = GmCtlSkListGroupOf(2, skill, 0);
        if (uint32_t energy = ConstSkillGetEnergy(s.energy))
            EXPECT_EQ(cost.value, 0x20000 + energy) << skill;
        else if (s.adrenaline)
            EXPECT_EQ(cost.value, 0x10000 + (s.adrenaline + 24) / 25) << skill;
        else
            EXPECT_EQ(cost.value, 0u) << skill;
        // Only the sort code is checked: 4 for a skill with a profession, 0 for one without.
        GmCtlSkListGrouping profession = GmCtlSkListGroupOf(4, skill, 0);
        EXPECT_EQ(profession.sortCode, s.profession ? 4u : 0u) << skill;
        // The activation becomes whole thousandths, 0.75 giving 750. Adding a half before the cast
        // rounds to nearest, so a product just under a whole number does not lose one.
        EXPECT_EQ(GmCtlSkListGroupOf(7, skill, 0).value, uint32_t(s.activation * 1000 + 0.5f)) << skill;
    }
}

}  // namespace
