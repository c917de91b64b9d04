// The selection rule's refusals: on maps that explain them, every fifth click that would attack
// publishes the hint, unless the player switched the hints off.
#include <gtest/gtest.h>

#include <vector>

#include "client/agentview/avcharview.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmission.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmcoreaction.h"
#include "ui/game/gmhint.h"
#include "ui/game/gmlivechar_test.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/inventory/inv_test.h"

namespace {

const uint32_t LOCAL_PLAYER = 7;
const AgentId LOCAL_AGENT = 3;
const AgentId FOE = 22;
const uint32_t TEAM_FOE = 1;
const uint8_t RELATION_FOE = 3;
const uint32_t CLICK = GM_SELECT_DUE_TO_CLICK;

// Kinds of map record the refusal hint reads.
const uint32_t MAP_KIND_EXPLAINS = 7, MAP_KIND_OTHER = 3, MAP_FLAG_NO_EXPLAIN = 0x40000;
const uint32_t WEAPON = 900, WEAPON_USABLE = 1u << 25, EQUIP_BAG = 40;
const uint32_t HINT_REFUSED = 0x10000000;

uint32_t s_hints;

uint32_t HintCounterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_HINT && static_cast<const GmHintRecord*>(data)->hintId == HINT_REFUSED)
        ++s_hints;
    return FrameDefProc(hdr, data, result);
}

// Maps of our own records: one that explains refusals, one of that kind that keeps quiet, and one
// of another kind.
const uint32_t MAP_EXPLAINS = 1, MAP_QUIET = 2, MAP_OTHER = 3;

// The player's character armed, facing a foe on a game map, so that clicking the foe attacks.
class GmViewRefusalTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        // The agent views' small map, where the player's character stands inside the walkable square.
        GmTestMakeLiveCharacter(LOCAL_PLAYER, LOCAL_AGENT, {40, 40});
        IMissionCliGetContext()->playerId = LOCAL_PLAYER;
        const CharCliClassInfo info = {};
        CharCliPlayerSet(LOCAL_PLAYER, LOCAL_AGENT, &info, L"Aster Vale");
        IMissionCliGetContext()->mapKind = MISSION_MAP_GAME;
        CreateArgs foe;
        foe.agent = FOE;
        foe.x = 60;
        foe.y = 60;
        foe.teamToken = TEAM_FOE;
        Create(foe);
        AvCharCreate(FOE, 0);
        AvCharFind(FOE)->m_relation = RELATION_FOE;
        InvTestCreateInventory();
        InvTestAddItem({WEAPON, 2, 1, WEAPON_USABLE, ITEM_FORMULAS, 0, 0});
        InvTestAddBag(INV_TEST_BAG_KIND_EQUIP, 0, EQUIP_BAG, 9, 0);
        InvTestPlace(WEAPON, EQUIP_BAG, 0);
        m_maps.assign(ConstMissionGetClientData(0), ConstMissionGetClientData(0) + MISSIONS);
        m_maps[MAP_EXPLAINS].kind = MAP_KIND_EXPLAINS;
        m_maps[MAP_QUIET].kind = MAP_KIND_EXPLAINS;
        m_maps[MAP_QUIET].flags |= MAP_FLAG_NO_EXPLAIN;
        m_maps[MAP_OTHER].kind = MAP_KIND_OTHER;
        ConstMissionTestSetClientData(m_maps.data());
        m_listener = FrameCreate(0, 0, 0, HintCounterProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_HINT);
    }
    void TearDown() override {
        FrameDestroy(m_listener);
        ConstMissionTestSetClientData(nullptr);
        ItemCliReset();
        IGmViewGet()->hideMasks[GM_VIEW_CHILD_HINTS] = 0;
        IMissionCliGetContext()->mapKind = MISSION_MAPS;
        IMissionCliGetContext()->playerId = 0;
        CharCliPlayerRemove(LOCAL_PLAYER);
        GmCamTest::TearDown();
    }
    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_listener = 0;
};

}  // namespace

// Every click on a foe that would attack on a map that explains it counts; the fifth publishes the
// hint, unless the player switched the hints off, and the count starts again either way. Other
// maps and the quiet ones count nothing.
TEST_F(GmViewRefusalTest, TheFifthRefusedClickExplainsUnlessHintsAreSwitchedOff) {
    ASSERT_EQ(GmCoreActionGetKind(FOE), 0u) << "the foe is attacked";
    const struct {
        const char* what;
        uint32_t map;
        bool hintsOff;
        uint32_t clicks, hints;
        float counted;
    } cases[] = {
        {"four clicks", MAP_EXPLAINS, false, 4, 0, 4},         {"five clicks", MAP_EXPLAINS, false, 5, 1, 0},
        {"seven clicks", MAP_EXPLAINS, false, 7, 1, 2},        {"hints switched off", MAP_EXPLAINS, true, 5, 0, 0},
        {"a map that keeps quiet", MAP_QUIET, false, 5, 0, 0}, {"another kind of map", MAP_OTHER, false, 5, 0, 0},
    };
    for (const auto& c : cases) {
        IMissionCliGetContext()->mapId = c.map;
        GmViewSetHidden(0, GM_VIEW_CHILD_HINTS, !c.hintsOff, GM_VIEW_SHOW_CUSTOMIZATION);
        IGmViewGet()->selectFails = 0;
        s_hints = 0;
        for (uint32_t click = 0; click < c.clicks; ++click)
            GmViewSelect(FOE, false, CLICK);
        EXPECT_EQ(s_hints, c.hints) << c.what;
        EXPECT_EQ(IGmViewGet()->selectFails, c.counted) << c.what;
    }
}
