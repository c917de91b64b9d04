// Shared by the composite data tests: composite data files made by the outside writer
// (tools/cpswriter) and a scratch archive as the default archive.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "base/rtl/file.h"
#include "testkit/child.h"
#include "testkit/linux.h"

// The composite data file the writer makes of the JSON description `json`.
inline std::string CpsTestWrite(const std::string& json) {
    LinuxResult result = LinuxRun({"python3"},
                                  "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/cpswriter/cpswriter.py") +
                                      " - -",
                                  json);
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

class CpsTestArchive : public ::testing::Test {
protected:
    void SetUp() override {
        uint32_t error = 0;
        m_path = TestScratchFolder() + L"Kv.dat";
        m_archive = ArchiveOpen(m_path.c_str(), FILE_OPEN_WRITE, &error, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
    }
    void TearDown() override { CloseArchive(); }

    void CloseArchive() {
        if (m_archive)
            HandleClose(m_archive);
        m_archive = nullptr;
    }

    void Put(uint32_t id, const std::string& bytes) {
        HFile file = FileOpenArchiveId(nullptr, id, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
        HandleClose(file);
    }

    std::wstring m_path;
    HArchive m_archive = nullptr;
};
