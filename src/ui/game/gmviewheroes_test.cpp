// The in-game view's hero reminders in the chat: a hero activated with many unspent attribute
// points, and on entering a game map a hero without skills or weapon, each line naming the key the
// player presses for the window that helps.
#include <string>
#include <utility>
#include <vector>

#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "engine/const/constkey.h"
#include "engine/const/constmission.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmkeyname.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t HERO = 6;
// The hero that has a notice of its own on maps of flag 0x40000.
const uint32_t HERO_WITH_NOTICE = 16;
const AgentId HERO_AGENT = 40;
const AgentId NOTICE_HERO_AGENT = 41;
const uint32_t HERO_INVENTORY = 77;
const uint32_t HERO_MAP = 41;

const uint32_t KEY_DECK_BUILDER = 143;
const uint32_t KEY_INVENTORY = 139;
const uint32_t KEY_K = 'K';

typedef std::vector<std::pair<uint32_t, std::wstring>> Lines;
Lines s_lines;

uint32_t HearChatProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT) {
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        s_lines.emplace_back(print.commType, print.text);
    }
    return FrameDefProc(hdr, data, result);
}

class GmViewHeroesTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        m_listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearChatProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        s_lines.clear();
        m_maps.assign(MISSIONS, ConstMissionClientData{});
        ConstMissionTestSetClientData(m_maps.data());
        MissionCliContext* mission = IMissionCliGetContext();
        m_mapId = mission->mapId;
        m_mapKind = mission->mapKind;
        mission->mapId = HERO_MAP;
        for (uint32_t hero : {HERO, HERO_WITH_NOTICE}) {
            CharCliHeroData data = {};
            data.hero = hero;
            if (!CharCliHeroGetData(hero))
                HeroDataAdd(&data);
        }
        CharCliAttribCreate(HERO_AGENT, 0, 0);
        // The deck builder's key is K.
        FrameGetKeyRemap(KEYS, m_remap);
        uint32_t remap[KEYS];
        FrameGetKeyRemap(KEYS, remap);
        remap[KEY_K] = KEY_DECK_BUILDER;
        FrameSetKeyRemap(KEYS, remap);
    }
    void TearDown() override {
        FrameSetKeyRemap(KEYS, m_remap);
        FrameDestroy(m_listener);
        HeroRemoveAgent(HERO_AGENT);
        HeroRemoveAgent(NOTICE_HERO_AGENT);
        MissionCliContext* mission = IMissionCliGetContext();
        mission->mapId = m_mapId;
        mission->mapKind = m_mapKind;
        ConstMissionTestSetClientData(nullptr);
        GmViewTest::TearDown();
    }

    static void SetPoints(uint32_t points, uint32_t extra) {
        CharCliAttribSetPoints(HERO_AGENT, points);
        CharCliAttribSetExtra(HERO_AGENT, extra);
    }
    // The attribute-point reminder, by the hero's agent's name.
    static std::pair<uint32_t, std::wstring> PointsLine(uint32_t points) {
        std::wstring what = TextEncodeArgs(56362, TEXT_PARAM_NUM1, points, TEXT_PARAM_SEG1, ConstKeyGetName(KEY_K),
                                           TEXT_PARAM_END);
        return {11, TextEncodeArgs(1643, TEXT_PARAM_SEG1, CharCliAgentGetName(HERO_AGENT), TEXT_PARAM_SEG2, what.c_str(),
                                   TEXT_PARAM_END)};
    }

    uint32_t m_listener = 0;
    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_remap[KEYS] = {};
    uint32_t m_mapId = 0;
    uint32_t m_mapKind = 0;
};

}  // namespace

// A control key is named by the key the player presses for it, or by itself while none is bound.
TEST_F(GmViewHeroesTest, AKeyIsNamedByTheKeyPressedForIt) {
    EXPECT_EQ(std::wstring(GmKeyGetName(KEY_DECK_BUILDER)), ConstKeyGetName(KEY_K));
    EXPECT_EQ(std::wstring(GmKeyGetName(KEY_INVENTORY)), ConstKeyGetName(KEY_INVENTORY));
}

