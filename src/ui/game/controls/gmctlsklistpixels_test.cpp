// The skill list as the player sees it: a list of the generated constant skills drawn by Wine's
// Direct3D 9 device and read back, a group header's toggle clearing its entries' region, an
// entry's hover art showing, the disabled menus drawn; regions compared by ImageMagick. The
// header's click, the entry's hover and the pick of "elite" in the sort menu also come from the
// X server's pointer, moved by xdotool, each in a process of its own.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/os/win32/osinput.h"
#include "client/pref/prefint.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlview.h"
#include "engine/event/eventcontext.h"
#include "engine/event/eventinput.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "testkit/winui.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/controls/gmctlsklist_test.h"
#include "ui/game/controls/gmctlsklistint.h"
#include "ui/game/controls/gmctltexturecache_test.h"
#include "ui/game/gmforms_test.h"
#include "ui/uiapi.h"
#include "ui/uictldropmenu.h"
#include "ui/uipixels_test.h"

namespace {

const uint32_t SK_PIXELS_BACKGROUND = 0xFF000080;
const uint32_t SK_PIXELS_ICON = 0xFF404040;
// The hover art, a flat red: where it shows, red rises over the icon's grey.
const uint32_t SK_PIXELS_HOVER_ART = 144753;
const uint32_t SK_PIXELS_SORT_ELITE = 3;
const uint32_t SK_PIXELS_GROUP_OTHER = 1;

class GmCtlSkListPixelTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        // The group headers' own form: without it a header lays out with no height to click.
        GmTestLoadProgramForms();
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, SK_PIXELS_SORT_ELITE);
        PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, SKILL_LIST_VIEW_LARGE);
        UiPixelPutArchiveFile(SK_PIXELS_HOVER_ART, UiPixelFlatArt("#FF0000", 64, "dxt5"));
        m_list = FrameCreate(0, GM_CTL_SK_LIST_STYLE_COMPACT | FRAME_STYLE_FILL_PARENT, 0, GmCtlSkListProc, nullptr,
                             nullptr);
        FrameSendMessage(m_list, GM_CTL_SK_LIST_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(SK_LIST_TEST_AGENT)),
                         nullptr);
        FrameSendMessage(m_list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, reinterpret_cast<void*>(uintptr_t(2)), nullptr);
        // Skills that are not elite: one group, the list's only one.
        for (uint32_t skill = 1, added = 0; skill < CONST_SKILLS && added < 4; ++skill) {
            if (ConstSkillGet(skill)->flags & SKILL_FLAG_ELITE)
                continue;
            GmCtlSkListEntry entry = {skill, 0};
            FrameSendMessage(m_list, GM_CTL_SK_LIST_MSG_ADD, &entry, nullptr);
            ++added;
        }
    }
    void TearDown() override {
        FrameDestroy(m_list);
        UiPixelTest::TearDown();
    }
    uint32_t Group() const {
        uint32_t groups = CtlViewGetPageFrame(FrameGetChild(m_list, GM_CTL_SK_LIST_CHILD_GROUPS));
        return CtlFrameListGetItemFrameId(groups, SK_PIXELS_GROUP_OTHER);
    }
    uint32_t Entries() const { return FrameGetChild(Group(), GM_CTL_SK_LIST_GROUP_CHILD_ENTRIES); }
    std::string Drawn() {
        std::vector<uint32_t> pixels = DrawInterface(SK_PIXELS_BACKGROUND);
        return std::string(reinterpret_cast<const char*>(pixels.data()), pixels.size() * 4);
    }
    // The rectangle of `frame` in back-buffer pixels as ImageMagick's geometry.
    static std::string Geometry(uint32_t frame) {
        const MathRect& rect = IFrameGet(frame)->rect.client;
        Vec2 root = FrameGetRootSize();
        int x1 = int(std::ceil(rect.x1 / root.x * UI_PIXELS)), x2 = int(std::floor(rect.x2 / root.x * UI_PIXELS));
        int top = int(std::ceil((root.y - rect.y2) / root.y * UI_PIXELS));
        int bottom = int(std::floor((root.y - rect.y1) / root.y * UI_PIXELS));
        return std::to_string(x2 - x1) + "x" + std::to_string(bottom - top) + "+" + std::to_string(x1) + "+" +
               std::to_string(top);
    }
    // The pixels that differ (ImageMagick's absolute error count) between `before` and `after`
    // within `geometry`; with an empty `after`, between `before` and the background colour.
    static long Differing(const std::string& before, const std::string& after, const std::string& geometry) {
        const std::string raw = "-size " + std::to_string(UI_PIXELS) + "x" + std::to_string(UI_PIXELS) + " -depth 8 bgra:";
        char ground[16];
        snprintf(ground, sizeof(ground), "#%06X", unsigned(SK_PIXELS_BACKGROUND & 0xFFFFFF));
        std::string second = after.empty() ? "convert -size " + geometry.substr(0, geometry.find('+')) + " xc:'" +
                                                 ground + "' $t/b.png"
                                           : "convert " + raw + "$t/b -crop " + geometry + " +repage -alpha off $t/b.png";
        std::string command = "t=$(mktemp -d) && head -c " + std::to_string(before.size()) + " > $t/a && cat > $t/b && convert " +
                              raw + "$t/a -crop " + geometry + " +repage -alpha off $t/a.png && " + second +
                              " && compare -metric AE -fuzz 2% $t/a.png $t/b.png null: 2>&1; rm -rf $t";
        LinuxResult result = LinuxRun({"imagemagick"}, command, before + after);
        EXPECT_FALSE(result.out.empty()) << result.err;
        return result.out.empty() ? -1 : std::stol(result.out);
    }

    // Hands what the device's window received to the toolkit, through the input layer, and lays
    // the interface out for it.
    static void PumpInput() {
        bool quit = false;
        while (OsInputPumpMessage(&quit)) {
        }
        EventContext* context = IEventContextCurrent();
        EventInputStep(&context->queue);
        IEventDrain(context);
        IFrameLayoutPass();
    }
    // The X server's pointer moved to the middle of `frame`, then `then` (xdotool's words, such as
    // " click 1"); the input travels through the device's window and the input layer to the
    // toolkit until `done` answers true.
    template <class Done>
    static bool PointAt(uint32_t frame, const std::string& then, Done done) {
        void* window = GrDeviceGetWindow(nullptr);
        int originX = 0, originY = 0;
        if (!window || !TestWindowClientOrigin(window, &originX, &originY))
            return false;
        // The window's own news (its size, its place) first: they lay the interface out anew.
        PumpInput();
        const MathRect& rect = IFrameGet(frame)->rect.client;
        Vec2 root = FrameGetRootSize();
        int x = originX + int((rect.x1 + rect.x2) / 2 / root.x * UI_PIXELS);
        int y = originY + int((root.y - (rect.y1 + rect.y2) / 2) / root.y * UI_PIXELS);
        LinuxResult clicked = LinuxRun({"xdotool"}, "xdotool mousemove " + std::to_string(x) + " " +
                                                        std::to_string(y) + " sleep 0.2" + then);
        if (clicked.exitCode != 0) {
            std::fprintf(stderr, "xdotool: %s\n", clicked.err.c_str());
            return false;
        }
        // Generous: Wine hands the X server's events over as its messages are pumped.
        for (int round = 0; round < 500 && !done(); ++round) {
            PumpInput();
            Sleep(20);
        }
        return done();
    }

    // What the pointer over `entry` did to its middle pixel, as the process's last words.
    [[noreturn]] void HoverAndReport(uint32_t entry) {
        std::vector<uint32_t> plain = DrawInterface(SK_PIXELS_BACKGROUND);
        const MathRect& rect = IFrameGet(entry)->rect.client;
        Vec2 middle = {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
        uint32_t before = PixelAt(plain, middle);
        bool moved = PointAt(entry, "", [] { return IFrameMouseOver() != nullptr; });
        uint32_t hovered = PixelAt(DrawInterface(SK_PIXELS_BACKGROUND), middle);
        std::fprintf(stderr, "moved %d redder %d\n", int(moved),
                     int((hovered >> 16 & 0xFF) > (before >> 16 & 0xFF) + 32));
        EndProcess();
    }
    // Sorted by attribute, with an elite skill among the others, the list is sorted by elite
    // through the sort menu's button and item, clicked by the X server's pointer; the preference
    // and the groups' order are the process's last words.
    [[noreturn]] void SortByEliteAndReport() {
        PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, SKILL_LIST_SORT_ATTRIBUTE);
        for (uint32_t skill = 1; skill < CONST_SKILLS; ++skill) {
            if (ConstSkillGet(skill)->flags & SKILL_FLAG_ELITE) {
                GmCtlSkListEntry entry = {skill, 0};
                FrameSendMessage(m_list, GM_CTL_SK_LIST_MSG_ADD, &entry, nullptr);
                break;
            }
        }
        Drawn();
        uint32_t drop = FrameGetChild(FrameGetChild(m_list, GM_CTL_SK_LIST_CHILD_SORT_MENU), 0);
        uint32_t button = 0;
        FrameSendMessage(drop, UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
        bool opened = PointAt(button, " click 1", [drop] {
            uint32_t menu = FrameGetChild(drop, UI_CTL_DROP_MENU_CHILD_LIST);
            return menu && FrameIsShown(menu);
        });
        uint32_t menu = FrameGetChild(drop, UI_CTL_DROP_MENU_CHILD_LIST);
        uint32_t item = 0, code = 0, eliteItem = 0;
        CtlFrameListGetItemRelative(menu, CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(menu, CTL_FRAMELIST_NEXT, code, &item, &code)) {
            if (FrameGetUserData(item) == SK_PIXELS_SORT_ELITE)
                eliteItem = item;
        }
        bool chosen = eliteItem && PointAt(eliteItem, " click 1", [] {
            return PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD) == SK_PIXELS_SORT_ELITE;
        });
        std::string groups;
        uint32_t groupList = CtlViewGetPageFrame(FrameGetChild(m_list, GM_CTL_SK_LIST_CHILD_GROUPS));
        CtlFrameListGetItemRelative(groupList, CTL_FRAMELIST_FIRST, 0, &item, &code);
        for (; item; CtlFrameListGetItemRelative(groupList, CTL_FRAMELIST_NEXT, code, &item, &code))
            groups += std::to_string(code) + " ";
        std::fprintf(stderr, "opened %d chosen %d value %u stored %u groups %s\n", int(opened), int(chosen),
                     PrefGetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD),
                     IPrefStoredValue(PREF_VALUE_SKILL_LIST_SORT_METHOD), groups.c_str());
        EndProcess();
    }
    // As a death test's child ends: at once, leaving the device to the process's end.
    [[noreturn]] static void EndProcess() {
        std::fflush(stderr);
        TerminateProcess(GetCurrentProcess(), 0);
        std::abort();
    }

    SkListTestChoices m_choices;
    SkListTestCharacters m_characters;
    GmCtlTextureCacheCountingLoader m_loader{SK_PIXELS_ICON};
    uint32_t m_list = 0;
};

