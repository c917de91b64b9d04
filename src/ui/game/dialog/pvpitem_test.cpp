// The PvP equipment creation window in the in-game view: the categories and fitting upgrades, who
// gets the window, when creating is allowed, the item lists against the constant tables as Python
// reads them, the equipment entries the template codec refuses, agents without a known
// profession, and equipment descriptions from the wire that the open window must survive.
#include "ui/game/dialog/pvpitem.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemmsg.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/pvpitemint.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t PVP_INVENTORY = 7;
const uint32_t PROFESSION = 5;
const uint32_t PLAYER_FLAG_PVP = 0x800;
const uint32_t EQUIP_DESCRIPTION = 347;

// The item lists of the eight pages for a profession, as Python reads the constant tables: usable
// records of a list, of the profession or any, whose type belongs to the page and its slot.
const char* PYTHON_LISTS = R"(
import re, sys
root, profession = sys.argv[1], int(sys.argv[2])
data = open(root + '/src/engine/const/constdata_item.cpp').read()
start = data.index('const ConstItemPvp s_itemPvp[')
items = [list(map(int, row.split(','))) for row in re.findall(r'\{\{([^}]*)\}', data[start:data.index('};', start)])]
types = open(root + '/src/engine/const/constitem.cpp').read()
start = types.index('const ConstItemType s_itemType[')
slots = [row.split(',')[0].strip() for row in re.findall(r'\{([^{}]*)\}', types[start:types.index('};', start)])]
pages = [(0, [5, 15, 26, 32, 35]), (0, [2, 22, 27, 28, 36]), (1, [12, 24, 39]), (4, [16]), (2, [7]), (6, [13]),
         (3, [19]), (5, [4])]
for slot, kinds in pages:
    print(' '.join(str(i) for i, item in enumerate(items) if i and item[0] and item[6] and item[4] in (11, profession)
                   and item[2] in kinds and slots[item[2]] == str(slot)))
)";

std::vector<std::set<uint32_t>> ListsByPython(uint32_t profession) {
    const LinuxResult run = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(PYTHON_LISTS) + " " +
                                                      LinuxQuote(KV_SOURCE_ROOT) + " " + std::to_string(profession));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::vector<std::set<uint32_t>> lists;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::set<uint32_t> list;
        for (uint32_t index; words >> index;)
            list.insert(index);
        lists.push_back(list);
    }
    return lists;
}

class PvpItemTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        SetPvp(true);
        CharCliProfessionSet(VIEW_AGENT, PROFESSION, 0);
        GmItemTestReceive(ItemMsgGetTables(), {323, PVP_INVENTORY, 0});
    }
    void TearDown() override {
        if (Dialog(DLG_PVP_ITEM_CREATE))
            GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
        ItemCliReset();
        DlgViewTest::TearDown();
    }

    static void SetPvp(bool on) {
        CharCliClassInfo info = {};
        info.word[4] = on ? PLAYER_FLAG_PVP : 0;
        CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
    }
    uint32_t Open() {
        // The window itself, for any character: its key waits for an outpost and a character
        // that may create such equipment.
        m_dialog = GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, true, nullptr);
        return m_dialog;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_dialog, code); }
    uint32_t Page(uint32_t page) const { return CtlPageGetPageFrame(Child(PVP_ITEM_CHILD_PAGES), page); }
    uint32_t List(uint32_t page, uint32_t code) const { return FrameGetChild(Page(page), code); }
    // The codes of the entries a list shows.
    static std::set<uint32_t> Shown(uint32_t list) {
        const uint32_t entries = CtlViewGetPageFrame(FrameGetChild(list, 1));
        std::set<uint32_t> codes;
        uint32_t frame = 0, code = 0;
        CtlFrameListGetShownItemRelative(entries, CTL_FRAMELIST_FIRST, 0, &frame, &code);
        while (frame) {
            codes.insert(code);
            CtlFrameListGetShownItemRelative(entries, CTL_FRAMELIST_NEXT, code, &frame, &code);
        }
        return codes;
    }
    static int32_t Selected(uint32_t list) {
        int32_t code = -1;
        FrameSendMessage(list, PVP_ITEM_LIST_MSG_GET_SELECTED, nullptr, &code);
        return code;
    }
    // The server's answer for the player inventory: `count` entries of seven words each.
    static void Describe(uint32_t count, const std::vector<uint32_t>& entries) {
        std::vector<uint32_t> record = {EQUIP_DESCRIPTION, PVP_INVENTORY, count};
        record.insert(record.end(), entries.begin(), entries.end());
        GmItemTestReceive(ItemMsgGetTables(), record);
    }
    static void LoadUnlocks() { AccountCliUnlockCommit(); }
    bool CreateEnabled() const { return FrameIsEnabled(Child(PVP_ITEM_CHILD_CREATE)); }
    void CheckCreateWaits(bool unlocksFirst);

    uint32_t m_dialog = 0;
};

}  // namespace

