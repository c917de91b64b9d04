// The unlock card in its queue on a clock the test steps: what it shows for each kind of unlock,
// its time on screen, one card at a time, the double click that ends it, and the server data it
// refuses.
#include "ui/game/gmunlockblurb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "client/comm/commcli.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmisc.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "testkit/logcapture.h"
#include "ui/game/gmhudtext_test.h"

namespace {

const uint32_t CHANNEL_UNLOCKS = 10;
const uint32_t SKILL = 1;
const uint32_t UNLOCKED_HERO = 1;

std::vector<std::wstring> s_chat;

// A map whose name and description differ, so that the card shows which it took.
uint32_t NamedMap() {
    for (uint32_t map = 0; map < MISSIONS; ++map) {
        const ConstMissionClientData* record = ConstMissionGetClientData(map);
        if (record->name && record->name != record->description)
            return map;
    }
    return MISSIONS;
}

uint32_t ChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const auto* print = static_cast<const CommChatPrint*>(data);
    if (hdr->msgId == UI_MSG_CHAT_PRINT && print->commType == CHANNEL_UNLOCKS)
        s_chat.emplace_back(print->text);
    return FrameDefProc(hdr, data, result);
}

class GmUnlockBlurbTest : public GmHudTextTest {
protected:
    void SetUp() override {
        GmHudTextTest::SetUp();
        // Skill descriptions read the concise-text preference.
        PrefTestInitializeOnce();
        s_chat.clear();
        m_chat = FrameCreate(0, FRAME_STYLE_HIDDEN, 9, ChatProc, nullptr, nullptr);
        FrameSubscribe(m_chat, UI_MSG_CHAT_PRINT);
    }
    void TearDown() override {
        FrameDestroy(m_chat);
        GmHudTextTest::TearDown();
    }
    uint32_t Add(uint32_t type, const void* data) {
        GmUnlockBlurbRecord record = {type, data};
        return GmHudTextTest::Add(GmUnlockBlurbProc, &record);
    }
    // An item unlock; the description is plain text, or none.
    uint32_t AddItem(const wchar_t* description) {
        m_name = Literal(L"Sword of Ages");
        m_description = description ? Literal(description) : L"";
        m_item = {4, m_name.c_str(), description ? m_description.c_str() : nullptr, 0};
        return Add(GM_UNLOCK_ITEM, &m_item);
    }
    static std::wstring CodedText(uint32_t card, uint32_t code) {
        TArray<wchar_t> coded;
        if (uint32_t child = FrameGetChild(card, code))
            CtlTextGetCodedText(child, &coded);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    static bool Picture(uint32_t card, uint32_t code) { return FrameGetChild(card, code) != 0; }

    uint32_t m_chat = 0;
    std::wstring m_name, m_description;
    GmUnlockItemMsg m_item = {};
};

// Each kind of unlock has its title, the name from its record or payload (the name's user word
// naming the kind), its picture, and its own chat line with the name.
TEST_F(GmUnlockBlurbTest, EachUnlockShowsItsTitleNameAndPicture) {
    const GmUnlockHeroMsg hero = {UNLOCKED_HERO, 0, 0, 0};
    const std::wstring itemName = Literal(L"Sword of Ages");
    const std::wstring itemDescription = Literal(L"Sharp.");
    const GmUnlockItemMsg item = {4, itemName.c_str(), itemDescription.c_str(), 123456};
    const uint32_t named = NamedMap();
    ASSERT_LT(named, MISSIONS);
    ASSERT_NE(ConstHeroGetClientData(UNLOCKED_HERO)->text[0], ConstHeroGetClientData(UNLOCKED_HERO)->text[1]);
    const GmUnlockMapMsg map = {named, 1};
    const GmUnlockSkillMsg skill = {SKILL, 0};
    const struct {
        uint32_t type;
        const void* data;
        uint32_t title, chat;
        std::wstring name;
        uint32_t picture;
    } cases[] = {
        {GM_UNLOCK_HERO, &hero, 55785, 55786, TextEncode(ConstHeroGetClientData(UNLOCKED_HERO)->text[0]),
         GM_UNLOCK_BLURB_CHILD_HERO_DOLL},
        {GM_UNLOCK_ITEM, &item, 1154, 1157, itemName, GM_UNLOCK_BLURB_CHILD_ITEM_ICON},
        {GM_UNLOCK_MAP, &map, 1155, 1158, TextEncode(ConstMissionGetClientData(named)->name),
         GM_UNLOCK_BLURB_CHILD_MAP_IMAGE},
        {GM_UNLOCK_SKILL, &skill, 1156, 1159, TextEncode(ConstSkillGet(SKILL)->name),
         GM_UNLOCK_BLURB_CHILD_SKILL_IMAGE},
    };
    for (const auto& c : cases) {
        s_chat.clear();
        const uint32_t card = Add(c.type, c.data);
        ASSERT_TRUE(Alive(card)) << c.type;
        EXPECT_TRUE(FrameIsShown(card)) << c.type;
        EXPECT_EQ(CodedText(card, GM_UNLOCK_BLURB_CHILD_TITLE), std::wstring(TextEncode(c.title))) << c.type;
        EXPECT_EQ(CodedText(card, GM_UNLOCK_BLURB_CHILD_NAME), c.name) << c.type;
        EXPECT_EQ(FrameGetUserData(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_NAME)), c.type);
        EXPECT_NE(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_DESCRIPTION), 0u) << c.type;
        for (uint32_t code : {GM_UNLOCK_BLURB_CHILD_ITEM_ICON, GM_UNLOCK_BLURB_CHILD_HERO_DOLL,
                              GM_UNLOCK_BLURB_CHILD_SKILL_IMAGE, GM_UNLOCK_BLURB_CHILD_MAP_IMAGE})
            EXPECT_EQ(Picture(card, code), code == c.picture) << c.type << " picture " << code;
        ASSERT_EQ(s_chat.size(), 1u) << c.type;
        EXPECT_EQ(s_chat[0], std::wstring(TextEncodeArgs(c.chat, TEXT_PARAM_SEG1, c.name.c_str(), TEXT_PARAM_END)));
        FrameDestroy(card);
        Step(0);
    }
}

