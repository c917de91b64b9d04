// What the text system's tests share: a property context of their own with a text context in it,
// a scratch archive made the default, string files written into it by the string-file writer,
// and decoding until the result arrives.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/os/win32/exe/exe.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"
#include "testkit/child.h"

// The words of a coded string, its terminator included.
inline std::wstring TestWords(const wchar_t* coded) {
    return std::wstring(coded, StrLen(coded) + 1);
}

inline std::wstring TestWords(std::initializer_list<unsigned> words) {
    std::wstring out;
    for (unsigned word : words)
        out += wchar_t(word);
    return out;
}

// What a decode delivered.
struct TestDecoded {
    int calls = 0;
    std::wstring text;
};

inline void TestOnDecoded(void* param, const wchar_t* text) {
    TestDecoded* decoded = static_cast<TestDecoded*>(param);
    ++decoded->calls;
    decoded->text = text;
}

class CTextTest : public ::testing::Test {
protected:
    // Few strings per file keep the files small; the code takes any count. Tests of texts with
    // high ids give their languages more files (m_files) and write only those that hold texts.
    static const uint32_t PER_FILE = 16;
    static const uint32_t FILES = 4;
    uint32_t m_files = FILES;

    void SetUp() override {
        std::wstring path = TestScratchFile(L"text.dat");
        FileDelete(path.c_str(), nullptr);
        m_archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        ArchiveSetDefault(m_archive);
        m_context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
        PropContextSet(m_context);
        s_downloads.clear();
        TextSetDownloadFunc(OnDownload, PER_FILE);
    }

    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        HandleClose(m_archive);
    }

    static uint32_t FileId(uint32_t language, uint32_t file) { return 0x1000 + language * 256 + file; }

    // Gives `language` its m_files string files (written or not).
    void InstallLanguage(uint32_t language) {
        std::vector<std::wstring> names;
        std::vector<const wchar_t*> pointers;
        for (uint32_t i = 0; i < m_files; ++i) {
            wchar_t name[FILE_ID_NAME_CHARS];
            FileMakeIdName(FileId(language, i), name);
            names.push_back(name);
        }
        for (const std::wstring& name : names)
            pointers.push_back(name.c_str());
        TextSetLanguageFiles(language, m_files, pointers.data());
    }

    void WriteFile(uint32_t language, uint32_t file, const std::string& bytes) {
        HFile handle = FileOpenArchiveId(m_archive, FileId(language, file), 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(handle);
        ASSERT_TRUE(FileWrite(handle, bytes.data(), uint32_t(bytes.size())));
        HandleClose(handle);
    }

    // Writes the string files of `language` from `texts`: every file, or with many files only
    // those that hold a text.
    void WriteStrings(uint32_t language, const std::map<uint32_t, std::wstring>& texts,
                      const std::map<uint32_t, uint64_t>& keys = {}) {
        for (uint32_t file = 0; file < m_files; ++file) {
            auto first = texts.lower_bound(file * PER_FILE);
            if (m_files == FILES || (first != texts.end() && first->first < (file + 1) * PER_FILE))
                WriteFile(language, file, StrFileBuild(texts, file * PER_FILE, PER_FILE, keys));
        }
    }

    // Runs the cache until `decoded` has its result, or gives up after a few seconds.
    void Await(const TestDecoded& decoded) {
        for (int i = 0; i < 2000 && !decoded.calls; ++i) {
            TextUpdate(32);
            if (!decoded.calls)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    std::wstring Decode(const wchar_t* coded) {
        TestDecoded decoded;
        TextDecode(coded, TestOnDecoded, &decoded);
        Await(decoded);
        EXPECT_EQ(decoded.calls, 1);
        return decoded.text;
    }

    static void OnDownload(uint32_t fileId) { s_downloads.push_back(fileId); }

    static inline std::vector<uint32_t> s_downloads;
    HArchive m_archive = nullptr;
    PropContext* m_context = nullptr;
};
