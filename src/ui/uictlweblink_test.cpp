#include "ui/uictlweblink.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "base/rtl/url.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frtimer.h"
#include "testkit/linux.h"
#include "ui/uiapi.h"
#include "ui/uiint.h"

namespace {

std::vector<std::string> s_opened;

uint32_t ListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_OPEN_URL) {
        s_opened.push_back(static_cast<const char*>(data));
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::string Wiki(const char* page) {
    char address[512];
    UrlBuild(URL_ID_WIKI, page, sizeof(address), address);
    return address;
}

std::string Fixed(uint32_t urlId) {
    char address[256];
    UrlGet(urlId, sizeof(address), address);
    return address;
}

class UiWebLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        s_opened.clear();
        UrlSetLanguage(0);
        m_listener = FrameCreate(0, 0, 0, ListenerProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_OPEN_URL);
        m_link = FrameCreate(m_listener, 0, 1, UiCtlWebLinkProc, nullptr, nullptr);
        // Map 5 is explorable, map 6 a mission: the generated records need not have both kinds.
        m_maps.resize(MISSIONS);
        for (uint32_t map = 0; map < MISSIONS; ++map)
            m_maps[map] = *ConstMissionGetClientData(map);
        m_maps[5].kind = 2;
        m_maps[6].kind = 1;
        ConstMissionTestSetClientData(m_maps.data());
    }
    void TearDown() override {
        IFrameTooltipHover(nullptr);
        ConstMissionTestSetClientData(nullptr);
        FrameDestroy(m_listener);
    }
    // The address a click on the link opens.
    std::string Click() {
        s_opened.clear();
        FrameNotify(FrameGetChild(m_link, 0), CTLTEXTBTN_NOTIFY_CLICK, 0, nullptr);
        EXPECT_EQ(s_opened.size(), 1u);
        return s_opened.empty() ? std::string() : s_opened.back();
    }
    std::string GuildAddress(const std::wstring& name) {
        FrameSendMessage(m_link, UI_CTL_WEB_LINK_MSG_SET_GUILD, const_cast<wchar_t*>(name.c_str()), nullptr);
        return Click();
    }
    // The coded text of the tooltip shown with the mouse over the link's caption.
    std::wstring Tooltip() {
        IFrameTooltipHover(IFrameGet(FrameGetChild(m_link, 0)));
        uint32_t tip = FrameGetTooltipFrame();
        EXPECT_TRUE(tip);
        TArray<wchar_t> coded;
        if (tip)
            CtlTextMlGetCodedText(FrameGetChild(tip, 0), &coded);
        IFrameTooltipHover(nullptr);
        return coded.Count() ? std::wstring(coded.Ptr()) : std::wstring();
    }
    std::vector<ConstMissionClientData> m_maps;
    uint32_t m_listener = 0;
    uint32_t m_link = 0;
};

void* Id(uint32_t id) {
    return reinterpret_cast<void*>(uintptr_t(id));
}