// An item without a description stays 6 seconds after its fade in; a long description keeps its
// card for its reading time, 1 second and 0.075 per character.
TEST_F(GmUnlockBlurbTest, ACardStaysForItsReadingTimeAndAtLeastSixSeconds) {
    EXPECT_NEAR(ShownFor(AddItem(nullptr)), 7, 0.15f);
    Step(1.05f);
    EXPECT_NEAR(ShownFor(AddItem(L"Short.")), 7, 0.15f);
    Step(1.05f);
    const std::wstring longText(200, L'a');
    EXPECT_NEAR(ShownFor(AddItem(longText.c_str())), 1 + 1 + 0.075f * 200, 0.15f);
}

// A second card waits hidden until the first has had its time; then it shows and writes its line.
TEST_F(GmUnlockBlurbTest, CardsShowOneAtATime) {
    const uint32_t first = AddItem(nullptr);
    const GmUnlockSkillMsg skill = {SKILL, 0};
    GmUnlockBlurbRecord record = {GM_UNLOCK_SKILL, &skill};
    UiPlacementItem item = {0, 0, GmUnlockBlurbProc, &record};
    uint32_t second = 0;
    FrameSendMessage(m_queue, UI_FRAME_QUEUE_MSG_ADD, &item, &second);
    Step(0);
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_FALSE(FrameIsShown(second));
    EXPECT_EQ(s_chat.size(), 1u);
    Step(6.9f);
    EXPECT_FALSE(FrameIsShown(second));
    Step(0.2f);
    EXPECT_TRUE(FrameIsShown(second));
    Step(1.05f);
    Step(0);
    EXPECT_FALSE(Alive(first));
}

