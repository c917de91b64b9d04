/*
 * Checks the interface's shared services, several of them with tables of inputs and expected
 * answers. The services that broadcast a message are observed through a listening frame, which
 * records the addresses it is sent and answers the state query from a variable. District
 * preferences are mostly tested through IUiCalcDistrictPrefs, which takes its inputs as a record
 * and so needs no login or stored preferences. The environment has to be set up before the tests
 * run, since the services use its preferences, event context and frame toolkit.
 */
#include "ui/uiapi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/installreg.h"
#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/frame/frame.h"
#include "engine/lang/lang.h"
#include "engine/net/services/gameterritory.h"
#include "testkit/child.h"
#include "ui/ui_test.h"
#include "ui/uiint.h"

namespace {

// Initialising this pointer registers the environment before main starts the tests. GoogleTest
// owns the object and deletes it, so nothing here may.
const ::testing::Environment* const s_uiEnvironment = ::testing::AddGlobalTestEnvironment(new UiTestEnvironment);

// What a subscriber of the UI's own messages heard.
std::vector<std::string> s_openedUrls;
// Not reset by the fixture: a value set by one test remains for the next one that listens for the
// query.
uint32_t s_answeredState = UI_STATE_NONE;

// Stores the address as a string of its own, because the sender's buffer may be gone when the test
// compares. Messages other than the two go to the default procedure, including those the frame
// gets for itself.
uint32_t ServicesListenProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case UI_MSG_OPEN_URL: s_openedUrls.push_back(static_cast<const char*>(data)); return 0;
    case UI_MSG_QUERY_UI_STATE: *static_cast<uint32_t*>(result) = s_answeredState; return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// Makes the frame on the first Listen, not in SetUp, so a test can first see what a service does
// with nobody listening. TearDown destroys it, so that no listener carries over into another test.
class UiServicesTest : public ::testing::Test {
protected:
    void SetUp() override { s_openedUrls.clear(); }
    void TearDown() override {
        if (m_listener)
            FrameDestroy(m_listener);
    }
    void Listen(uint32_t msgId) {
        // Further calls add subscriptions to the same frame.
        if (!m_listener)
            m_listener = FrameCreate(0, 0, 0, ServicesListenProc, nullptr, nullptr);
        FrameSubscribe(m_listener, msgId);
    }

