/*
 * Checks that missing content is reported once and that the memory of it is bounded, by comparing
 * captured log lines with exact text. Both tests feed items through LogMissingId and
 * LogMissingName, repeat some of them, and look at what reached the capture. The memory is one
 * static shared by the whole process, so the fixture empties it around each test.
 */
#include "base/rtl/logmissing.h"

#include <gtest/gtest.h>

#include <string>

#include "testkit/logcapture.h"

namespace {

class LogMissingTest : public testing::Test {
protected:
    // Without this, an item reported by an earlier test would count as known and its expected line
    // would be absent.
    void SetUp() override { LogMissingTestReset(); }
    void TearDown() override { LogMissingTestReset(); }
    CTestLogCapture m_log{CTestLogCapture::WITH_MISSING_CONTENT};
};

TEST_F(LogMissingTest, EachItemIsReportedOnceWithItsKindAndCaller) {
    LogMissingId(LOG_MISSING_TEXT, 38887, "ShowMenu");
    // The caller is not part of the key, so the first function to ask is the one named.
    LogMissingId(LOG_MISSING_TEXT, 38887, "ShowMenuAgain");
    LogMissingName(LOG_MISSING_FORM, L"GmView-Popup", "OpenPopup");
    LogMissingName(LOG_MISSING_FORM, L"GmView-Popup", "OpenPopup");
    LogMissingId(LOG_MISSING_FILE, 164483, "LoadPicture");
    // The same number as another kind is another item.
    LogMissingId(LOG_MISSING_FILE, 38887, "LoadPicture");
    EXPECT_EQ(m_log.Lines(), (std::vector<std::wstring>{
                                 L"Missing content: text 38887, asked for by ShowMenu",
                                 L"Missing content: form GmView-Popup, asked for by OpenPopup",
                                 L"Missing content: archive file 164483, asked for by LoadPicture",
                                 L"Missing content: archive file 38887, asked for by LoadPicture",
                             }));
}

TEST_F(LogMissingTest, AFloodIsBoundedAndSaysSoOnce) {
    for (uint32_t id = 0; id < LOG_MISSING_MAX; ++id)
        LogMissingId(LOG_MISSING_TEXT, id, "Flood");
    // A full memory still knows what it holds: no overflow until a new item comes.
    LogMissingId(LOG_MISSING_TEXT, 7, "Flood");
    EXPECT_EQ(m_log.Lines().size(), LOG_MISSING_MAX);
    for (uint32_t id = LOG_MISSING_MAX; id < LOG_MISSING_MAX + 50; ++id)
        LogMissingId(LOG_MISSING_TEXT, id, "Flood");
    // All kinds share one limit: a form is turned away too, and silently, since id 1024 already
    // brought the overflow line.
    LogMissingName(LOG_MISSING_FORM, L"Late", "Flood");
    std::vector<std::wstring> lines = m_log.Lines();
    ASSERT_EQ(lines.size(), LOG_MISSING_MAX + 1);
    EXPECT_EQ(lines[LOG_MISSING_MAX - 1],
              L"Missing content: text " + std::to_wstring(LOG_MISSING_MAX - 1) + L", asked for by Flood");
    EXPECT_EQ(lines.back(), L"Missing content: further items go unreported");
    // What was remembered stays reported once.
    LogMissingId(LOG_MISSING_TEXT, 3, "Flood");
    EXPECT_EQ(m_log.Lines().size(), LOG_MISSING_MAX + 1);
}

}  // namespace
