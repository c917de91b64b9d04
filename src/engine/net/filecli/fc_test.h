// For the file client's tests: an archive of their own, manifests, content, and a file server
// played by the test through the client's socketless connections.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/profile.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/filecli/fcint.h"
#include "engine/net/filecli/fcsettings_test.h"
#include "testkit/archive.h"
#include "testkit/child.h"

inline std::string TestWord(uint32_t value) {
    std::string word(4, '\0');
    IFcPutWord(reinterpret_cast<uint8_t*>(&word[0]), value);
    return word;
}

inline uint32_t TestGetWord(const std::string& bytes, size_t at) {
    return at + 4 <= bytes.size() ? IFcGetWord(reinterpret_cast<const uint8_t*>(bytes.data() + at)) : 0;
}

struct TestManifestRecord {
    uint32_t fileId;
    uint32_t baseId;
    std::vector<uint32_t> deps;
};

inline std::string TestManifest(const std::vector<TestManifestRecord>& records) {
    std::string bytes = TestWord(0);
    for (const TestManifestRecord& record : records) {
        bytes += TestWord(record.fileId) + TestWord(record.baseId);
        for (uint32_t dep : record.deps)
            bytes += TestWord(dep);
        bytes += TestWord(0);
    }
    return bytes;
}

// The CRC a file server sends with a file: over its content followed by its id.
inline uint32_t TestFileCrc(const std::string& content, uint32_t fileId) {
    std::string id = TestWord(fileId);
    return CrcCompute(CrcCompute(0, content.data(), content.size()), id.data(), id.size());
}

// A scratch archive, the default archive while it lives, and helpers on its files.
class CTestArchive {
public:
    CTestArchive() : m_folder(TestScratchFolder()) { Open(); }
    ~CTestArchive() { Close(); }

    void Open() {
        uint32_t error = 0;
        m_archive = ArchiveOpen(Path().c_str(), FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(m_archive) << error;
        ArchiveSetDefault(m_archive);
    }
    void Close() {
        if (m_archive)
            HandleClose(m_archive);
        m_archive = nullptr;
    }
    HArchive Handle() const { return m_archive; }
    std::wstring Path() const { return m_folder + L"Kv.dat"; }
    std::wstring Folder() const { return m_folder; }
    FmArchive* Object() const { return static_cast<FmArchive*>(FileGetObject(m_archive)); }

    // Stores `content` as `fileId` and points `baseId` (unless 0) at it.
    void Store(uint32_t fileId, uint32_t baseId, const std::string& content) {
        HFile file = FileOpenArchiveId(m_archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, content.data(), uint32_t(content.size()));
        HandleClose(file);
        if (baseId && baseId != fileId) {
            ASSERT_TRUE(ArchiveLinkFile(Object(), baseId, fileId));
        }
    }
    // The contents of stream `stream` of `id`; empty when absent.
    std::string Read(uint32_t id, uint8_t stream = 0) { return TestReadArchiveFile(m_archive, id, stream); }
    bool Exists(uint32_t id, uint8_t stream = 0) { return FileExistsId(m_archive, id, stream); }
    // The ids that name the same stored data as `id`, {0, 0} when absent.
    std::pair<uint32_t, uint32_t> Names(uint32_t id) {
        uint32_t low = 0, high = 0;
        FileGetLinkRange(m_archive, id, &low, &high);
        return {low, high};
    }
    // Writes the client's settings: the file servers it looks up.
    void StoreSettings(const std::vector<std::wstring>& hosts) { FcTestStoreSettings(hosts); }

private:
    std::wstring m_folder;
    HArchive m_archive = nullptr;
};

// Waits until `done` holds, for at most `timeoutMs`.
inline bool TestWaitUntil(const std::function<bool()>& done, uint32_t timeoutMs = 20000) {
    for (uint32_t start = ExeClockMs(); ExeClockMs() - start < timeoutMs; ExeSleep(2)) {
        if (done())
            return true;
    }
    return done();
}

// Calls FcPoll, as the client's context does every frame, until `done` holds.
inline bool TestPollUntil(const std::function<bool()>& done, uint32_t timeoutMs = 20000) {
    return TestWaitUntil([&] { FcPoll(); return done(); }, timeoutMs);
}
