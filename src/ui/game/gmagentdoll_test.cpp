// The agent doll, its highlight overlay, the agent label and the profession texts, over the
// character and item clients as the game server fills them: what the doll inside is told, which
// drops it takes, the label's children and texts, and the server's values that reach them.
#include "ui/game/gmagentdoll.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chclimsg.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "testkit/logcapture.h"
#include "ui/game/gmdoll_test.h"
#include "ui/game/gmitemhelpers.h"

namespace {

const uint32_t DOLL_PLAYER = 21;
const uint32_t DOLL_PLAYER_AGENT = 5;
const uint32_t DOLL_HERO = 4;
const uint32_t DOLL_HERO_AGENT = 50;
const uint32_t DOLL_PLAYER_INVENTORY = 7;
const uint32_t DOLL_HERO_INVENTORY = 9;
// Item types of the item tables: a weapon for equip slot 0, armour for slot 8.
const uint32_t DOLL_WEAPON = 30, DOLL_ARMOUR = 31;
const uint32_t DOLL_TYPE_WEAPON = 2, DOLL_TYPE_ARMOUR = 45;

// What the doll inside the agent doll was told, and the UI messages broadcast meanwhile.
struct AgentDollTold {
    uint32_t msgId;
    uint32_t words[3];
};
std::vector<AgentDollTold> s_agentDollTold;

uint32_t AgentDollRecorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId >= FRAME_MSG_EX && hdr->msgId < DOLL_MSG_EX) {
        AgentDollTold told = {hdr->msgId, {}};
        if (data && hdr->msgId != DOLL_MSG_SET_COMPOSITE && hdr->msgId != DOLL_MSG_SET_COMPOSITE_PREVIEW &&
            hdr->msgId != DOLL_MSG_SET_EMBLEM)
            std::memcpy(told.words, data,
                        hdr->msgId == DOLL_MSG_SET_EQUIP || hdr->msgId == DOLL_MSG_APPLY_PIECE ? 3 * sizeof(uint32_t)
                        : hdr->msgId == DOLL_MSG_SET_FLAGS                                     ? 2 * sizeof(uint32_t)
                                                                                               : sizeof(uint32_t));
        s_agentDollTold.push_back(told);
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t AgentDollListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_ITEM_EQUIP_REQUEST || hdr->msgId == UI_MSG_MINIMAP_PING) {
        const auto* words = static_cast<const uint32_t*>(data);
        s_agentDollTold.push_back({hdr->msgId, {words[0], words[1], 0}});
    }
    return FrameDefProc(hdr, data, result);
}

class GmAgentDollTest : public GmDollWindowTest {
protected:
    void SetUp() override {
        GmDollWindowTest::SetUp();
        s_agentDollTold.clear();
        std::vector<uint32_t> player = {88, DOLL_PLAYER, DOLL_PLAYER_AGENT, 0, 6, 0x40, 0, 'K' | ('e' << 16), 0};
        GmItemTestReceive(CharMsgGetTables(), player);
        MissionCliSetMapInfo(DOLL_PLAYER, 300, MISSION_MAP_GAME, 1, 0, 0);
        GmItemTestReceive(CharMsgGetTables(), {114, DOLL_HERO, 3, 1, 2, 10, 20, 0, 0});
        GmItemTestReceive(CharMsgGetTables(), {113, DOLL_HERO, DOLL_HERO_AGENT, DOLL_HERO_INVENTORY, 0});
        const MsgTables* items = ItemMsgGetTables();
        GmItemTestReceive(items, {323, DOLL_PLAYER_INVENTORY, 0});
        GmItemTestReceive(items, {323, DOLL_HERO_INVENTORY, 1});
        GmItemTestAdd(DOLL_WEAPON, DOLL_TYPE_WEAPON, 1);
        GmItemTestAdd(DOLL_ARMOUR, DOLL_TYPE_ARMOUR, 1);
        m_listener = FrameCreate(0, 0, 0, AgentDollListenerProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_ITEM_EQUIP_REQUEST);
        FrameSubscribe(m_listener, UI_MSG_MINIMAP_PING);
    }
    void TearDown() override {
        for (uint32_t frame : {m_panel, m_listener}) {
            if (frame)
                FrameDestroy(frame);
        }
        GmDollWindowTest::TearDown();
    }

