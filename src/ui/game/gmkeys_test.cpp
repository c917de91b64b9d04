// The in-game view's key commands: target cycling and its Shift, the world map that stops every
// other key, a game master's concise-text quick toggle held on Ctrl+Shift+D, the commander window
// keys of empty slots and missing pets, the template dialogs' keys, and the cancel key's requests
// as the loopback game server reads them.
#include "ui/game/gmviewinput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "base/rtl/handle.h"
#include "client/agentview/avmanager.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "client/pref/pref_test.h"
#include "engine/const/constmission.h"
#include "engine/gr/grcloth.h"
#include "engine/gr/grdevice.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmherocommander.h"
#include "ui/game/gmitem_test.h"
#include "ui/game/gmpetcommander.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmweaponbar.h"
#include "ui/game/gmweaponbarint.h"
#include "ui/game/templates/templates.h"
#include "ui/game/vendor/vnwire_test.h"

namespace {

const AgentId KEYS_SELF = 1;
const Vec3 KEYS_ORIGIN = {1500, 1500, 0};
const uint32_t KEY_TARGET_NEXT = 149;
const uint32_t KEY_TARGET_PREVIOUS = 158;
const uint32_t KEY_WORLD_MAP = 140;
// A map on a world with a world map and no places of its own, and that world.
const uint32_t KEYS_MAP = 300;
const uint32_t KEYS_WORLD = 6;
const uint32_t KEY_INVENTORY = 139;
const uint32_t KEY_SWITCH_CONCISE = 'D';
const uint32_t PREF_CONCISE = 50;
// The bit the hostile masks share off game maps.
const uint32_t HOSTILE_KIND = 0x1;

class HostileView : public AvTestView {
public:
    explicit HostileView(AgentId agent) : AvTestView(agent, AV_KIND_CHAR) {}
    uint32_t MatchKind(uint32_t mask, float* bias) override {
        *bias = 0;
        return mask & HOSTILE_KIND;
    }
};

std::vector<std::pair<uint32_t, uint32_t>> s_toggles;

uint32_t ToggleListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_HERO_COMMANDER_TOGGLE || hdr->msgId == UI_MSG_PET_COMMANDER_TOGGLE) {
        s_toggles.push_back({hdr->msgId, *static_cast<const uint32_t*>(data)});
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

// The template dialogs' messages the keys publish, and the one dialog the listener calls shown.
std::vector<std::string> s_templateAsked;
uint32_t s_templateShown = GM_INT_TEMPLATES_DIALOGS;

uint32_t TemplateListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    const auto word = [data](uint32_t index) { return std::to_string(static_cast<const uint32_t*>(data)[index]); };
    switch (hdr->msgId) {
    case UI_MSG_TEMPLATES_DIALOG_IS_SHOWN: {
        const TemplatesShownQuery& query = *static_cast<const TemplatesShownQuery*>(data);
        *query.shown = query.dialog == s_templateShown;
        return 0;
    }
    case UI_MSG_TEMPLATES_DIALOG_CLOSE:
        s_templateAsked.push_back("close " + word(0));
        return 0;
    case UI_MSG_TEMPLATES_LOAD_OPEN:
        s_templateAsked.push_back("load " + word(0) + " " + word(1));
        return 0;
    case UI_MSG_TEMPLATES_MANAGE_OPEN:
        s_templateAsked.push_back("manage " + word(0));
        return 0;
    case UI_MSG_TEMPLATES_SAVE_OPEN:
        s_templateAsked.push_back("save " + word(0) + " " + word(1));
        return 0;
    default:
        return FrameDefProc(hdr, data, result);
    }
}

class GmKeysTest : public GmCamTest {
protected:
    void SetUp() override {
        GmCamTest::SetUp();
        PrefTestInitializeOnce();
        GmContextCreate();
        CAgentView* self = AddView(KEYS_SELF, 50, 50, AV_KIND_ITEM);
        self->m_position = KEYS_ORIGIN;
        self->m_facing = {1, 0};
        ManagerSetControlledAgent(KEYS_SELF);
        m_view = FrameCreate(0, 0, 6, FrameDefProc, nullptr, L"GmView");
        IGmViewGet()->flags = 0;
        s_toggles.clear();
    }
    void TearDown() override {
        AvTargetReset();
        FrameDestroy(m_view);
        IGmViewGet()->flags = 0;
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_GAME_MASTER;
        GmContextDestroy();
        GmCamTest::TearDown();
    }