// Each kind of link opens its page; a map's outpost page whatever the map's kind, its other
// page by its kind; a new link forgets the last.
TEST_F(UiWebLinkTest, EachKindOfLinkOpensItsPage) {
    EXPECT_EQ(Click(), Fixed(URL_ID_SUPPORT));
    UiCtlWebLinkMission explorableOutpost = {5, 0}, explorable = {5, 1}, mission = {6, 1}, missionOutpost = {6, 0};
    const struct {
        uint32_t message;
        void* data;
        std::string expected;
    } cases[] = {
        {UI_CTL_WEB_LINK_MSG_SET_URL, Id(URL_ID_HERALD_LORE), Fixed(URL_ID_HERALD_LORE)},
        {UI_CTL_WEB_LINK_MSG_SET_QUEST, Id(1439), Wiki("Game_link:Quest_1439")},
        {UI_CTL_WEB_LINK_MSG_SET_MISSION, &explorableOutpost, Wiki("Game_link:Outpost_5")},
        {UI_CTL_WEB_LINK_MSG_SET_MISSION, &explorable, Wiki("Game_link:Explorable_5")},
        {UI_CTL_WEB_LINK_MSG_SET_MISSION, &mission, Wiki("Game_link:Mission_6")},
        {UI_CTL_WEB_LINK_MSG_SET_MISSION, &missionOutpost, Wiki("Game_link:Outpost_6")},
        {UI_CTL_WEB_LINK_MSG_SET_SKILL, Id(3432), Wiki("Game_link:Skill_3432")},
        {UI_CTL_WEB_LINK_MSG_SET_PROFESSION, Id(10), Wiki("Game_link:Skills_for_profession_10")},
        {UI_CTL_WEB_LINK_MSG_SET_GUILD, const_cast<wchar_t*>(L"The Old Guard"), Wiki("Guild:The_Old_Guard")},
        {UI_CTL_WEB_LINK_MSG_SET_SKILL, Id(1), Wiki("Game_link:Skill_1")},
    };
    for (const auto& c : cases) {
        FrameSendMessage(m_link, c.message, c.data, nullptr);
        EXPECT_EQ(Click(), c.expected) << c.message;
    }
    uint32_t available = 0;
    FrameSendMessage(m_link, UI_CTL_WEB_LINK_MSG_IS_AVAILABLE, nullptr, &available);
    EXPECT_EQ(available, 1u);
}

// The tooltip names the address without its scheme, a wiki page by the wiki's site alone, and
// follows each new link.
TEST_F(UiWebLinkTest, TheTooltipNamesTheAddressWithoutSchemeAndAWikiPageByItsSite) {
    const std::string support = Fixed(URL_ID_SUPPORT);
    ASSERT_EQ(support.compare(0, 8, "https://"), 0) << support;
    const struct {
        uint32_t message;
        void* data;
        std::wstring expected;
    } cases[] = {
        {UI_CTL_WEB_LINK_MSG_SET_URL, Id(URL_ID_SUPPORT), std::wstring(support.begin() + 8, support.end())},
        {UI_CTL_WEB_LINK_MSG_SET_SKILL, Id(1), L"wiki.kestravel.example"},
        {UI_CTL_WEB_LINK_MSG_SET_GUILD, const_cast<wchar_t*>(L"A B/?"), L"wiki.kestravel.example"},
        {UI_CTL_WEB_LINK_MSG_SET_URL, Id(URL_ID_WIKI), L"wiki.kestravel.example"},
    };
    for (const auto& c : cases) {
        FrameSendMessage(m_link, c.message, c.data, nullptr);
        EXPECT_EQ(Tooltip(), std::wstring(IUiLiteralText(c.expected.c_str()))) << c.message;
    }
}

// A guild's name cannot change the address's path, add a query or a fragment, and comes whole
// even at the longest name whose characters each take three bytes (nine characters escaped), as
// Python's URL parser reads it.
TEST_F(UiWebLinkTest, AGuildNameStaysThePageNameAsPythonParsesIt) {
    std::wstring hangul(31, L'\xD55C');
    std::string script =
        "import sys, urllib.parse\n"
        "for line in sys.stdin.read().split('\\n')[:-1]:\n"
        "    u = urllib.parse.urlsplit(line)\n"
        "    print(repr(u.query), repr(u.fragment), urllib.parse.unquote(u.path.rsplit('/', 1)[1]))\n";
    std::string input = GuildAddress(L"A B/\x00E7?#") + "\n" + GuildAddress(hangul) + "\n";
    LinuxResult parsed = LinuxRun({"python3"}, "PYTHONIOENCODING=utf-8 python3 -c " + LinuxQuote(script), input);
    ASSERT_EQ(parsed.exitCode, 0) << parsed.err;
    std::vector<char> hangulUtf8(StrUtf8Size(hangul.c_str()) + 1);
    StrToUtf8(hangulUtf8.data(), hangul.c_str(), hangulUtf8.size());
    EXPECT_EQ(parsed.out, "'' '' Guild:A_B/\xC3\xA7?#\n'' '' Guild:" + std::string(hangulUtf8.data()) + "\n");
}

}  // namespace