// Each page takes the item types of its category and names its slot; an upgrade fits its own type
// and the extra targets of the item's group.
TEST(PvpItemRulesTest, CategoriesAndFittingUpgrades) {
    const struct {
        uint32_t page;
        std::vector<uint32_t> types;
        uint32_t slot;
    } pages[] = {
        {0, {5, 15, 26, 32, 35}, 0}, {1, {2, 22, 27, 28, 36}, 0}, {2, {12, 24, 39}, 1}, {3, {16}, 4},
        {4, {7}, 2},                 {5, {13}, 6},                {6, {19}, 3},         {7, {4}, 5},
    };
    for (const auto& c : pages) {
        for (uint32_t type = 0; type <= PVP_ITEM_ANY_TYPE; ++type) {
            const bool listed = std::find(c.types.begin(), c.types.end(), type) != c.types.end();
            EXPECT_EQ(PvpItemTypeInCategory(c.page, type), listed) << c.page << " " << type;
        }
        EXPECT_EQ(PvpItemCategorySlot(c.page), c.slot);
    }
    EXPECT_FALSE(PvpItemTypeInCategory(8, 5));
    const struct {
        uint32_t item;
        uint32_t target;
        bool fits;
    } fits[] = {
        {2, 2, true},   {2, 37, true},  {36, 40, true},  {5, 41, false}, {4, 0, true},   {19, 0, true},
        {19, 37, false}, {12, 39, true}, {24, 40, true},  {39, 37, false}, {22, 41, true}, {26, 38, false},
        {46, 17, true},  {9, 9, true},   {9, 0, false},   {9, 40, false},
    };
    for (const auto& c : fits)
        EXPECT_EQ(PvpItemUpgradeFits(c.item, c.target), c.fits) << c.item << " " << c.target;
}

// Only a player-versus-player character gets the window's content.
TEST_F(PvpItemTest, OnlyAPvpCharacterGetsTheWindow) {
    for (bool pvp : {false, true}) {
        SetPvp(pvp);
        ASSERT_NE(Open(), 0u);
        EXPECT_EQ(Child(PVP_ITEM_CHILD_PAGES) != 0, pvp);
        for (uint32_t page = 0; page < PVP_ITEM_PAGES && pvp; ++page)
            EXPECT_NE(Page(page), 0u) << page;
        GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
    }
}

// Creating waits for both the account's unlocks and the agent's equipment description, in either
// order of arrival.
void PvpItemTest::CheckCreateWaits(bool unlocksFirst) {
    ASSERT_FALSE(AccountCliUnlockIsReceived());
    Open();
    EXPECT_FALSE(CreateEnabled());
    if (unlocksFirst)
        LoadUnlocks();
    else
        Describe(0, {});
    EXPECT_FALSE(CreateEnabled());
    if (unlocksFirst)
        Describe(0, {});
    else
        LoadUnlocks();
    EXPECT_TRUE(CreateEnabled());
}

TEST_F(PvpItemTest, CreatingWaitsForUnlocksThenEquipment) {
    CheckCreateWaits(true);
}

TEST_F(PvpItemTest, CreatingWaitsForEquipmentThenUnlocks) {
    CheckCreateWaits(false);
}

// The controlled character's pages list the items of their categories for its profession, as the
// tables hold them; an agent whose profession no table knows gets empty pages.
TEST_F(PvpItemTest, TheListsFollowTheTablesAndAnUnknownProfessionShowsNothing) {
    const struct {
        uint32_t profession;
        bool known;
    } cases[] = {{PROFESSION, true}, {2, true}, {11, false}, {12, false}, {0xFFFFFFFF, false}};
    for (const auto& c : cases) {
        CharCliProfessionSet(VIEW_AGENT, c.profession, 0);
        Open();
        LoadUnlocks();
        CTestLogCapture log;
        Describe(0, {});
        const std::vector<std::set<uint32_t>> expected = c.known ? ListsByPython(c.profession)
                                                                 : std::vector<std::set<uint32_t>>(PVP_ITEM_PAGES);
        ASSERT_EQ(expected.size(), PVP_ITEM_PAGES);
        for (uint32_t page = 0; page < PVP_ITEM_PAGES; ++page) {
            std::set<uint32_t> shown = Shown(List(page, PVP_ITEM_PAGE_CHILD_ITEMS));
            shown.erase(0);
            EXPECT_EQ(shown, expected[page]) << c.profession << " page " << page;
        }
        EXPECT_EQ(log.Has(L"PvP items: agent 7 has profession " + std::to_wstring(c.profession) +
                          L", which no table knows"),
                  c.profession > 11)
            << c.profession;
        GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
    }
}