    // A hostile agent `ahead` of the controlled one.
    static void Place(AgentId agent, float ahead) {
        CreateArgs args;
        args.agent = agent;
        args.x = 50;
        args.y = 50;
        Create(args);
        CAgentView* view = MemNewObject<HostileView>(__FILE__, __LINE__, agent);
        ManagerAddView(view);
        view->m_position = {KEYS_ORIGIN.x + ahead, KEYS_ORIGIN.y, 10};
    }
    bool Down(uint32_t key, uint32_t modifiers = 0) {
        const FrameMsgKey msg = {key, 0, modifiers};
        return GmViewKeyDown(m_view, msg);
    }
    bool Up(uint32_t key, uint32_t modifiers = 0) {
        const FrameMsgKey msg = {key, 0, modifiers};
        return GmViewKeyUp(m_view, msg);
    }

    uint32_t m_view = 0;
};

}  // namespace

// The target key steps to the next hostile agent, with Shift to the previous; the other key the
// other way round.
TEST_F(GmKeysTest, TheTargetKeysCycleHostileAgentsAndShiftTurnsThemBack) {
    // Nearest first: 3, 4, 2.
    Place(2, 300);
    Place(3, 100);
    Place(4, 200);
    const struct {
        uint32_t key;
        uint32_t modifiers;
        AgentId target;
    } steps[] = {
        {KEY_TARGET_NEXT, 0, 3},
        {KEY_TARGET_NEXT, 0, 4},
        {KEY_TARGET_NEXT, 0, 2},
        {KEY_TARGET_NEXT, 0, 3},
        {KEY_TARGET_NEXT, KEY_MOD_SHIFT, 2},
        {KEY_TARGET_PREVIOUS, 0, 4},
        {KEY_TARGET_PREVIOUS, KEY_MOD_SHIFT, 2},
    };
    for (const auto& step : steps) {
        EXPECT_TRUE(Down(step.key, step.modifiers));
        EXPECT_EQ(AvSelectGetManualTarget(), step.target) << step.key << " " << step.modifiers;
    }
}

// While the world map is open its key closes it and every other key is left alone.
TEST_F(GmKeysTest, WhileTheWorldMapIsOpenOnlyItsKeyIsTaken) {
    Place(2, 100);
    // The map the player entered lies on a world with a map.
    std::vector<ConstMissionClientData> maps(MISSIONS);
    for (uint32_t map = 0; map < MISSIONS; ++map)
        maps[map] = *ConstMissionGetClientData(map);
    maps[KEYS_MAP].world = KEYS_WORLD;
    ConstMissionTestSetClientData(maps.data());
    IMissionCliGetContext()->participantMapId = KEYS_MAP;
    // The world map draws on the graphics device.
    HGrDevice device = GrDeviceCreate(0, 0, nullptr);
    ASSERT_TRUE(device);
    EXPECT_TRUE(Down(KEY_WORLD_MAP));
    ASSERT_NE(FrameGetChild(m_view, GM_VIEW_CHILD_WORLD_MAP), 0u);
    // The view's timer ends the map's fade-in.
    IGmViewWorldMapOpened(m_view);
    EXPECT_FALSE(Down(KEY_INVENTORY));
    EXPECT_FALSE(Down(KEY_TARGET_NEXT));
    EXPECT_EQ(AvSelectGetManualTarget(), 0u);
    EXPECT_TRUE(Down(KEY_WORLD_MAP));
    EXPECT_TRUE(Down(KEY_TARGET_NEXT));
    EXPECT_EQ(AvSelectGetManualTarget(), 2u);
    // The map fading out goes, and the device after it.
    if (const uint32_t map = FrameGetChild(m_view, GM_VIEW_CHILD_WORLD_MAP))
        FrameDestroy(map);
    GrDeviceEndFrame(device);
    HandleClose(device);
    IMissionCliGetContext()->participantMapId = MISSIONS;
    ConstMissionTestSetClientData(nullptr);
}