    uint32_t OpenDoll(uint32_t style) {
        m_panel = FrameCreate(0, style, 0, GmAgentDollProc, nullptr, nullptr);
        FrameSetRect(m_panel, Vec2{0, 0}, Vec2{64, 64});
        FramePushClass(Doll(), AgentDollRecorderProc, 0);
        return m_panel;
    }
    uint32_t Doll() const { return FrameGetChild(m_panel, 1); }
    void Send(uint32_t msgId, const void* data) const {
        FrameSendMessage(m_panel, msgId, const_cast<void*>(data), nullptr);
    }
    void SetAgent(AgentId agent) const { Send(AGENT_DOLL_MSG_SET_AGENT, &agent); }
    // The words of the last `msgId` the doll inside was told, or null.
    static const AgentDollTold* Last(uint32_t msgId) {
        for (auto it = s_agentDollTold.rbegin(); it != s_agentDollTold.rend(); ++it) {
            if (it->msgId == msgId)
                return &*it;
        }
        return nullptr;
    }
    // Drags `item` of drag kind `kind` over the doll: the effect its query answers; a drop follows
    // when it was taken.
    int32_t Drop(uint32_t kind, uint32_t item) const {
        int32_t effect = 0;
        FrameMsgDropTarget target = {0, 0, kind, &item, &effect, 0, 0};
        IFrameSend(IFrameGet(m_panel), FRAME_MSG_DROP_QUERY, &target, nullptr);
        const int32_t answer = effect;
        if (answer)
            IFrameSend(IFrameGet(m_panel), FRAME_MSG_DROP, &target, nullptr);
        return answer;
    }

    uint32_t m_panel = 0;
    uint32_t m_listener = 0;
};

TEST_F(GmAgentDollTest, TheSameAgentTwiceTellsTheDollNothingNewAndNoAgentHidesIt) {
    OpenDoll(AGENT_DOLL_STYLE_NAME_TOOLTIP);
    SetAgent(DOLL_HERO_AGENT);
    // A hero wears the composite its pool record's looks build.
    EXPECT_NE(Last(DOLL_MSG_SET_COMPOSITE), nullptr);
    EXPECT_TRUE(FrameIsShown(Doll()));
    EXPECT_TRUE(FrameHasTooltip(Doll()));
    const size_t told = s_agentDollTold.size();
    EXPECT_GE(told, size_t(DOLL_SLOTS));
    SetAgent(DOLL_HERO_AGENT);
    EXPECT_EQ(s_agentDollTold.size(), told);
    SetAgent(0);
    EXPECT_FALSE(FrameIsShown(Doll()));
    EXPECT_FALSE(FrameHasTooltip(Doll()));
}