// The window, a page and a list each stack their parts from the top down: the roster over the
// pages over the create button; the page's heading over its item list; the list's heading over its
// entries.
TEST_F(PvpItemTest, TheWindowAPageAndAListStackTheirPartsFromTheTop) {
    Open();
    LoadUnlocks();
    Describe(0, {});
    FrameSetRect(m_dialog, Vec2{10, 10}, Vec2{600, 500});
    Layout();
    auto expectStackedDown = [](uint32_t parent, std::initializer_list<uint32_t> codes) {
        float above = 1e9f;
        for (uint32_t code : codes) {
            Vec2 pos, size;
            FrameGetRects(FrameGetChild(parent, code), &pos, &size, nullptr, nullptr);
            EXPECT_LE(pos.y + size.y, above) << parent << " " << code;
            above = pos.y;
        }
    };
    expectStackedDown(m_dialog, {PVP_ITEM_CHILD_ROSTER, PVP_ITEM_CHILD_PAGES, PVP_ITEM_CHILD_CREATE});
    expectStackedDown(Page(0), {PVP_ITEM_PAGE_CHILD_HEADING, PVP_ITEM_PAGE_CHILD_ITEMS});
    const uint32_t LIST_CHILD_HEADING = 0, LIST_CHILD_VIEW = 1;
    expectStackedDown(List(0, PVP_ITEM_PAGE_CHILD_ITEMS), {LIST_CHILD_HEADING, LIST_CHILD_VIEW});
    Vec2 pages;
    FrameGetRects(Child(PVP_ITEM_CHILD_PAGES), nullptr, &pages, nullptr, nullptr);
    EXPECT_GT(pages.y, 0.0f);
}

// An entry shows its item's image at its top left, its name right of it at the top and its
// description right under the name. (The test's string files give the texts no height: the places
// still show the order.)
TEST_F(PvpItemTest, AnEntryShowsItsImageWithItsNameAboveItsDescription) {
    const uint32_t ENTRY_CHILD_NAME = 0, ENTRY_CHILD_DESCRIPTION = 1, ENTRY_CHILD_IMAGE = 2;
    const float ITEM_IMAGE_SIDE = 52;
    Open();
    LoadUnlocks();
    Describe(0, {});
    FrameSetRect(m_dialog, Vec2{10, 10}, Vec2{600, 500});
    Layout();
    const uint32_t entries = CtlViewGetPageFrame(FrameGetChild(List(0, PVP_ITEM_PAGE_CHILD_ITEMS), 1));
    uint32_t entry = 0, code = 0;
    CtlFrameListGetShownItemRelative(entries, CTL_FRAMELIST_LAST, 0, &entry, &code);
    ASSERT_NE(entry, 0u);
    Vec2 namePos, nameSize, descriptionPos, descriptionSize, entrySize;
    FrameGetRects(FrameGetChild(entry, ENTRY_CHILD_NAME), &namePos, &nameSize, &entrySize, nullptr);
    FrameGetRects(FrameGetChild(entry, ENTRY_CHILD_DESCRIPTION), &descriptionPos, &descriptionSize, nullptr, nullptr);
    ASSERT_GT(entrySize.y, 0.0f);
    EXPECT_EQ(namePos.y + nameSize.y, entrySize.y) << "the name at the top";
    EXPECT_EQ(descriptionPos.y + descriptionSize.y, namePos.y) << "the description under it";
    EXPECT_EQ(namePos.x, ITEM_IMAGE_SIDE);
    const uint32_t image = FrameGetChild(entry, ENTRY_CHILD_IMAGE);
    ASSERT_TRUE(FrameIsShown(image));
    uint32_t shown = 0;
    FrameSendMessage(image, GM_ITEM_IMAGE_MSG_GET_ITEM, nullptr, &shown);
    EXPECT_EQ(shown, code) << "the PvP item of the entry";
    Vec2 imagePos, imageSize;
    FrameGetRects(image, &imagePos, &imageSize, nullptr, nullptr);
    EXPECT_EQ(imagePos.x, 0.0f);
    EXPECT_EQ(imageSize.x, ITEM_IMAGE_SIDE);
    EXPECT_EQ(imagePos.y + imageSize.y, entrySize.y);
}