// A game master holding Ctrl+Shift+D sees the other skill texts until D is released; a player
// does not, and D without exactly Ctrl and Shift is no developer key.
TEST_F(GmKeysTest, AGameMastersCtrlShiftDFlipsConciseTextsWhileHeld) {
    PrefSetFlag(PREF_CONCISE, 0);
    const uint32_t ctrlShift = KEY_MOD_CTRL | KEY_MOD_SHIFT;
    EXPECT_FALSE(Down(KEY_SWITCH_CONCISE, ctrlShift));
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u);

    IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_GAME_MASTER;
    EXPECT_FALSE(Down(KEY_SWITCH_CONCISE, KEY_MOD_CTRL));
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u);
    EXPECT_TRUE(Down(KEY_SWITCH_CONCISE, ctrlShift));
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 1u);
    // The key repeats while held.
    EXPECT_TRUE(Down(KEY_SWITCH_CONCISE, ctrlShift));
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 1u);
    Up(KEY_SWITCH_CONCISE);
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u);
    Up(KEY_SWITCH_CONCISE);
    EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u);
}

// A game master's Ctrl+Shift+F9 stops the cloth and a second press lets it work again; a player's
// does nothing.
TEST_F(GmKeysTest, AGameMastersCtrlShiftF9TogglesCloth) {
    const uint32_t ctrlShift = KEY_MOD_CTRL | KEY_MOD_SHIFT, f9 = KEY_F1 + 8;
    ASSERT_TRUE(GrClothIsEnabled());
    EXPECT_FALSE(Down(f9, ctrlShift));
    EXPECT_TRUE(GrClothIsEnabled());
    IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_GAME_MASTER;
    EXPECT_TRUE(Down(f9, ctrlShift));
    EXPECT_FALSE(GrClothIsEnabled());
    EXPECT_TRUE(Down(f9, ctrlShift));
    EXPECT_TRUE(GrClothIsEnabled());
}

// The weapon set keys select sets 0..3 on the view's weapon bar, the cycle key steps back with Shift.
TEST_F(GmKeysTest, WeaponSetKeysSelectAndCycleOnTheWeaponBar) {
    for (uint32_t set = 0; set < 4; ++set)
        PrefSetFlag(13 + set, 1);
    const uint32_t bar = FrameCreate(m_view, 0, 113, GmWeaponBarProc, nullptr, L"WeaponBar");
    const auto active = [bar] {
        for (uint32_t set = 0; set < 4; ++set) {
            if (IFrameGet(FrameGetChild(bar, GM_WEAPON_SLOT_CODE + set))->relation.depth == 1)
                return set;
        }
        return 4u;
    };
    EXPECT_TRUE(Down(131));
    EXPECT_EQ(active(), 2u);
    GmWeaponSetMsg confirmed = {7, 2};
    FrameBroadcast(UI_MSG_ITEM_EQUIP_SET_CHANGED, &confirmed, 0);
    EXPECT_TRUE(Down(134, KEY_MOD_SHIFT));
    EXPECT_EQ(active(), 1u);
    FrameDestroy(bar);
}

// Each commander window key takes its own slot's hero: empty slots and skill keys of empty slots
// do nothing, and pet keys without a pet neither.
TEST_F(GmKeysTest, CommanderKeysOfEmptySlotsAndMissingPetsDoNothing) {
    const uint32_t listener = FrameCreate(0, 0, 7, ToggleListenerProc, nullptr, nullptr);
    FrameSubscribe(listener, UI_MSG_HERO_COMMANDER_TOGGLE);
    FrameSubscribe(listener, UI_MSG_PET_COMMANDER_TOGGLE);
    GmContextGet()->heroCommanders.Add({GM_HERO_ROSTER_UNKNOWN, 2, 5});
    GmContextGet()->heroCommanderSlot[2] = 5;
    const uint32_t heroWindows[] = {220, 221, 222, 294};
    for (uint32_t key : heroWindows)
        EXPECT_TRUE(Down(key));
    // Slot 1's skills: no hero there, and none is borrowed from slot 2.
    for (uint32_t key = 237; key <= 244; ++key)
        EXPECT_TRUE(Down(key));
    EXPECT_TRUE(Down(223));
    EXPECT_TRUE(Down(224));
    EXPECT_EQ(s_toggles, (std::vector<std::pair<uint32_t, uint32_t>>{{UI_MSG_HERO_COMMANDER_TOGGLE, 5}}));

    PetAdd(9, KEYS_SELF, L"Tails", 0, 0, 0);
    EXPECT_TRUE(Down(223));
    PetRemove(9);
    EXPECT_EQ(s_toggles.back(), std::make_pair(UI_MSG_PET_COMMANDER_TOGGLE, 9u));
    FrameDestroy(listener);
}