// Equipment messages of the item client reach the doll only for the agent's own inventory, and a
// slot past the doll's nine (the server sizes the equipment bag) is ignored with a log line.
TEST_F(GmAgentDollTest, EquipmentSlotsOfTheAgentsInventoryDressTheDoll) {
    OpenDoll(0);
    SetAgent(DOLL_HERO_AGENT);
    const struct {
        uint32_t msgId;
        uint32_t record[4];
        bool told;
        uint32_t item;
    } cases[] = {
        {UI_MSG_ITEM_EQUIP_SLOT_ADDED, {DOLL_HERO_INVENTORY, DOLL_WEAPON, 0, 1}, true, DOLL_WEAPON},
        {UI_MSG_ITEM_EQUIP_SLOT_ADDED, {DOLL_HERO_INVENTORY, DOLL_WEAPON, 1, 0}, true, 0},
        {UI_MSG_ITEM_EQUIP_SLOT_ADDED, {DOLL_PLAYER_INVENTORY, DOLL_WEAPON, 0, 1}, false, 0},
        {UI_MSG_ITEM_EQUIP_SLOT_REMOVED, {DOLL_HERO_INVENTORY, DOLL_WEAPON, 0, 0}, true, 0},
    };
    for (const auto& c : cases) {
        s_agentDollTold.clear();
        uint32_t record[4];
        std::memcpy(record, c.record, sizeof(record));
        FrameBroadcast(c.msgId, record, 0);
        const AgentDollTold* equip = Last(DOLL_MSG_SET_EQUIP);
        ASSERT_EQ(equip != nullptr, c.told) << c.record[0] << " " << c.record[2];
        if (equip) {
            EXPECT_EQ(equip->words[0], c.item);
            EXPECT_EQ(equip->words[1], c.record[2]);
        }
    }
    CTestLogCapture log;
    uint32_t past[4] = {DOLL_HERO_INVENTORY, DOLL_WEAPON, 40, 1};
    FrameBroadcast(UI_MSG_ITEM_EQUIP_SLOT_ADDED, past, 0);
    EXPECT_EQ(log.Count(L"GmDoll: equipment slot 40 ignored"), 1u);
}