// A hero activated with more than nine points unspent, and more than half of its extra value,
// is reminded of them in the hero's line; fewer points, or points within half the extra value,
// are not worth a line.
TEST_F(GmViewHeroesTest, AHeroActivatedWithManyUnspentPointsIsReminded) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    const struct {
        uint32_t points;
        uint32_t extra;
        bool reminded;
    } cases[] = {{10, 19, true}, {10, 20, false}, {9, 0, false}, {40, 79, true}, {40, 80, false}};
    for (const auto& c : cases) {
        SetPoints(c.points, c.extra);
        s_lines.clear();
        HeroActivate(HERO, HERO_AGENT, HERO_INVENTORY, 0);
        EXPECT_EQ(s_lines, c.reminded ? Lines{PointsLine(c.points)} : Lines{}) << c.points << " of " << c.extra;
        HeroDeactivate(HERO_AGENT);
    }
}

// A hero the player named is reminded by that name.
TEST_F(GmViewHeroesTest, ANamedHeroIsRemindedByItsName) {
    EnterMap();
    CharCliHeroData named = {};
    named.hero = 7;
    named.custom = 1;
    wcscpy(named.name, L"Koss");
    if (!CharCliHeroGetData(named.hero))
        HeroDataAdd(&named);
    SetPoints(12, 0);
    HeroActivate(named.hero, HERO_AGENT, HERO_INVENTORY, 0);
    ASSERT_EQ(s_lines.size(), 1u);
    EXPECT_EQ(s_lines[0].second, TextEncodeArgs(1643, TEXT_PARAM_STR1, L"Koss", TEXT_PARAM_SEG2,
                                                TextEncodeArgs(56362, TEXT_PARAM_NUM1, 12, TEXT_PARAM_SEG1,
                                                               ConstKeyGetName(KEY_K), TEXT_PARAM_END),
                                                TEXT_PARAM_END));
}

// Entering a game map reminds of every hero's points, its empty skill bar and, once its inventory
// is known, its missing weapon; the hero with a notice of its own gets it on maps of flag 0x40000.
// An outpost reminds only of the points.
TEST_F(GmViewHeroesTest, EnteringAGameMapRemindsOfEachHerosSkillsWeaponAndPoints) {
    SetPoints(15, 0);
    HeroActivate(HERO, HERO_AGENT, HERO_INVENTORY, 0);
    HeroActivate(HERO_WITH_NOTICE, NOTICE_HERO_AGENT, HERO_INVENTORY + 1, 0);
    GmItemTestReceive(ItemMsgGetTables(), {323, HERO_INVENTORY, 1});
    m_maps[HERO_MAP].flags = 0x40000;
    const std::pair<uint32_t, std::wstring> skills = {
        11, TextEncodeArgs(56560, TEXT_PARAM_SEG1, ConstKeyGetName(KEY_K), TEXT_PARAM_END)};
    const std::pair<uint32_t, std::wstring> weapon = {
        11, TextEncodeArgs(56561, TEXT_PARAM_SEG1, ConstKeyGetName(KEY_INVENTORY), TEXT_PARAM_END)};
    const std::pair<uint32_t, std::wstring> notice = {
        10, TextEncodeArgs(82876, TEXT_PARAM_SEG1, TextEncode(82779), TEXT_PARAM_END)};

    IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
    s_lines.clear();
    EnterMap();
    EXPECT_EQ(s_lines, (Lines{PointsLine(15), skills, weapon, skills, notice}));
    LeaveMap();

    IMissionCliGetContext()->mapKind = MISSION_MAP_OUTPOST;
    s_lines.clear();
    EnterMap();
    EXPECT_EQ(s_lines, (Lines{PointsLine(15), notice}));
    ItemCliReset();
}

// A hero's changed behaviour is told in the chat by its agent's name, one text a mode; a mode
// without a text is logged, not told.
TEST_F(GmViewHeroesTest, AHerosNewBehaviourIsToldInTheChat) {
    EnterMap();
    for (uint32_t mode : {0u, 1u, 2u, 3u}) {
        s_lines.clear();
        CTestLogCapture log;
        CharCliHeroActive hero = {HERO_AGENT, HERO, HERO_INVENTORY, mode, {}, 0};
        FrameBroadcast(UI_MSG_HERO_AI_MODE_CHANGED, &hero, 0);
        if (mode == 3) {
            EXPECT_TRUE(s_lines.empty());
            EXPECT_FALSE(log.Lines().empty());
            continue;
        }
        const std::wstring what = TextEncode(56359 + mode);
        EXPECT_EQ(s_lines, (Lines{{11, TextEncodeArgs(1643, TEXT_PARAM_SEG1, CharCliAgentGetName(HERO_AGENT),
                                                      TEXT_PARAM_SEG2, what.c_str(), TEXT_PARAM_END)}}))
            << mode;
    }
}