// Each template key opens its dialog for the controlled character, or closes it when shown; the
// equipment keys wait for a character that may wear player-versus-player equipment.
TEST_F(GmKeysTest, TemplateKeysOpenOrCloseTheirDialogs) {
    const uint32_t listener = FrameCreate(0, 0, 7, TemplateListenerProc, nullptr, nullptr);
    for (uint32_t msgId = UI_MSG_TEMPLATES_DIALOG_CLOSE; msgId <= UI_MSG_TEMPLATES_SAVE_OPEN; ++msgId)
        FrameSubscribe(listener, msgId);
    const uint32_t PLAYER_FLAGS = 0x40;
    const uint32_t PLAYER_FLAG_PVP = 0x800;
    const struct {
        uint32_t player;  // 7 may not wear player-versus-player equipment, 8 may
        uint32_t shown;
        uint32_t key;
        const char* asked;
    } cases[] = {
        {7, GM_INT_TEMPLATES_DIALOGS, 209, ""},
        {7, GM_INT_TEMPLATES_DIALOGS, 210, "load 0 1"},
        {7, GM_INT_TEMPLATES_DIALOGS, 211, "manage 2"},
        {7, GM_INT_TEMPLATES_DIALOGS, 212, ""},
        {7, GM_INT_TEMPLATES_DIALOGS, 213, "save 0 1"},
        {7, TEMPLATES_DIALOG_LOAD_SKILL, 210, "close 3"},
        {7, TEMPLATES_DIALOG_LOAD_SKILL, 213, "save 0 1"},
        {7, TEMPLATES_DIALOG_MANAGE, 211, "close 4"},
        {8, GM_INT_TEMPLATES_DIALOGS, 209, "load 1 1"},
        {8, GM_INT_TEMPLATES_DIALOGS, 212, "save 1 1"},
        {8, TEMPLATES_DIALOG_SAVE_EQUIP, 212, "close 5"},
    };
    for (uint32_t player : {7u, 8u}) {
        const uint32_t flags = PLAYER_FLAGS | (player == 8 ? PLAYER_FLAG_PVP : 0);
        GmItemTestReceive(CharMsgGetTables(), {88, player, 30 + player, 0, 6, flags, 0, 'K' | ('e' << 16), 0});
        MissionCliSetMapInfo(player, KEYS_MAP, MISSION_MAP_OUTPOST, 1, 0, 0);
        for (const auto& c : cases) {
            if (c.player != player)
                continue;
            s_templateAsked.clear();
            s_templateShown = c.shown;
            EXPECT_TRUE(Down(c.key));
            std::string asked;
            for (const std::string& message : s_templateAsked)
                asked += message;
            EXPECT_EQ(asked, c.asked) << "key " << c.key << " of player " << player;
        }
    }
    FrameDestroy(listener);
}

namespace {

const uint32_t KEY_CANCEL = 175;
const uint32_t WIRE_CANCEL_ACTION = 38;
const uint32_t WIRE_STOP_AT = 69;

// The cancel key pressed twice with the player's character alive and standing.
class CancelKeyWire : public VnWireWorld<GmItemWindowTest> {
public:
    void Act() override {
        const uint32_t view = FrameCreate(0, 0, 6, FrameDefProc, nullptr, L"GmView");
        for (int press = 0; press < 2; ++press)
            GmViewKeyDown(view, {KEY_CANCEL, 0, 0});
        FrameDestroy(view);
    }
};

}  // namespace

// A cancel also stops the character where it stands; the server hears of the stop only when the
// character moved since the last one.
TEST(GmKeysWireTest, TheCancelKeyStopsTheCharacterWhereItStands) {
    VnWireExpect<CancelKeyWire>(WIRE_CANCEL_ACTION, WIRE_STOP_AT, "38 []|69 [[1000.0, 1000.0], 0]|38 []|");
}