// The header's toggle closes the group: the region its entries took shows the ground alone.
TEST_F(GmCtlSkListPixelTest, ToggledHeaderClearsItsEntriesRegion) {
    ASSERT_TRUE(Group());
    std::string open = Drawn();
    const std::string region = Geometry(Entries());
    EXPECT_GT(Differing(open, "", region), 0);
    FrameNotify(FrameGetChild(Group(), GM_CTL_SK_LIST_GROUP_CHILD_HEADER), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    EXPECT_FALSE(FrameIsShown(Entries()));
    std::string closed = Drawn();
    EXPECT_GT(Differing(open, closed, region), 0);
    EXPECT_EQ(Differing(closed, "", region), 0);
}

// The same through the X server: the pointer clicks the header's expand button, and the region
// clears. In a process of its own: the input layer learns the window's place, size and focus from
// the messages of the window's making, which only the first test of a process sees.
TEST_F(GmCtlSkListPixelTest, XServerClickOnAHeaderClearsItsEntriesRegion) {
    ASSERT_TRUE(Group());
    EXPECT_EXIT(
        {
            std::string open = Drawn();
            const std::string region = Geometry(Entries());
            const uint32_t entries = Entries();
            const uint32_t header = FrameGetChild(Group(), GM_CTL_SK_LIST_GROUP_CHILD_HEADER);
            bool clicked = PointAt(FrameGetChild(header, UI_CTL_GROUP_HEADER_CHILD_CHECK), " click 1",
                                   [entries] { return !FrameIsShown(entries); });
            std::string closed = Drawn();
            std::fprintf(stderr, "clicked %d changed %d cleared %d\n", int(clicked),
                         int(Differing(open, closed, region) > 0), int(Differing(closed, "", region) == 0));
            EndProcess();
        },
        ::testing::ExitedWithCode(0), "clicked 1 changed 1 cleared 1\n");
}

// Hovering an entry adds its red hover art over the icon's grey.
TEST_F(GmCtlSkListPixelTest, HoveredEntryShowsTheHoverArt) {
    uint32_t entry = 0, code = 0;
    CtlFrameListGetItemRelative(Entries(), CTL_FRAMELIST_FIRST, 0, &entry, &code);
    ASSERT_TRUE(entry);
    std::vector<uint32_t> plain = DrawInterface(SK_PIXELS_BACKGROUND);
    const MathRect& rect = IFrameGet(entry)->rect.client;
    Vec2 middle = {(rect.x1 + rect.x2) / 2, (rect.y1 + rect.y2) / 2};
    uint32_t before = PixelAt(plain, middle);
    IFrameSend(IFrameGet(entry), FRAME_MSG_MOUSE_OVER, reinterpret_cast<void*>(uintptr_t(1)), nullptr);
    uint32_t hovered = PixelAt(DrawInterface(SK_PIXELS_BACKGROUND), middle);
    EXPECT_GT(int(hovered >> 16 & 0xFF), int(before >> 16 & 0xFF) + 32) << Hex(before) << " " << Hex(hovered);
}

// The same through the X server, in a process of its own: the pointer over an entry brings the
// hover art's red.
TEST_F(GmCtlSkListPixelTest, XServerPointerOverAnEntryShowsTheHoverArt) {
    uint32_t entry = 0, code = 0;
    CtlFrameListGetItemRelative(Entries(), CTL_FRAMELIST_FIRST, 0, &entry, &code);
    ASSERT_TRUE(entry);
    EXPECT_EXIT(HoverAndReport(entry), ::testing::ExitedWithCode(0), "moved 1 redder 1\n");
}

// "Elite" picked in the sort menu with the X server's pointer, in a process of its own: the value
// is 3, stored as 7, and the elite group comes first.
TEST_F(GmCtlSkListPixelTest, XServerPickOfEliteInTheSortMenuRegroups) {
    EXPECT_EXIT(SortByEliteAndReport(), ::testing::ExitedWithCode(0), "opened 1 chosen 1 value 3 stored 7 groups 0 1 \n");
}

// The sort and view menus draw disabled as enabled.
TEST_F(GmCtlSkListPixelTest, DisabledMenusDraw) {
    FrameEnable(FrameGetChild(m_list, GM_CTL_SK_LIST_CHILD_SORT_MENU), false);
    FrameEnable(FrameGetChild(m_list, GM_CTL_SK_LIST_CHILD_VIEW_MENU), false);
    EXPECT_FALSE(Drawn().empty());
}

}  // namespace
