#include "ui/uiscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/install/install.h"
#include "base/os/win32/oskeys.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/path.h"
#include "client/agentview/avapi.h"
#include "client/comm/commcli.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "param/param.h"
#include "testkit/files.h"
#include "testkit/linux.h"
#include "ui/uipixels_test.h"
#include "ui/uiroot.h"

namespace {

std::vector<std::wstring> s_screenshotNotices;

uint32_t NoticeListenerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT) {
        const auto& print = *static_cast<const CommChatPrint*>(data);
        EXPECT_EQ(print.commType, 10u);
        s_screenshotNotices.push_back(print.text);
        return 0;
    }
    return FrameDefProc(hdr, data, result);
}

std::wstring ScreensFolder() {
    wchar_t folder[MAX_PATH];
    InstallGetUserDataPath(folder, MAX_PATH);
    PathAddFilename(folder, folder, L"Screens", MAX_PATH);
    return folder;
}

std::wstring InScreens(const wchar_t* name) {
    wchar_t path[MAX_PATH];
    PathAddFilename(path, ScreensFolder().c_str(), name, MAX_PATH);
    return path;
}

// The lock file beside the Screens folder, the user's data folder made first when missing.
std::wstring ScreensLockFile() {
    wchar_t folder[MAX_PATH];
    InstallGetUserDataPath(folder, MAX_PATH);
    PathCreateDirectory(folder, PATH_DIR_ALL);
    return ScreensFolder() + L".lock";
}

void Touch(const std::wstring& path) {
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    HandleClose(file);
}

// The Screens folder emptied, or a file standing in its place.
void ClearScreens() {
    TArray<PathFindRecord> files;
    PathFindFiles(&files, InScreens(L"*").c_str(), PATH_FIND_FILE);
    for (const PathFindRecord& file : files)
        PathDeleteFile(file.path);
    PathRemoveDirectory(ScreensFolder().c_str(), 0);
    PathDeleteFile(ScreensFolder().c_str());
}

// The Screens folder lies in the documents every test program shares: the program's other shard,
// running beside this one, takes its turn with it test by test.
class UiScreenshotTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        ClearScreens();
        s_screenshotNotices.clear();
        m_listener = FrameCreate(0, 0, 0, NoticeListenerProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
    }
    void TearDown() override {
        FrameDestroy(m_listener);
        ParamSetFlag(PARAM_FLAG_BMP, 0);
        ClearScreens();
        UiPixelTest::TearDown();
    }
    // A screenshot of a frame cleared to `colour`, taken as the root frame takes one.
    void Shoot(uint32_t colour, bool keepUi = true) {
        UiScreenshotBegin(keepUi);
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &colour);
        UiScreenshotComplete();
        GrDeviceEndFrame(nullptr);
    }
    CTestFileLock m_screensLock{ScreensLockFile()};
    uint32_t m_listener = 0;
};

// The next name is one above the highest number present; past 999 the lowest free number from 1,
// 0 never; with every number taken, none.
TEST_F(UiScreenshotTest, TheNextNumberFollowsTheHighestThenFillsTheFirstGap) {
    const struct {
        std::vector<const wchar_t*> present;
        const wchar_t* expected;
    } cases[] = {
        {{}, L"kv001.jpg"},
        {{L"kv001.jpg", L"kv007.jpg"}, L"kv008.jpg"},
        {{L"kv001.jpg", L"kv999.jpg"}, L"kv002.jpg"},
        {{L"kv999.bmp", L"kv002.jpg"}, L"kv001.jpg"},
        {{L"kv000.jpg"}, L"kv001.jpg"},
        {{L"kv12a.jpg", L"kv5.jpg"}, L"kv013.jpg"},
    };
    for (const auto& c : cases) {
        ClearScreens();
        PathCreateDirectory(ScreensFolder().c_str(), PATH_DIR_ALL);
        for (const wchar_t* name : c.present)
            Touch(InScreens(name));
        wchar_t path[MAX_PATH];
        ASSERT_TRUE(UiScreenshotMakePath(MAX_PATH, path));
        EXPECT_EQ(std::wstring(path), InScreens(c.expected));
    }
    ClearScreens();
    PathCreateDirectory(ScreensFolder().c_str(), PATH_DIR_ALL);
    // Made on the Linux side: a thousand file creations through Wine take long on a loaded machine.
    LinuxResult made = LinuxRun({}, "cd " + LinuxQuote(LinuxPathOf(ScreensFolder())) +
                                         " && for n in $(seq -w 1 999); do : >kv$n.jpg; done");
    ASSERT_EQ(made.exitCode, 0) << made.err;
    wchar_t path[MAX_PATH];
    EXPECT_FALSE(UiScreenshotMakePath(MAX_PATH, path));
}

