// Installing from discs: the percent shown across a series, no disc folder, a series of one disc
// copied into the content archive, and a wrong disc answered by the player with the right one.
#include "client/download/dndisc.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "base/os/win32/install/install_test.h"
#include "base/os/win32/installreg.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/download/dnarchive.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/files.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/registry.h"

namespace {

const uint32_t DISC_FILE_ID = 0x3001;
const char DISC_FILE_CONTENT[] = "content from the disc";

// Each expectation is the percent of the whole series, rounded down. Halfway through a first disc
// that holds 100 of 300 bytes is 50 of 300, so 16; the second disc starts at 100 of 300, so 33.
// Copying 90 of 80 bytes still gives 100, and so does a zero for the bytes to copy or for the
// series.
TEST(DiscCopyPercent, SecondDiscStartsAtTheFirstsShareAndNeverPasses100) {
    const struct {
        uint64_t copied, toCopy, start, part, series;
        uint32_t percent;
    } cases[] = {
        {0, 50, 0, 100, 300, 0},       {50, 100, 0, 100, 300, 16},   {0, 80, 100, 100, 300, 33},
        {80, 80, 100, 100, 300, 66},   {80, 80, 200, 100, 300, 100}, {90, 80, 200, 100, 300, 100},
        {5, 0, 0, 100, 100, 100},      {1, 2, 0, 10, 0, 100},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.percent, IDiscCopyPercent(c.copied, c.toCopy, c.start, c.part, c.series)) << c.copied;
}

// A failed assertion returns from this helper only; the test that called it goes on and is
// reported as failed.
void WriteText(const std::wstring& path, const std::string& text) {
    HFile file = FileOpen(path.c_str(), FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, text.data(), uint32_t(text.size())));
    HandleClose(file);
}

// Lays out a disc in a scratch folder: the archive part in Disc\Data, the place for the
// description beside that folder, and a separate content archive as the target of the copy.
class DiscInstallTest : public testing::Test {
protected:
    void SetUp() override {
        InstallTestInit();
        m_base = TestScratchFolder();
        m_disc = m_base + L"Disc\\Data";
        ASSERT_TRUE(TestMakeFolder(m_base + L"Disc"));
        ASSERT_TRUE(TestMakeFolder(m_disc));
        HArchive part = ArchiveOpen((m_disc + L"\\Kv.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(part);
        HFile file = FileOpenArchiveId(part, DISC_FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        // sizeof counts the terminating zero, so the tests compare with a string built from the
        // same length.
        ASSERT_TRUE(FileWrite(file, DISC_FILE_CONTENT, sizeof(DISC_FILE_CONTENT)));
        HandleClose(file);
        HandleClose(part);
        m_content = m_base + L"content.dat";
        ArchiveTestSetPath(m_content.c_str(), 1);
        // InstallFromDisc needs the content archive open, and the path has to be set before this
        // reference opens it.
        ASSERT_TRUE(ArchiveOpenRef(true));
    }
    void TearDown() override {
        ArchiveReleaseRef();
        ArchiveTestSetPath(nullptr, 500);
    }
    std::wstring Ini() const { return m_base + L"Disc\\CDROM.ini"; }

    std::wstring m_base, m_disc, m_content;
};

TEST_F(DiscInstallTest, NoDiscFolderHasNothingToInstall) {
    CTestRegistryValueSwap cd(TEST_REGISTRY_USER, InstallGetRegistryFolder(), L"CD", L"");
    EXPECT_TRUE(InstallFromDisc());
}

TEST_F(DiscInstallTest, SeriesOfOneDiscIsCopiedIntoTheContentArchive) {
    CTestRegistryValueSwap cd(TEST_REGISTRY_USER, InstallGetRegistryFolder(), L"CD", m_disc);
    WriteText(Ini(), "[CDROM]\r\nBytes=100,100\r\nDisc=1,1\r\nChapter=2\r\n");
    ASSERT_TRUE(InstallFromDisc());
    EXPECT_EQ(std::string(DISC_FILE_CONTENT, sizeof(DISC_FILE_CONTENT)),
              TestReadArchiveFile(ArchiveGetInterface(), DISC_FILE_ID));
}

// The drive first holds disc 2 of the series; the player puts in disc 1, whose description names
// five discs, and confirms: the series keeps the one disc its first description named.
TEST_F(DiscInstallTest, WrongDiscAsksAgainAndTheFirstDescriptionHolds) {
    CTestRegistryValueSwap cd(TEST_REGISTRY_USER, InstallGetRegistryFolder(), L"CD", m_disc);
    WriteText(Ini(), "[CDROM]\r\nBytes=50,100\r\nDisc=2,1\r\nChapter=4\r\n");
    std::string ini = LinuxQuote(LinuxPathOf(Ini()));
    // InstallFromDisc does not return until the right disc is in or the window is closed, so the
    // player acts from a second thread.
    std::thread player([ini] {
        // The && chain keeps the order: wait for the visible window, click into it, rewrite the
        // description as disc 1, and only then press Return. Confirming before the rewrite would
        // present disc 2 again.
        LinuxResult result = LinuxRunX({"xdotool"},
                                       "xdotool search --sync --onlyvisible --name Kestravel windowfocus --sync %1 "
                                       "mousemove --window %1 10 40 click 1 sleep 1 && "
                                       "printf '[CDROM]\\nBytes=100,777\\nDisc=1,5\\nChapter=4\\n' > " +
                                           ini + " && xdotool search --onlyvisible --name Kestravel key Return");
        EXPECT_EQ(0, result.exitCode) << result.err;
    });
    EXPECT_TRUE(InstallFromDisc());
    // Joined before the test ends: destroying a thread that is still joinable would terminate the
    // process.
    player.join();
    EXPECT_EQ(std::string(DISC_FILE_CONTENT, sizeof(DISC_FILE_CONTENT)),
              TestReadArchiveFile(ArchiveGetInterface(), DISC_FILE_ID));
}

// Mutated descriptions are read as a disc is, and what was read drives the progress shown.
TEST(DiscDescriptionFuzz, ReaderTakesAnyText) {
    std::wstring base = TestScratchFolder();
    std::wstring folder = base + L"Data";
    ASSERT_TRUE(TestMakeFolder(folder));
    std::wstring ini = base + L"CDROM.ini";
    // One well-formed description, three discs of 650000000 bytes adding up to 1950000000, and one
    // with a quoted number, the largest 64-bit value, disc 0 of 0 and a negative chapter.
    const std::vector<std::string> samples = {
        "[CDROM]\r\nBytes=650000000,1950000000\r\nDisc=2,3\r\nChapter=1\r\n",
        "[CDROM]\nBytes=\"1\",18446744073709551615\nDisc=0,0\nChapter=-7\n"};
    TestFuzz(samples, 0x1162, 200, [&](const uint8_t* data, size_t bytes) {
        // Built from pointer and length, so zero bytes inside the mutated text reach the file too.
        WriteText(ini, std::string(reinterpret_cast<const char*>(data), bytes));
        DiscDescription description = {};
        // No result is compared: the test is that neither the reader nor the percent arithmetic
        // crashes on what the text held.
        if (IDiscReadDescription(folder.c_str(), &description))
            IDiscCopyPercent(description.partBytes / 2, description.partBytes, description.seriesBytes / 3,
                             description.partBytes, description.seriesBytes);
    });
}

}  // namespace