// A double click with the first button ends the card at once and the next one shows; a double
// click with another button or a single click changes nothing.
TEST_F(GmUnlockBlurbTest, ADoubleClickEndsTheCardAtOnce) {
    const uint32_t first = AddItem(nullptr);
    const uint32_t second = AddItem(nullptr);
    const struct {
        uint32_t button, doubleClick;
    } keeps[] = {{0, 0}, {1, 1}};
    for (const auto& k : keeps) {
        FrameMsgMouse mouse = {k.button, k.doubleClick, 5, 5, 1, 1, 0};
        IFrameSend(IFrameGet(first), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
        Step(0);
        EXPECT_TRUE(Alive(first)) << k.button << k.doubleClick;
    }
    FrameMsgMouse mouse = {0, 1, 5, 5, 1, 1, 0};
    IFrameSend(IFrameGet(first), FRAME_MSG_MOUSE_DOWN, &mouse, nullptr);
    Step(0);
    EXPECT_FALSE(Alive(first));
    EXPECT_TRUE(FrameIsShown(second));
}

// Ended by its queue, the card stays on screen to fade out.
TEST_F(GmUnlockBlurbTest, EndedByItsQueueTheCardFadesOut) {
    const uint32_t card = AddItem(nullptr);
    Step(1);
    uint32_t mayHide = 1;
    FrameSendMessage(card, UI_FRAME_QUEUE_MSG_MAY_HIDE, nullptr, &mayHide);
    EXPECT_EQ(mayHide, 0u);
    Step(0.5f);
    EXPECT_LT(FrameGetOpacity(card), 1);
    Step(0.6f);
    Step(0);
    EXPECT_FALSE(Alive(card));
}

struct Placed {
    Vec2 position;  // lower left, in the card's client area
    Vec2 size;
    Vec2 client;  // the card's client size
};

Placed PlacedOf(uint32_t frame) {
    Placed placed = {};
    FrameGetRects(frame, &placed.position, &placed.size, &placed.client, nullptr);
    return placed;
}

// The icon stands in the upper left corner at its own size; title and name follow each other down
// the column 8 units to its right, 2 units apart.
TEST_F(GmUnlockBlurbTest, TheTextsStandRightOfTheIcon) {
    m_name = Literal(L"Sword of Ages");
    m_item = {4, m_name.c_str(), nullptr, 123456};
    const uint32_t card = Add(GM_UNLOCK_ITEM, &m_item);
    TArray<wchar_t> decoded;
    for (int i = 0; i < 4000 && decoded.Count() <= 1; ++i) {
        TextUpdate(32);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        IFrameContentPass(0.0001f);
        CtlTextGetDecodedText(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_NAME), &decoded);
    }
    Step(0);
    const Placed icon = PlacedOf(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_ITEM_ICON));
    const Placed title = PlacedOf(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_TITLE));
    const Placed name = PlacedOf(FrameGetChild(card, GM_UNLOCK_BLURB_CHILD_NAME));
    ASSERT_GE(icon.client.y, 64);
    EXPECT_EQ(icon.size.x, 52);
    EXPECT_EQ(icon.size.y, 64);
    EXPECT_EQ(icon.position.x, 0);
    EXPECT_EQ(icon.position.y + 64, icon.client.y);
    EXPECT_EQ(title.position.x, 60);
    EXPECT_EQ(title.position.y + title.size.y, title.client.y);
    EXPECT_GT(name.size.x, 0);
    EXPECT_EQ(name.position.x, 60);
    EXPECT_EQ(name.position.x + name.size.x, name.client.x);
    EXPECT_EQ(name.position.y + name.size.y + 2, title.position.y);
}

// An icon file past the archive's ids (the file name helper asserts on it) shows the card without
// its icon, and says so.
TEST_F(GmUnlockBlurbTest, AnIconPastTheArchivesIdsShowsTheCardWithoutIt) {
    const std::wstring itemName = Literal(L"Sword of Ages");
    const GmUnlockItemMsg item = {4, itemName.c_str(), nullptr, FILE_ID_NAME_LAST + 1};
    CTestLogCapture log;
    const uint32_t card = Add(GM_UNLOCK_ITEM, &item);
    EXPECT_TRUE(FrameIsShown(card));
    EXPECT_FALSE(Picture(card, GM_UNLOCK_BLURB_CHILD_ITEM_ICON));
    bool logged = false;
    for (const std::wstring& line : log.Lines())
        logged = logged || line.find(L"icon file 4261478401") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

// Server data the card has no record for is logged; the card leaves its queue unseen and the
// next one shows.
TEST_F(GmUnlockBlurbTest, UnlocksPastTheirTablesAreLoggedAndSkipped) {
    const GmUnlockHeroMsg hero = {CONST_HEROES, 0, 0, 0};
    const GmUnlockItemMsg item = {4, nullptr, nullptr, 0};
    const wchar_t malformed[] = {0x0108, 0x0107, 0};
    const GmUnlockItemMsg badItem = {5, malformed, nullptr, 0};
    const GmUnlockMapMsg map = {MISSIONS, 0};
    const GmUnlockSkillMsg skill = {CONST_SKILLS, 0};
    const struct {
        uint32_t type;
        const void* data;
        const wchar_t* line;
    } cases[] = {
        {GM_UNLOCK_HERO, &hero, L"hero 38"},        {GM_UNLOCK_ITEM, &item, L"item unlock 4"},
        {GM_UNLOCK_ITEM, &badItem, L"item unlock 5"}, {GM_UNLOCK_MAP, &map, L"map 877"},
        {GM_UNLOCK_SKILL, &skill, L"skill 3433"},    {GM_UNLOCK_TYPES, &skill, L"unlock type 4"},
        {0xFFFFFFFF, &skill, L"unlock type 4294967295"}, {GM_UNLOCK_HERO, nullptr, L"no unlock"},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        const uint32_t card = Add(c.type, c.data);
        EXPECT_FALSE(FrameIsShown(card)) << c.line;
        bool logged = false;
        for (const std::wstring& line : log.Lines())
            logged = logged || line.find(c.line) != std::wstring::npos;
        EXPECT_TRUE(logged) << c.line;
        Step(0);
        EXPECT_FALSE(Alive(card)) << c.line;
    }
    EXPECT_TRUE(s_chat.empty());
    EXPECT_TRUE(FrameIsShown(AddItem(nullptr)));
}

}  // namespace