// The picture is a JPEG of the client's size in the colour drawn, and the chat names it; with the
// "bmp" flag the same picture is a 24-bit BMP, pixel for pixel, as ImageMagick reads both.
TEST_F(UiScreenshotTest, TheBackBufferBecomesAJpegOrWithTheFlagABmp) {
    Shoot(0xFF3366CC);
    ASSERT_EQ(s_screenshotNotices.size(), 1u);
    std::wstring jpeg = InScreens(L"kv001.jpg");
    EXPECT_EQ(s_screenshotNotices[0], TextEncodeArgs(1862, TEXT_PARAM_STR1, jpeg.c_str(), TEXT_PARAM_END));
    LinuxResult read = LinuxRun({"imagemagick"}, "identify -format '%m %w %h %[fx:int(255*mean.r+.5)] "
                                                 "%[fx:int(255*mean.g+.5)] %[fx:int(255*mean.b+.5)]' " +
                                                     LinuxQuote(LinuxPathOf(jpeg)));
    ASSERT_EQ(read.exitCode, 0) << read.err;
    unsigned width = 0, height = 0, r = 0, g = 0, b = 0;
    char kind[8] = {};
    ASSERT_EQ(std::sscanf(read.out.c_str(), "%7s %u %u %u %u %u", kind, &width, &height, &r, &g, &b), 6) << read.out;
    EXPECT_STREQ(kind, "JPEG");
    EXPECT_EQ(width, UI_PIXELS);
    EXPECT_EQ(height, UI_PIXELS);
    EXPECT_TRUE(NearColour(0x3366CC, r << 16 | g << 8 | b, 3));

    ParamSetFlag(PARAM_FLAG_BMP, 1);
    Shoot(0xFF3366CC);
    ASSERT_EQ(s_screenshotNotices.size(), 2u);
    std::wstring bmp = InScreens(L"kv002.bmp");
    EXPECT_EQ(s_screenshotNotices[1], TextEncodeArgs(1862, TEXT_PARAM_STR1, bmp.c_str(), TEXT_PARAM_END));
    read = LinuxRun({"imagemagick"}, "identify -format '%m %w %h %z %[channels] %k\\n' " +
                                         LinuxQuote(LinuxPathOf(bmp)) + " && convert -size 200x200 xc:'#3366CC' "
                                         "ref.png && compare -metric AE ref.png " + LinuxQuote(LinuxPathOf(bmp)) +
                                         " null: 2>&1");
    ASSERT_EQ(read.exitCode, 0) << read.err << read.out;
    EXPECT_EQ(read.out, "BMP3 200 200 8 srgb 1\n0");
}

// As the root frame's procedure hands on the rendered-frame message.
uint32_t ScreenshotRootProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_RENDERED)
        UiRootOnRendered(hdr->frameId);
    return FrameDefProc(hdr, data, result);
}

// The root's screenshot key begins a picture, with Shift one without the interface; the next
// rendered frame writes it and brings the interface back, and later frames write nothing.
TEST_F(UiScreenshotTest, TheRootsKeyShootsTheNextRenderedFrame) {
    uint32_t root = FrameCreate(0, 0, 0, ScreenshotRootProc, nullptr, nullptr);
    const uint32_t screenshotKey = 174;
    for (uint32_t modifiers : {0u, KEY_MOD_SHIFT}) {
        s_screenshotNotices.clear();
        UiRootOnKeyDown(root, FrameMsgKey{screenshotKey, 0, modifiers});
        EXPECT_TRUE(UiScreenshotIsPending()) << modifiers;
        EXPECT_EQ(FrameIsUiShown(), modifiers == 0) << modifiers;
        for (uint32_t frame = 0; frame < 2; ++frame) {
            const uint32_t colour = 0xFF3366CC;
            GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &colour);
            IFramePublish(FRAME_MSG_RENDERED, nullptr, 0);
            GrDeviceEndFrame(nullptr);
        }
        EXPECT_FALSE(UiScreenshotIsPending()) << modifiers;
        EXPECT_TRUE(FrameIsUiShown()) << modifiers;
        EXPECT_EQ(s_screenshotNotices.size(), 1u) << modifiers;
    }
    FrameDestroy(root);
}

// A file where the folder should be: no picture, the failure told on the notice channel; the
// interface, cursor and picture settings come back whatever happened.
TEST_F(UiScreenshotTest, AFileInPlaceOfTheFolderWritesNothingAndRestoresEverything) {
    Touch(ScreensFolder());
    AvPrefSet(AV_PREF_SHADOWS, 1);
    UiScreenshotBegin(false);
    EXPECT_TRUE(UiScreenshotIsPending());
    EXPECT_FALSE(FrameIsUiShown());
    EXPECT_FALSE(FrameIsCursorShown());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 3u);
    UiScreenshotBegin(true);  // a second key while pending changes nothing
    UiScreenshotComplete();
    EXPECT_FALSE(UiScreenshotIsPending());
    ASSERT_EQ(s_screenshotNotices.size(), 1u);
    EXPECT_EQ(s_screenshotNotices[0], TextEncode(1863));
    EXPECT_TRUE(FrameIsUiShown());
    EXPECT_TRUE(FrameIsCursorShown());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 1u);

    AvPrefSet(AV_PREF_SHADOWS, 4);
    UiScreenshotBegin(true);
    EXPECT_TRUE(FrameIsUiShown());
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 4u);
    UiScreenshotComplete();
    EXPECT_EQ(AvPrefGet(AV_PREF_SHADOWS), 4u);
}

}  // namespace
