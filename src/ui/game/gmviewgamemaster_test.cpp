// A game master's keys as the toolkit routes them to the in-game view, beside a field that has the
// focus: the developer keys take Ctrl and Shift with their letters, and nothing a player types into
// the field.
#include <gtest/gtest.h>

#include <cmath>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>

#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/logqueue.h"
#include "base/rtl/path.h"
#include "client/agent/agentint.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref_test.h"
#include "engine/const/constkey.h"
#include "engine/controls/ctledit.h"
#include "engine/map/map.h"
#include "engine/map/mapint.h"
#include "engine/map/mapquery.h"
#include "engine/map/mapupdate.h"
#include "engine/map/mapvis.h"
#include "engine/model/model.h"
#include "engine/services/postproc/postproc.h"
#include "testkit/logcapture.h"
#include "ui/game/gmview_test.h"
#include "ui/uictledit.h"

namespace {

const uint32_t PREF_CONCISE = 50;
const uint32_t SERVER_FLAGS_GAME_MASTER = 4;
const uint32_t SERVER_FLAGS_PLAYER = 0;
const uint32_t CTRL_SHIFT = KEY_MOD_CTRL | KEY_MOD_SHIFT;
const wchar_t TYPED_NAME[] = L"Wren Ashdown";

// The Enter notifications of its one child, an edit line.
uint32_t s_enters;

uint32_t FieldParentProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_NOTIFY && static_cast<const FrameNotifyRecord*>(data)->notifyId == CTLEDIT_NOTIFY_ENTER)
        ++s_enters;
    return FrameDefProc(hdr, data, result);
}

class GmViewGameMasterTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        PrefTestInitializeOnce();
        // Every key also counts as the action the default key map binds to it, as in the program.
        FrameGetKeyRemap(KEYS, m_remap);
        FrameSetKeyRemap(KEYS, ConstKeyGetDefaultMap());
        s_enters = 0;
    }
    void TearDown() override {
        MissionCliSetServerFlags(SERVER_FLAGS_PLAYER);
        LeaveMap();
        FrameSetKeyRemap(KEYS, m_remap);
        GmViewTest::TearDown();
    }

    // An edit line in a frame of the view's, laid out where nothing covers it.
    uint32_t Field() {
        const uint32_t parent = FrameCreate(View(), 0, 0, FieldParentProc, nullptr, nullptr);
        FrameSetRect(parent, Vec2{100, 100}, Vec2{300, 40});
        const uint32_t field = FrameCreate(parent, 0, 0, UiCtlEditProc, nullptr, nullptr);
        FrameSetRect(field, Vec2{0, 0}, Vec2{300, 40});
        IFrameLayoutPass();
        return field;
    }
    // Key `key` pressed with `modifiers`, its character `typed` (none for 0) and its release, as
    // the window's input brings them.
    static void Key(uint32_t key, uint32_t modifiers, wchar_t typed = 0) {
        const EventKey event = {key, 0, modifiers};
        const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(event), nullptr, nullptr};
        IFrameOnKeyDown(&hdr, &event);
        if (typed) {
            const EventKey character = {uint32_t(typed), 0, modifiers};
            IFrameOnChar(&hdr, &character);
        }
        IFrameOnKeyUp(&hdr, &event);
    }
    // `text` typed letter by letter, capitals with Shift, then Return.
    static void TypeAndReturn(const std::wstring& text) {
        for (wchar_t c : text) {
            if (c == L' ')
                Key(KEY_SPACE, 0, c);
            else
                Key(uint32_t(std::towupper(c)), std::iswupper(c) ? KEY_MOD_SHIFT : 0, c);
        }
        Key(KEY_ENTER, 0);
    }
    static std::wstring Text(uint32_t field) {
        std::wstring text(CtlEditGetTextLength(field) + 1, L'\0');
        CtlEditGetText(field, text.data(), uint32_t(text.size()));
        text.resize(text.size() - 1);
        return text;
    }

    uint32_t m_remap[KEYS] = {};
};

}  // namespace

