// The in-game view's test world: the Game frame over a loaded map, a controlled character of a
// player, and the view that entering the map makes.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/os/win32/installreg.h"
#include "base/rtl/handle.h"
#include "base/rtl/url.h"
#include "client/char/cli/chcliapi.h"
#include "client/chat/chatcli.h"
#include "client/download/dnarchive_test.h"
#include "client/item/itemcli.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "engine/event/event.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frcache.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grtransform.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/services/postproc/postprocrender.h"
#include "ui/game/gmcam_test.h"
#include "ui/game/gmchat.h"
#include "ui/game/gmclick_test.h"
#include "ui/game/gmcontext.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmwalk_test.h"
#include "ui/uiapi.h"
#include "ui/uicontext.h"
#include "ui/uigame.h"

const uint32_t VIEW_PLAYER = 31;
const AgentId VIEW_AGENT = 7;
// The map of the road's world, an outpost.
const uint32_t OUTPOST_MAP = 300;

class GmViewTest : public GmCamTest {
protected:
    void SetUp() override {
        // The screens read the content archive, which lives outside the test's context.
        m_content.emplace(L"gmview.dat");
        GmCamTest::SetUp();
        // The language rules read the installed territory, as the program's start sets it up.
        static bool s_registryReady = (InstallRegistryFolderInit(), true);
        (void)s_registryReady;
        // Web links (the help guide's) build their addresses in the language the program sets at
        // start-up.
        UrlSetLanguage(0);
        // The view draws the world on the graphics device.
        m_device = GrDeviceCreate(0, 0, nullptr);
        ASSERT_TRUE(m_device);
        // The Game frame starts with no world and loads its own.
        AvShutdown();
        MapDestroy();
        // A character on the account, so that leaving the map goes back to character select.
        GcCharactersClear();
        GcCharacterAdd(L"Aster Vale")->summaryBytes = 8;
        // Entering the world starts the chat client afresh: no half-typed line of an earlier
        // session waits for this view's chat.
        ChatCliStartup();
        m_game = FrameCreate(0, 0, 2, UiGameProc, nullptr, L"Game");
        FrameSetRect(m_game, Vec2{0, 0}, Vec2{1024, 768});
        MissionTravelStart start = {7, 0, 0};
        FrameBroadcast(UI_MSG_MAP_TRAVEL_START, &start, 0);
        uint32_t accepted = 0;
        MissionMapLoad load = {L"(null)", 300, 0, 0, 0, 0, 0, &accepted};
        FrameBroadcast(UI_MSG_MAP_LOAD, &load, 0);
        ASSERT_TRUE(accepted);
        PrepareMap();
        EventTestAdvance(0);
        AddView(VIEW_AGENT, 50, 50);
        const CharCliClassInfo info = {};
        CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
        AvSetControlledAgent(VIEW_AGENT);
        IMissionCliGetContext()->playerId = VIEW_PLAYER;
        GmWalkRequestLog::Start();
        // The UI context: its memories of the game windows, which the view's frames reach, and the
        // district counts, which leaving the world trims.
        UiContextCreate();
    }
    void TearDown() override {
        FrameDestroy(m_game);
        UiContextDestroy();
        ChatCliShutdown();
        GmWalkRequestLog::Stop();
        IMissionCliGetContext()->playerFlags &= ~PLAYER_FLAG_OBSERVER;
        IMissionCliGetContext()->playerId = 0;
        CharCliPlayerRemove(VIEW_PLAYER);
        // The screen effects keep models made on this device: they go first, as at the program's end.
        PostProcShutdown();
        HandleClose(m_device);
        GmCamTest::TearDown();
        m_content.reset();
    }

    void EnterMap() { FrameBroadcast(UI_MSG_AGENT_INIT_REPORTING, nullptr, 0); }
    void LeaveMap() {
        uint32_t reason = 0;
        FrameBroadcast(UI_MSG_GAME_DISCONNECTED, &reason, 0);
    }
    uint32_t View() const { return FrameGetChild(m_game, UI_GAME_CHILD_GAME_VIEW); }
    // A frame of the world as the frame toolkit runs it: its beginning, then the time and the render.
    void BeginFrame(uint32_t ms) {
        EventTestAdvance(ms);
        EventWake wake = {};
        FrameMsgUpdate update = {float(ms) / 1000, float(ms) / 1000, &wake};
        IFramePublish(FRAME_MSG_UPDATE, &update, 0);
    }
    void EndFrame(uint32_t ms) {
        IFrameTimeStep(ms);
        float elapsed = float(ms) / 1000;
        IFramePublish(FRAME_MSG_RENDER, &elapsed, 0);
    }

    // The mouse moved to `point` of the root and clicked there, as the window's input brings it.
    static void Click(Vec2 point) { GmTestClickAt(point); }

    std::optional<CTestContentArchive> m_content;
    HGrDevice m_device = nullptr;
    uint32_t m_game = 0;
};

// The view that entering the map made, for tests of what reaches it.
class GmViewEnteredTest : public GmViewTest {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        EnterMap();
        m_view = View();
        ASSERT_NE(m_view, 0u);
    }
    void TearDown() override {
        LeaveMap();
        GmViewTest::TearDown();
    }
    uint32_t m_view = 0;
};