    uint32_t m_listener = 0;
};

TEST_F(UiServicesTest, StateIsNoneUntilTheGameFrameAnswers) {
    // Must run before Listen: it checks the value UiGetState starts with when no frame answers.
    EXPECT_EQ(UiGetState(), UI_STATE_NONE);
    s_answeredState = UI_STATE_IN_WORLD;
    Listen(UI_MSG_QUERY_UI_STATE);
    EXPECT_EQ(UiGetState(), UI_STATE_IN_WORLD);
}

TEST_F(UiServicesTest, OnlyWebAddressesReachTheRootFrame) {
    Listen(UI_MSG_OPEN_URL);
    UiOpenUrl("https://www.example.com/page");
    // The scheme matches in any case, but the address is passed on as written, capitals included.
    UiOpenUrl("HTTP://Example.com");
    // Addresses from server texts and files: none reaches the browser.
    UiOpenUrl(nullptr);
    UiOpenUrl("");
    UiOpenUrl("file:///c:/windows/system32/calc.exe");
    UiOpenUrl("javascript:alert(1)");
    // Has the right prefix but nothing after it, which the last condition of UiUrlIsWeb refuses.
    UiOpenUrl("http://");
    UiOpenUrl("www.example.com");
    UiOpenUrlW(L"");
    UiOpenUrlW(nullptr);
    // The wide form is converted to UTF-8 before the check: U+00E4 arrives as the two bytes C3 A4.
    UiOpenUrlW(L"https://wiki.example.com/K\u00e4se");
    EXPECT_EQ(s_openedUrls, (std::vector<std::string>{"https://www.example.com/page", "HTTP://Example.com",
                                                      "https://wiki.example.com/K\xc3\xa4se"}));
}

TEST(UiUrl, WikiAnywhereInTheAddress) {
    EXPECT_TRUE(UiUrlIsWiki("https://wiki.example.com/"));
    EXPECT_TRUE(UiUrlIsWiki("https://www.example.com/go/wiki.page"));
    // The dot is part of what is searched for, so a path ending in "/wiki" does not match.
    EXPECT_FALSE(UiUrlIsWiki("https://www.example.com/wiki"));
}

// At (400, 350) the panel is 400 from left and right, 350 from bottom and top, and 0 from both
// centres, so the answer is 0. With noCentre the same ties fall to left and bottom. At (-50, 350)
// it is 50 from the left, 850 from the right and 450 from the centre.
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

// Covers both ends of the table, the first number past it, and -1 and -3 on either side of the
// international -2, which alone among the negatives has a name.
TEST(UiTerritory, NamesByTable) {
    const struct {
        int32_t territory;
        uint32_t text;
    } cases[] = {{0, 2576}, {1, 2580}, {2, 2578}, {3, 2581}, {4, 2579},   {5, 2577},
                 {6, 2577}, {-2, 2575}, {7, 100298}, {-1, 100298}, {-3, 100298}};
    for (const auto& c : cases)
        EXPECT_EQ(UiGetTerritoryText(c.territory), c.text) << c.territory;
}

// Each row gives the last territory and language, the login and home territories, the current
// district's language and whether the map is shared. In the Korea row neither German nor French is
// offered, so the lookup settles on English. In the last row home territory 5 does not match the
// international one, so even a shared map stays in 5.
TEST(UiDistrictPrefs, LastVisitedThenAccountThenCurrentDistrict) {
    const uint32_t EUROPE = 2;
    const uint32_t KOREA = 1;
    const uint32_t NONE = 0xFFFFFFFF;
    const uint32_t INTERNATIONAL = uint32_t(TERRITORY_INTERNATIONAL);
    const struct {
        IUiDistrictPrefInputs inputs;
        int32_t territory;
        uint32_t language;
    } cases[] = {
        // The last visited district where its territory offers its language.
        {{EUROPE, LANGUAGE_GERMAN, 0, 0, LANGUAGE_ENGLISH, false}, 2, LANGUAGE_GERMAN},
        // No stored territory: the login server's, then the home territory.
        {{NONE, LANGUAGE_GERMAN, int32_t(EUROPE), 0, LANGUAGE_ENGLISH, false}, 2, LANGUAGE_GERMAN},
        {{7, LANGUAGE_POLISH, -1, int32_t(EUROPE), LANGUAGE_ENGLISH, false}, 2, LANGUAGE_POLISH},
        // A stored international district counts as none.
        {{INTERNATIONAL, LANGUAGE_ENGLISH, int32_t(KOREA), 0, LANGUAGE_ENGLISH, false}, 1, LANGUAGE_ENGLISH},
        // A language the territory lacks, or none: the current district's when offered, else English.
        {{EUROPE, LANGUAGE_KOREAN, 0, 0, LANGUAGE_FRENCH, false}, 2, LANGUAGE_FRENCH},
        {{EUROPE, 11, 0, 0, LANGUAGE_SPANISH, false}, 2, LANGUAGE_SPANISH},
        {{KOREA, LANGUAGE_GERMAN, 0, 0, LANGUAGE_FRENCH, false}, 1, LANGUAGE_ENGLISH},
        {{EUROPE, NONE, 0, 0, LANGUAGES, false}, 2, LANGUAGE_ENGLISH},
        // Maps played together go to the international district when home is served with it.
        {{EUROPE, LANGUAGE_GERMAN, 0, int32_t(EUROPE), LANGUAGE_ENGLISH, true}, -2, LANGUAGE_ENGLISH},
        {{5, LANGUAGE_ENGLISH, 0, 5, LANGUAGE_ENGLISH, true}, 5, LANGUAGE_ENGLISH},
    };
    for (const auto& c : cases) {
        // 99 is not an expected answer in any row, so a result left unwritten would fail.
        int32_t territory = 99;
        uint32_t language = 99;
        IUiCalcDistrictPrefs(c.inputs, &territory, &language);
        EXPECT_EQ(territory, c.territory) << c.inputs.lastTerritory << "/" << c.inputs.lastLanguage;
        EXPECT_EQ(language, c.language) << c.inputs.lastTerritory << "/" << c.inputs.lastLanguage;
    }
}

TEST(UiDistrictPrefs, MapBeyondTheTableIsServedWithoutTheSharedStep) {
    int32_t territory = 99;
    uint32_t language = 99;
    // The preferences and the login state decide the exact answer, so only upper limits are
    // checked.
    UiGetMissionDistrictPrefs(0xFFFFFFF0, &territory, &language);
    EXPECT_LE(territory, 6);
    EXPECT_LE(language, uint32_t(LANGUAGE_RUSSIAN));
}

TEST(UiSkillIcon, FromTheSkillRecordAndNoneBeyondTheTable) {
    // Includes the last valid id; CONST_SKILLS below is the first one refused. Expecting fileId
    // relies on the alternative content being off or these skills having no alternative icon.
    for (uint32_t skill : {0u, 1u, 100u, CONST_SKILLS - 1})
        EXPECT_EQ(UiGetSkillIcon(skill), ConstSkillGet(skill)->fileId) << skill;
    EXPECT_EQ(UiGetSkillIcon(CONST_SKILLS), 0u);
    EXPECT_EQ(UiGetSkillIcon(0xFFFFFFFF), 0u);
}

// Null is the normal answer, as UI_SOUND_FLAGS asks for no handle; `unique` only adds a flag.
TEST(UiSound, InterfaceSoundsPlayWithoutAHandle) {
    EXPECT_EQ(UiPlaySound(0x7301, false), nullptr);
    EXPECT_EQ(UiPlaySound(0x7301, true), nullptr);
}

TEST(UiPrefRange, EmptyUntilTheOwningWindowWidensIt) {
    // The tournament window spans its two view modes; the skill list's are not widened yet.
    const struct {
        uint32_t pref, minimum, maximum;
    } cases[] = {{0, 0, 1}, {16, 0, 0}, {17, 0, 0}, {18, 0, 0}};
    for (const auto& c : cases) {
        // Starting from 7 and 9 shows that the zeros of an empty range are really written.
        uint32_t minimum = 7;
        uint32_t maximum = 9;
        UiPrefGetRange(c.pref, &minimum, &maximum);
        EXPECT_EQ(minimum, c.minimum) << c.pref;
        EXPECT_EQ(maximum, c.maximum) << c.pref;
    }
}

}  // namespace