// The game server makes the player a game master; Ctrl+Shift+D held flips the concise skill texts
// and its release flips them back; the server makes him a player again. At each step a name typed
// into the focused field, Ctrl+Shift's letters among them, stays whole there and its Return reaches
// the field.
TEST_F(GmViewGameMasterTest, AGameMastersKeysLeaveAFocusedFieldItsLettersAndReturn) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    PrefSetFlag(PREF_CONCISE, 0);
    const uint32_t field = Field();
    const struct {
        uint32_t serverFlags;
        bool quickToggle;
    } steps[] = {
        {SERVER_FLAGS_GAME_MASTER, false},
        {SERVER_FLAGS_GAME_MASTER, true},
        {SERVER_FLAGS_PLAYER, false},
    };
    uint32_t enters = 0;
    for (const auto& step : steps) {
        MissionCliSetServerFlags(step.serverFlags);
        if (step.quickToggle) {
            const EventKey d = {'D', 0, CTRL_SHIFT};
            const EventHdr hdr = {EVENT_MODE_SOURCE, 0, sizeof(d), nullptr, nullptr};
            IFrameOnKeyDown(&hdr, &d);
            EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 1u) << "Ctrl+Shift+D held";
            IFrameOnKeyUp(&hdr, &d);
            EXPECT_EQ(PrefGetFlag(PREF_CONCISE), 0u) << "Ctrl+Shift+D released";
        }
        FrameSendMessage(field, CTLEDIT_MSG_SET_TEXT, const_cast<wchar_t*>(L""), nullptr);
        FrameSetFocus(field);
        ASSERT_EQ(FrameGetFocus(), field);
        TypeAndReturn(TYPED_NAME);
        EXPECT_EQ(Text(field), TYPED_NAME)
            << "server flags " << step.serverFlags << " quick toggle " << step.quickToggle;
        EXPECT_EQ(s_enters, ++enters) << "server flags " << step.serverFlags << " quick toggle " << step.quickToggle;
    }
}

namespace {

uint32_t s_devKeyView;

uint32_t Child(uint32_t code) {
    return FrameGetChild(s_devKeyView, code);
}

// The screen effect as the post-processing leaves it after its blend: its blend and wave strength.
std::pair<float, float> SettledScreenEffect() {
    for (int step = 0; step < 100; ++step)
        PostProcEffectUpdate(0.05f);
    const PostProcOutputs& out = PostProcGetOutputs();
    return {out.blend, out.wave[0]};
}

}  // namespace