// Entries of the equipment description the template codec refuses are dropped before any table
// is read; the entry kept preselects its item on its page.
TEST_F(PvpItemTest, EntriesTheCodecRefusesAreDropped) {
    // Seven words: slot, PvP item, upgrade count, three upgrades, dye.
    // Item 53 is a slot-2 item of the profession: page 4 lists it.
    const std::vector<uint32_t> kept = {2, 53, 0, 0, 0, 0, 0};
    const std::vector<uint32_t> refused[] = {
        {0, 500, 0, 0, 0, 0, 0}, {0, 5, 0, 0, 0, 0, 1},   {0, 5, 0, 0, 0, 0, 14},
        {0, 5, 1, 390, 0, 0, 0}, {8, 45, 0, 0, 0, 0, 0}, {0, 340, 0, 0, 0, 0, 2},
    };
    for (const auto& bad : refused) {
        Open();
        LoadUnlocks();
        CTestLogCapture log;
        std::vector<uint32_t> entries = bad;
        entries.insert(entries.end(), kept.begin(), kept.end());
        Describe(2, entries);
        AccountTemplateDataEquip described = {};
        ASSERT_TRUE(PvpItemEquipDescription(VIEW_AGENT, &described));
        ASSERT_EQ(described.count, 1u) << bad[1];
        EXPECT_EQ(described.items[0].pvpItemIndex, 53u);
        EXPECT_TRUE(log.Has(L"PvP items: an equipment entry of slot " + std::to_wstring(bad[0]) + L" naming item " +
                            std::to_wstring(bad[1]) + L" is dropped"));
        EXPECT_EQ(Selected(List(4, PVP_ITEM_PAGE_CHILD_ITEMS)), 53) << bad[1];
        GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
    }
}

// Equipment descriptions from the wire and any profession reach the open window's pages, which are
// shown in turn, laid out and drawn; the create button is pressed where it may be.
TEST_F(PvpItemTest, EquipmentDescriptionsFromTheWireAreShown) {
    const std::string sample = TestFuzzWords({2, 0, 5, 0, 0, 0, 0, 0, 2, 53, 1, 3, 0, 0, 9, 5, 2});
    Open();
    LoadUnlocks();
    TestFuzz({sample}, 0x9F17, 60, [&](const uint8_t* bytes, size_t size) {
        std::vector<uint32_t> words(std::max<size_t>(24, size / 4 + 1), 0);
        std::memcpy(words.data(), bytes, size);
        CharCliProfessionSet(VIEW_AGENT, words[15] % 14, 0);
        // The item client keeps at most three upgrades an entry; the rest of an entry is the wire's.
        std::vector<uint32_t> entries(words.begin() + 1, words.begin() + 15);
        entries[2] %= 4;
        entries[9] %= 4;
        Describe(words[0] % 3, entries);
        if (!Dialog(DLG_PVP_ITEM_CREATE)) {
            Open();
            Describe(words[0] % 3, entries);
        }
        CtlPageShowPage(Child(PVP_ITEM_CHILD_PAGES), words[16] % PVP_ITEM_PAGES);
        if (FrameIsEnabled(Child(PVP_ITEM_CHILD_CREATE)) && (words[16] & 0x100))
            CtlBtnPress(Child(PVP_ITEM_CHILD_CREATE));
        FrameSetRect(m_dialog, Vec2{10, 10}, Vec2{float(300 + words[15] % 500), float(200 + words[16] % 400)});
        Layout();
        IFrameContentPass(0);
        if (words[0] & 0x10)
            GmDialogShow(m_view, DLG_PVP_ITEM_CREATE, false, nullptr);
    });
}

// Once every entry of a list has its texts, the list scrolls its choice into view a quarter second
// later.
TEST_F(PvpItemTest, TheChoiceIsScrolledIntoViewOnceTheTextsAreThere) {
    const uint32_t LIST_CHILD_VIEW = 1;
    Open();
    LoadUnlocks();
    Describe(0, {});
    FrameSetRect(m_dialog, Vec2{10, 10}, Vec2{600, 300});
    Layout();
    const uint32_t list = List(0, PVP_ITEM_PAGE_CHILD_ITEMS);
    const uint32_t view = FrameGetChild(list, LIST_CHILD_VIEW);
    const uint32_t entries = CtlViewGetPageFrame(view);
    uint32_t last = 0, lastCode = 0;
    CtlFrameListGetShownItemRelative(entries, CTL_FRAMELIST_LAST, 0, &last, &lastCode);
    ASSERT_NE(last, 0u);
    FrameSendMessage(list, PVP_ITEM_LIST_MSG_SELECT, &lastCode, nullptr);
    Layout();
    const CtlViewScrollData before = CtlViewGetVertScrollData(view);
    ASSERT_GT(before.max - before.min, before.pageSize) << "the list must overflow its view";

    // The texts decode on the text thread; the frames' clock stands still meanwhile.
    for (int i = 0; i < 200; ++i) {
        TextUpdate(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    IFrameTimersTick(0.2f);
    Layout();
    EXPECT_EQ(CtlViewGetVertScrollData(view).position, before.position) << "scrolled before its quarter second";
    for (int i = 0; i < 4000 && CtlViewGetVertScrollData(view).position == before.position; ++i) {
        TextUpdate(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        IFrameTimersTick(0.05f);
        Layout();
    }
    EXPECT_NE(CtlViewGetVertScrollData(view).position, before.position)
        << "the last entry was never scrolled into view";
}
