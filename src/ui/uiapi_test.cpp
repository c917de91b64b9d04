#include "ui/uiapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/installreg.h"
#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "engine/frame/frame.h"
#include "pref/pref.h"
#include "testkit/child.h"

namespace {

// One store of preferences over an archive of the program's own, an event context on the test
// thread and the frame toolkit, as the UI runs in the program.
class UiEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_archive = ArchiveOpen(TestScratchFile(L"uiprefs.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr,
                                nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        PrefInitialize();
        // The language rules read the installed territory; the test prefix has none.
        InstallRegistryFolderInit();
        PropContextSet(PropContextCreate(PROP_CONTEXT_INTERACTIVE));
        TimeSetContextTime(ExeTimeGetFileTime(), ExeClockMs());
        m_device = GrDeviceCreate(0, 0, nullptr);
        FrameInit(m_device);
    }
    void TearDown() override {
        FrameShutdown();
        HandleClose(m_device);
        PropContextDestroy(PropContextGet());
    }

private:
    HArchive m_archive = nullptr;
    HGrDevice m_device = nullptr;
};

const ::testing::Environment* const s_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiEnvironment);

// What a subscriber of the UI's own messages heard.
std::vector<std::string> s_openedUrls;
uint32_t s_answeredState = UI_STATE_NONE;

uint32_t ServicesListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_OPEN_URL: s_openedUrls.push_back(static_cast<const char*>(data)); return 0;
    case UI_MSG_QUERY_UI_STATE: *static_cast<uint32_t*>(result) = s_answeredState; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

class UiServicesTest : public ::testing::Test {
protected:
    void SetUp() override { s_openedUrls.clear(); }
    void TearDown() override {
        if (m_listener)
            FrameDestroy(m_listener);
    }
    void Listen(uint32_t msgId) {
        if (!m_listener)
            m_listener = FrameCreate(0, 0, 0, ServicesListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, msgId);
    }

    uint32_t m_listener = 0;
};

TEST_F(UiServicesTest, StateIsNoneUntilTheGameFrameAnswers) {
    EXPECT_EQ(UiGetState(), UI_STATE_NONE);
    s_answeredState = UI_STATE_IN_WORLD;
    Listen(UI_MSG_QUERY_UI_STATE);
    EXPECT_EQ(UiGetState(), UI_STATE_IN_WORLD);
}

TEST_F(UiServicesTest, OnlyWebAddressesReachTheRootFrame) {
    Listen(UI_MSG_OPEN_URL);
    UiOpenUrl("https://www.example.com/page");
    UiOpenUrl("HTTP://Example.com");
    // Addresses from server texts and files: none reaches the browser.
    UiOpenUrl(nullptr);
    UiOpenUrl("");
    UiOpenUrl("file:///c:/windows/system32/calc.exe");
    UiOpenUrl("javascript:alert(1)");
    UiOpenUrl("http://");
    UiOpenUrl("www.example.com");
    UiOpenUrlW(L"");
    UiOpenUrlW(nullptr);
    UiOpenUrlW(L"https://wiki.example.com/K\u00e4se");
    EXPECT_EQ(s_openedUrls, (std::vector<std::string>{"https://www.example.com/page", "HTTP://Example.com",
                                                      "https://wiki.example.com/K\xc3\xa4se"}));
}

TEST(UiUrl, WikiAnywhereInTheAddress) {
    EXPECT_TRUE(UiUrlIsWiki("https://wiki.example.com/"));
    EXPECT_TRUE(UiUrlIsWiki("https://www.example.com/go/wiki.page"));
    EXPECT_FALSE(UiUrlIsWiki("https://www.example.com/wiki"));
}

TEST(UiEdgeSnap, NearestEdges) {
    const Vec2 screen = {1000, 800};
    const Vec2 panel = {200, 100};
    const struct {
        Vec2 position;
        bool noCentre;
        uint32_t flags;
    } cases[] = {
        {{400, 350}, false, 0},
        {{400, 350}, true, UI_SNAP_LEFT | UI_SNAP_BOTTOM},
        {{0, 0}, false, UI_SNAP_LEFT | UI_SNAP_BOTTOM},
        {{800, 700}, false, UI_SNAP_RIGHT | UI_SNAP_TOP},
        {{790, 20}, false, UI_SNAP_RIGHT | UI_SNAP_BOTTOM},
        // Centred across, near the top: only the vertical edge.
        {{400, 690}, false, UI_SNAP_TOP},
        // Off the screen on the left still snaps left.
        {{-50, 350}, false, UI_SNAP_LEFT},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(UiCalcEdgeSnap(c.position, panel, screen, c.noCentre), c.flags)
            << c.position.x << "," << c.position.y << " noCentre " << c.noCentre;
    }
}

TEST(UiTerritory, NamesByTable) {
    const struct {
        int32_t territory;
        uint32_t text;
    } cases[] = {{0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579},   {5, 2577},
                 {6, 2577}, {-2, 2575}, {7, 100298}, {-1, 100298}, {-3, 100298}};
    for (const auto& c : cases)
        EXPECT_EQ(UiGetTerritoryText(c.territory), c.text) << c.territory;
}

}  // namespace