// A game master's Ctrl+Shift with F3 forces full model detail and a second press lets it go; F5 and
// F6 open and close the developer sound and text dialogs; F7 steps through the screen-effect
// presets 1 to 8 and then turns the effect off; V switches map preference 0.
TEST_F(GmViewGameMasterTest, AGameMastersDeveloperKeysToggleWhatTheyName) {
    const uint32_t F3 = KEY_F1 + 2, F5 = KEY_F1 + 4, F6 = KEY_F1 + 5, F7 = KEY_F1 + 6;
    EnterMap();
    s_devKeyView = View();
    ASSERT_NE(s_devKeyView, 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    const int32_t detail = ModelTestGetFullDetailCount();
    const uint32_t visDebug = MapGetPref(MAP_PREF_VIS_DEBUG);
    const struct {
        const char* what;
        uint32_t key;
        std::function<bool()> done;
    } cases[] = {
        {"F3 forces full detail", F3, [&] { return ModelTestGetFullDetailCount() == detail + 1; }},
        {"F3 again lets it go", F3, [&] { return ModelTestGetFullDetailCount() == detail; }},
        {"F5 opens the sound dialog", F5, [] { return Child(16) != 0; }},
        {"F5 again closes it", F5, [] { return Child(16) == 0; }},
        {"F6 opens the text dialog", F6, [] { return Child(17) != 0; }},
        {"F6 again closes it", F6, [] { return Child(17) == 0; }},
        {"V switches the visibility debug view", 'V', [&] { return MapGetPref(MAP_PREF_VIS_DEBUG) != visDebug; }},
        {"V again switches it back", 'V', [&] { return MapGetPref(MAP_PREF_VIS_DEBUG) == visDebug; }},
    };
    for (const auto& c : cases) {
        Key(c.key, CTRL_SHIFT);
        EXPECT_TRUE(c.done()) << c.what;
    }
    // Presets 1 to 8 by their wave strengths, then off.
    const float waves[] = {0.04f, 0.01f, 0.01f, 0.04f, 0.04f, 0.02f, 0.01f, 0.01f};
    PostProcResetBase();
    for (float wave : waves) {
        Key(F7, CTRL_SHIFT);
        const auto [blend, strength] = SettledScreenEffect();
        EXPECT_NEAR(blend, 1.0f, 1e-3f) << wave;
        EXPECT_NEAR(strength, wave, 1e-4f);
    }
    Key(F7, CTRL_SHIFT);
    EXPECT_NEAR(SettledScreenEffect().first, 0.0f, 1e-3f) << "after the eighth";
}

// A game master's Ctrl+Shift+S puts every agent the client predicts back where the server has it.
TEST_F(GmViewGameMasterTest, AGameMastersCtrlShiftSResynchronisesTheAgents) {
    const AgentId agent = 9;
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    AddChar(agent, 50, 60);
    IAgentFind(WORLD_ASYNC, agent)->m_point.position = {300, 400};
    Key('S', CTRL_SHIFT);
    const Vec2 predicted = IAgentFind(WORLD_ASYNC, agent)->m_point.position;
    EXPECT_EQ(predicted.x, 50.0f);
    EXPECT_EQ(predicted.y, 60.0f);
}

namespace {

// The mouse moved to `point` of the root, as the window's input brings it.
void MoveMouse(Vec2 point) {
    const Vec2 root = FrameGetRootSize();
    const EventMouse event = {5, 0, point.x / root.x, point.y / root.y, 0, 0};
    const EventHdr hdr = {EVENT_MODE_SOURCE, EVENT_MOUSE_MOVE, sizeof(event), nullptr, nullptr};
    IFrameOnMouseMove(&hdr, &event);
}

Vec2 Middle() {
    const Vec2 root = FrameGetRootSize();
    return {root.x / 2, root.y / 2};
}

// The camera looks down at the ground east of the view's character: the middle of the screen is
// (450, 50) on the ground.
void LookAtGround() {
    const float ground = MapGetTerrainAltitude({50, 50}, 0);
    GrTransformIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, 1.3f, 48000, 4.0f / 3.0f, GR_PERSPECTIVE_VERTICAL);
    GrTransformIdentity(GR_TRANSFORM_VIEW);
    const Vec3 eye = {50, 50, ground - 800}, target = {450, 50, ground}, up = {0, 0, -1};
    GrTransformLookAt(GR_TRANSFORM_VIEW, eye, target, up);
    // The map readies its ground for that camera, as the view's frame does.
    Vec3 direction;
    MapUpdate(0, eye, target, up, &direction);
}

}  // namespace

// A game master's Ctrl+Shift with PageUp walks to the next start of the map's first list and
// PageDown to the one before, round its ends. An empty list walks nowhere, and without a map none
// of the map's keys does anything.
TEST_F(GmViewGameMasterTest, AGameMastersMoveKeysWalkToTheMapsStartsAndUnderTheMouse) {
    const uint32_t T = 'T';
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    TArray<MapMissionStart>& starts = MapGetCurrent()->mission.starts[0];
    starts.SetCount(0);
    for (float x : {100.0f, 300.0f, 500.0f})
        starts.Add({x, x + 1, 0, 0});
    const struct {
        uint32_t key;
        float x, y;
    } cases[] = {
        {KEY_PAGE_UP, 300, 301},   {KEY_PAGE_UP, 500, 501},   {KEY_PAGE_UP, 100, 101},
        {KEY_PAGE_DOWN, 500, 501}, {KEY_PAGE_DOWN, 300, 301},
    };
    GmWalkRequestLog::Take(GM_WALK_REQUEST_STRAIGHT);
    const auto walk = [](uint32_t key) {
        Key(key, CTRL_SHIFT);
        const std::vector<GmWalkRequest> walks = GmWalkRequestLog::Take(GM_WALK_REQUEST_STRAIGHT);
        EXPECT_EQ(walks.size(), 1u) << key;
        return walks.empty() ? Vec2{NAN, NAN} : walks[0].point.position;
    };
    for (const auto& c : cases) {
        const Vec2 to = walk(c.key);
        EXPECT_NEAR(to.x, c.x, 1) << c.key;
        EXPECT_NEAR(to.y, c.y, 1) << c.key;
    }
    starts.SetCount(0);
    Key(KEY_PAGE_UP, CTRL_SHIFT);
    EXPECT_TRUE(GmWalkRequestLog::Take(GM_WALK_REQUEST_STRAIGHT).empty()) << "an empty list";
    // As leaving the world ends them: the agent views, then the map.
    AvShutdown();
    MapDestroy();
    for (uint32_t key : {uint32_t(KEY_PAGE_UP), uint32_t(KEY_PAGE_DOWN), T, uint32_t('O'), uint32_t('K'), uint32_t('P'),
                         uint32_t(KEY_F2), uint32_t(KEY_F8), uint32_t(KEY_F11)})
        Key(key, CTRL_SHIFT);
    EXPECT_TRUE(GmWalkRequestLog::Take(GM_WALK_REQUEST_STRAIGHT).empty()) << "no map";
}

