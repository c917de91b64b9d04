// Shared by the model tests: model files written by the outside writer (tools/mdlwriter), a
// scratch archive as the default archive, and a game clock the tests move by hand.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/riff.h"
#include "base/rtl/time.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/gameclock.h"
#include "testkit/linux.h"

// The downloaded model file the writer makes of the JSON description `json`. The writer's file
// depends on the description alone, and each run of it is a Linux process started through Wine,
// while many fixtures write the same model for every test: a program runs it once per description.
inline std::string MdlTestWrite(const std::string& json) {
    static std::map<std::string, std::string> s_written;
    const auto written = s_written.find(json);
    if (written != s_written.end())
        return written->second;
    LinuxResult result = LinuxRun({"python3"},
                                  "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/mdlwriter/mdlwriter.py") +
                                      " - -",
                                  json);
    EXPECT_EQ(0, result.exitCode) << result.err;
    if (result.exitCode == 0)
        s_written.emplace(json, result.out);
    return result.out;
}

// The data of chunk `id` of the container `file`; empty when absent.
inline std::string MdlTestChunk(const std::string& file, uint32_t id) {
    HRiff riff = RiffOpen(0, uint32_t(file.size()), file.data());
    if (!riff)
        return std::string();
    uint32_t bytes = 0;
    const void* data = RiffChunkLock(riff, id, &bytes);
    std::string chunk(static_cast<const char*>(data), data ? bytes : 0);
    if (data)
        RiffChunkUnlock(riff, id);
    HandleClose(riff);
    return chunk;
}

// A scratch archive as the default archive, and a game clock starting at `startMs`.
class MdlTestWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // The default archive is set, and cleared by its close, outside any property context.
        uint32_t error = 0;
        m_archive = ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), ArchiveFlags(), &error, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        m_clock.emplace(TEST_GAME_CLOCK_START, StartMs());
    }
    void TearDown() override {
        m_clock.reset();
        HandleClose(m_archive);
    }
    virtual uint32_t ArchiveFlags() const { return FILE_OPEN_WRITE; }
    virtual uint32_t StartMs() const { return 5000; }

    void Put(uint32_t id, uint8_t stream, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, id, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }
    std::string Get(uint32_t id, uint8_t stream) { return TestReadArchiveFile(m_archive, id, stream); }
    std::wstring IdName(uint32_t id) {
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(id, name);
        return name;
    }

    std::optional<CTestGameClock> m_clock;
    HArchive m_archive = nullptr;
};
