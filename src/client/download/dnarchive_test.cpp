// The content archive's references: opened once, held by counted references, closed by the last
// release; an archive that cannot be opened is tried 10 times before the error window shows.
#include "client/download/dnarchive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/winui.h"

namespace {

class ArchiveRefTest : public testing::Test {
protected:
    void TearDown() override { ArchiveTestSetPath(nullptr, 500); }
};

TEST_F(ArchiveRefTest, OpensOnceAndClosesWithTheLastReference) {
    std::wstring path = TestScratchFile(L"Kv.dat");
    ArchiveTestSetPath(path.c_str(), 1);
    ASSERT_TRUE(ArchiveOpenRef(true));
    HArchive archive = ArchiveGetInterface();
    EXPECT_TRUE(archive);
    EXPECT_TRUE(ArchiveOpenRef(true));
    EXPECT_TRUE(ArchiveOpenRef(false));
    EXPECT_EQ(archive, ArchiveGetInterface());
    ArchiveReleaseRef();
    ArchiveReleaseRef();
    EXPECT_EQ(archive, ArchiveGetInterface());
    ArchiveReleaseRef();
    EXPECT_TRUE(TestPathExists(path));
    // Closed: the file can be opened as an archive again.
    ASSERT_TRUE(ArchiveOpenRef(true));
    ArchiveReleaseRef();
}

// While commits wait to be asked for, a written file's data reaches the disk without the table
// that names it; switching back commits the table at once. The disk is read from the Linux side,
// past the archive's sharing.
TEST_F(ArchiveRefTest, SwitchingCommitsBackOnWritesWhatWasPending) {
    std::wstring path = TestScratchFile(L"commit.dat");
    ArchiveTestSetPath(path.c_str(), 1);
    ASSERT_TRUE(ArchiveOpenRef(true));
    auto onDisk = [&path] {
        LinuxResult sum = LinuxRun({"coreutils"}, "sha256sum < " + LinuxQuote(LinuxPathOf(path)));
        EXPECT_EQ(sum.exitCode, 0) << sum.err;
        return sum.out;
    };
    ArchiveCommitDefault(false);
    const std::string content = "a file written while commits wait";
    HFile file = FileOpenArchiveId(nullptr, 0x4001, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, content.data(), uint32_t(content.size())));
    HandleClose(file);
    // Writes reach the disk asynchronously: it is read once it has stopped changing.
    std::string pending = onDisk();
    for (int read = 0; read < 100; ++read) {
        ExeSleep(50);
        std::string now = onDisk();
        if (now == pending)
            break;
        pending = now;
    }
    ArchiveCommitDefault(true);
    bool committed = false;
    for (int read = 0; read < 200 && !committed; ++read) {
        committed = onDisk() != pending;
        if (!committed)
            ExeSleep(50);
    }
    EXPECT_TRUE(committed);
    ArchiveReleaseRef();
}

// The repair window as the screen shows it: its bar filled as far as the repair got, the window
// gone once the repair is done.
TEST_F(ArchiveRefTest, TheRepairWindowShowsHowFarTheRepairGotAndGoesWhenDone) {
    ArchiveRepairProgress(1, 4);
    ArchiveRepairProgress(2, 4);
    void* window = OsWindowGetActive();
    ASSERT_TRUE(window);
    LinuxResult shown = LinuxRunX({"xdotool"}, "xdotool search --sync --onlyvisible --name Kestravel");
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    for (int pump = 0; pump < 20; ++pump) {
        OsWindowPumpMessages(false);
        ExeSleep(10);
    }
    int left = 0, top = 0;
    ASSERT_TRUE(TestWindowClientOrigin(window, &left, &top));
    // The bar lies at (80, 330)-(404, 334): half of it is filled.
    auto crop = [&](int x, int width) {
        return " \\( +clone -crop " + std::to_string(width) + "x2+" + std::to_string(left + x) + "+" +
               std::to_string(top + 331) + " +repage -format '%[fx:mean]\\n' -write info: +delete \\)";
    };
    std::string shot = LinuxQuote(LinuxPathOf(TestScratchFile(L"repair.png")));
    LinuxResult screen = LinuxRun({"imagemagick"}, "import -window root " + shot + " && convert " + shot +
                                                       crop(90, 140) + crop(252, 140) + " null:");
    ASSERT_EQ(screen.exitCode, 0) << screen.err;
    double filled = 0, empty = 0;
    ASSERT_EQ(std::sscanf(screen.out.c_str(), "%lf %lf", &filled, &empty), 2) << screen.out;
    EXPECT_NEAR(filled, 0x46 / 255.0, 0.02);
    EXPECT_GT(empty, 0x70 / 255.0);
    ArchiveRepairProgress(4, 4);
    EXPECT_FALSE(OsWindowPumpMessages(false));
}

TEST_F(ArchiveRefTest, AReferenceWithoutOpeningKeepsShutdownBalanced) {
    EXPECT_TRUE(ArchiveOpenRef(false));
    ArchiveReleaseRef();
}

TEST_F(ArchiveRefTest, AnArchiveThatCannotBeOpenedIsTriedTenTimesThenShown) {
    // A folder where the archive should be: no attempt can open it.
    std::wstring folder = TestScratchFolder() + L"Kv.dat";
    ASSERT_TRUE(TestMakeFolder(folder));
    ArchiveTestSetPath(folder.c_str(), 1);
    CTestLogCapture log;
    std::thread player([] {
        LinuxResult result = LinuxRunX({"xdotool"},
                                       "xdotool search --sync --onlyvisible --name Kestravel "
                                       "windowfocus --sync %1 mousemove --window %1 10 40 click 1 "
                                       "sleep 0.5 key Return");
        EXPECT_EQ(0, result.exitCode) << result.err;
    });
    EXPECT_FALSE(ArchiveOpenRef(true));
    player.join();
    ArchiveReleaseRef();
    size_t attempts = 0;
    for (const std::wstring& line : log.Lines())
        attempts += line.find(L"Download: the archive cannot be opened") != std::wstring::npos;
    EXPECT_EQ(10u, attempts);
}

}  // namespace