// A game master's Ctrl+Shift with O shows the path overlay on the terrain, P the path maps'
// outline, F8 the terrain's debug drawing, F2 switches the vis data's heights and F4 the models'
// debug flag, each back with a second press; K says that occluders are not drawn here.
TEST_F(GmViewGameMasterTest, AGameMastersDebugKeysSwitchTheMapsDisplaysBothWays) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    Map* map = MapGetCurrent();
    const struct {
        uint32_t key;
        std::function<bool()> state;
    } cases[] = {
        {'O', [map] { return map->pathOverlayShown != 0; }},
        {'P', [map] { return map->path->debugModel != nullptr; }},
        {KEY_F8, [map] { return map->terrain->debugDraw != 0; }},
        {KEY_F2, [] { return MapVisTestGetHeights(); }},
        {KEY_F4, [] { return ModelTestGetDebug(); }},
    };
    for (const auto& c : cases) {
        const bool before = c.state();
        Key(c.key, CTRL_SHIFT);
        EXPECT_NE(c.state(), before) << c.key;
        Key(c.key, CTRL_SHIFT);
        EXPECT_EQ(c.state(), before) << c.key << " again";
    }
    CTestLogCapture log;
    Key('K', CTRL_SHIFT);
    EXPECT_EQ(log.Count(L"Occlusion plane rendering is only enabled for Dev. build versions."), 1u);
}

// A game master's Ctrl+Shift+F11 names the prop under the mouse, or says that there is none.
TEST_F(GmViewGameMasterTest, AGameMastersF11SaysWhetherAPropIsUnderTheMouse) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    LookAtGround();
    IFrameLayoutPass();
    FrameCacheInvalidate();
    MoveMouse(Middle());
    CTestLogCapture log;
    Key(KEY_F11, CTRL_SHIFT);
    EXPECT_EQ(log.Count(L"No prop intersection found"), 1u);
}

// A game master's Ctrl+Shift+A saves the log kept in memory, what was logged before the key
// included, to AvError.log in the data folder, and says so.
TEST_F(GmViewGameMasterTest, AGameMastersCtrlShiftASavesTheLogToAvErrorLog) {
    EnterMap();
    ASSERT_NE(View(), 0u);
    MissionCliSetServerFlags(SERVER_FLAGS_GAME_MASTER);
    wchar_t dataDir[MAX_PATH];
    wchar_t path[MAX_PATH];
    OsGetDataDir(MAX_PATH, dataDir);
    PathAddFilename(path, dataDir, L"AvError.log", MAX_PATH);
    FileDelete(path, nullptr);
    // The program keeps its log in memory while a reader is open, as its start-up opens one.
    LogQueueReader* reader = LogQueueOpen(0);
    LogMsgUnicode(1, L"Agent 12 lost its view \u00e9");
    CTestLogCapture log;
    Key('A', CTRL_SHIFT);
    LogQueueClose(reader);
    EXPECT_EQ(log.Count(L"AgentView log saved to disk"), 1u);
    std::ifstream file(std::filesystem::path(path), std::ios::binary);
    const std::string saved((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    file.close();
    FileDelete(path, nullptr);
    EXPECT_NE(saved.find("(1) Agent 12 lost its view \xC3\xA9\r\n"), std::string::npos) << saved;
}