// Armour cannot go onto a hero's doll; a weapon can, and the drop asks the in-game view to equip
// it (its own request, never the minimap's ping). A placeholder doll without agent takes nothing.
TEST_F(GmAgentDollTest, DropsAreTakenAsTheAgentMayWearThem) {
    const struct {
        AgentId agent;
        uint32_t kind;
        uint32_t item;
        int32_t effect;
    } cases[] = {
        {DOLL_HERO_AGENT, AGENT_DOLL_DRAG_ITEM, DOLL_ARMOUR, 0},
        {DOLL_HERO_AGENT, AGENT_DOLL_DRAG_ITEM, DOLL_WEAPON, 6},
        {DOLL_PLAYER_AGENT, AGENT_DOLL_DRAG_ITEM, DOLL_ARMOUR, 6},
        {DOLL_HERO_AGENT + 1, AGENT_DOLL_DRAG_ITEM, DOLL_WEAPON, 0},
        {0, AGENT_DOLL_DRAG_ITEM, DOLL_WEAPON, 0},
        {DOLL_HERO_AGENT, AGENT_DOLL_DRAG_GOLD, 100, 0},
        {DOLL_HERO_AGENT, 3, DOLL_WEAPON, 0},
    };
    for (const auto& c : cases) {
        OpenDoll(0);
        SetAgent(c.agent);
        s_agentDollTold.clear();
        EXPECT_EQ(Drop(c.kind, c.item), c.effect) << c.agent << " " << c.item;
        const AgentDollTold* request = Last(UI_MSG_ITEM_EQUIP_REQUEST);
        ASSERT_EQ(request != nullptr, c.effect != 0) << c.agent << " " << c.item;
        if (request) {
            EXPECT_EQ(request->words[0], c.item);
            EXPECT_EQ(request->words[1], c.agent);
        }
        EXPECT_EQ(Last(UI_MSG_MINIMAP_PING), nullptr);
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

// An emblem of the doll's own shows with the cape and helm bits of the flags, the whole-figure
// view shown at once hides the parts outside the figure, and the highlights make the overlay once.
TEST_F(GmAgentDollTest, EmblemViewAndHighlightReachTheDollAndItsOverlay) {
    OpenDoll(0);
    SetAgent(DOLL_HERO_AGENT);
    const DollEmblem emblem = {{1, 2, 3, 4, 5, 6, 7}};
    Send(AGENT_DOLL_MSG_SET_EMBLEM, &emblem);
    ASSERT_NE(Last(DOLL_MSG_SET_FLAGS), nullptr);
    EXPECT_EQ(Last(DOLL_MSG_SET_FLAGS)->words[1], DOLL_FLAG_HIDE_SLOT_7 | DOLL_FLAG_HIDE_SLOT_8);
    const struct {
        DollView view;
        uint32_t mask;
    } views[] = {{{DOLL_VIEW_WHOLE, 1}, 0xFFFFFF70}, {{DOLL_VIEW_WHOLE, 0}, 0}, {{DOLL_VIEW_STANDARD, 1}, 0}};
    for (const auto& v : views) {
        Send(AGENT_DOLL_MSG_SET_VIEW, &v.view);
        ASSERT_NE(Last(DOLL_MSG_SET_PART_MASK), nullptr);
        EXPECT_EQ(Last(DOLL_MSG_SET_PART_MASK)->words[0], v.mask) << v.view.view << " " << v.view.atOnce;
    }
    EXPECT_EQ(FrameGetChild(m_panel, 2), 0u);
    const uint32_t on = 1;
    Send(AGENT_DOLL_MSG_HIGHLIGHT, &on);
    const uint32_t overlay = FrameGetChild(m_panel, 2);
    EXPECT_NE(overlay, 0u);
    Send(AGENT_DOLL_MSG_HIGHLIGHT_ALT, &on);
    EXPECT_EQ(FrameGetChild(m_panel, 2), overlay);
}

// --- The label and the profession texts ---

std::wstring AgentLabelCodedText(uint32_t frame) {
    TArray<wchar_t> text;
    CtlTextMlGetCodedText(frame, &text);
    return text.Count() ? std::wstring(text.Ptr()) : std::wstring();
}

TEST_F(GmAgentDollTest, ProfessionTextsNameWhatIsKnown) {
    const std::wstring empty = TextEncode(1);
    const std::wstring warrior = TextEncode(ConstCharGetProfessionAbbrev(1));
    const std::wstring ranger = TextEncode(ConstCharGetProfessionAbbrev(2));
    const struct {
        uint32_t primary;
        uint32_t secondary;
        int32_t level;
        std::wstring text;
    } cases[] = {
        {0, 0, 20, TextEncodeArgs(705, TEXT_PARAM_NUM1, 20u, TEXT_PARAM_END)},
        {0, 0, -1, empty},
        {1, 0, -1, TextEncodeArgs(825, TEXT_PARAM_SEG1, warrior.c_str(), TEXT_PARAM_END)},
        {1, 0, 7, TextEncodeArgs(825, TEXT_PARAM_SEG1, warrior.c_str(), TEXT_PARAM_NUM1, 7u, TEXT_PARAM_END)},
        {1, 2, 3,
         TextEncodeArgs(826, TEXT_PARAM_SEG1, warrior.c_str(), TEXT_PARAM_SEG2, ranger.c_str(), TEXT_PARAM_NUM1, 3u,
                        TEXT_PARAM_END)},
        // A profession past the tables, as a server may send it, counts as none.
        {200, 0, -1, empty},
        {1, 200, -1, TextEncodeArgs(825, TEXT_PARAM_SEG1, warrior.c_str(), TEXT_PARAM_END)},
    };
    for (const auto& c : cases) {
        CTestLogCapture log;
        EXPECT_EQ(std::wstring(GmFormatProfessionText(c.primary, c.secondary, c.level)), c.text)
            << c.primary << " " << c.secondary << " " << c.level;
        EXPECT_EQ(log.Lines().empty(), c.primary < 11 && c.secondary < 11);
    }
}

TEST_F(GmAgentDollTest, ALabelWithoutNameKeepsItsProfessionsAndMeasuresThem) {
    for (uint32_t style : {0u, AGENT_LABEL_STYLE_NO_NAME}) {
        m_panel = FrameCreate(0, style, 0, GmAgentLabelProc, nullptr, nullptr);
        const uint32_t name = FrameGetChild(m_panel, AGENT_LABEL_CHILD_NAME);
        const uint32_t professions = FrameGetChild(m_panel, AGENT_LABEL_CHILD_PROFESSIONS);
        EXPECT_EQ(name != 0, style == 0);
        ASSERT_NE(professions, 0u);
        const wchar_t* coded = TextEncode(900);
        Send(AGENT_LABEL_MSG_SET_NAME, coded);
        if (name) {
            EXPECT_EQ(AgentLabelCodedText(name), std::wstring(coded));
        }
        const AgentLabelProfessions record = {1, 0, 12};
        Send(AGENT_LABEL_MSG_SET_PROFESSIONS, &record);
        EXPECT_EQ(AgentLabelCodedText(professions), std::wstring(GmFormatProfessionText(1, 0, 12)));
        Vec2 size = {0, 0};
        FrameMeasure(&size, m_panel, Vec2{400, 40});
        EXPECT_GT(size.x, 0.0f) << style;
        // A player's label is named from the character client, and its professions follow.
        const uint32_t player = DOLL_PLAYER;
        Send(AGENT_LABEL_MSG_SET_PLAYER, &player);
        if (name) {
            EXPECT_EQ(AgentLabelCodedText(name), std::wstring(CharCliPlayerGetName(DOLL_PLAYER)));
        }
        EXPECT_EQ(AgentLabelCodedText(professions), std::wstring(GmGetAgentProfessionText(DOLL_PLAYER_AGENT, true)));
        FrameDestroy(m_panel);
        m_panel = 0;
    }
}

// Records of the kinds the servers' messages reach the doll and the label with (equipment slots,
// hero looks, professions, drops and agents), mutated and run through both: nothing crashes or
// asserts.
TEST_F(GmAgentDollTest, SeededServerPayloadsNeitherCrashNorAssert) {
    OpenDoll(AGENT_DOLL_STYLE_NAME_TOOLTIP);
    const uint32_t label = FrameCreate(0, 0, 0, GmAgentLabelProc, nullptr, nullptr);
    struct AgentDollFuzzMessage {
        uint32_t kind;
        uint32_t words[4];
    };
    const AgentDollFuzzMessage messages[] = {
        {0, {DOLL_HERO_INVENTORY, DOLL_WEAPON, 0, 1}},
        {1, {DOLL_HERO_INVENTORY, DOLL_WEAPON, 12, 0}},
        {2, {DOLL_HERO, DOLL_HERO_AGENT, 3, 1}},
        {3, {1, 2, 20}},
        {4, {AGENT_DOLL_DRAG_ITEM, DOLL_ARMOUR}},
        {5, {DOLL_HERO_AGENT}},
        {6, {DOLL_PLAYER}},
    };
    std::vector<std::string> samples;
    for (const AgentDollFuzzMessage& message : messages)
        samples.emplace_back(reinterpret_cast<const char*>(&message), sizeof(message));
    TestFuzz(samples, 0xA9E7, 150, [&](const uint8_t* data, size_t bytes) {
        AgentDollFuzzMessage message = {};
        std::memcpy(&message, data, bytes < sizeof(message) ? bytes : sizeof(message));
        uint32_t* words = message.words;
        switch (message.kind % 7) {
        case 0:
            FrameBroadcast(UI_MSG_ITEM_EQUIP_SLOT_ADDED, words, 0);
            break;
        case 1:
            FrameBroadcast(UI_MSG_ITEM_EQUIP_SLOT_REMOVED, words, 0);
            break;
        case 2: {
            CharCliHeroData hero = {};
            hero.hero = words[0];
            hero.agentId = words[1];
            FrameBroadcast(0x1000003E, &hero, 0);
            break;
        }
        case 3:
            FrameSendMessage(label, AGENT_LABEL_MSG_SET_PROFESSIONS, words, nullptr);
            break;
        case 4:
            Drop(words[0], words[1]);
            break;
        case 5:
            // Agents of the server's range: ids past it never reach a doll.
            words[0] &= 0xFFFF;
            SetAgent(words[0]);
            FrameSendMessage(label, AGENT_LABEL_MSG_SET_AGENT, words, nullptr);
            break;
        default:
            FrameSendMessage(label, AGENT_LABEL_MSG_SET_PLAYER, words, nullptr);
            break;
        }
        // The frame ends as the program's does, which lets go of the texts it encoded.
        TextFlushTempBuffers();
    });
    FrameDestroy(label);
}

}  // namespace
