// For the in-game view's tests of the words its windows show: English of one string file in the
// default archive, and the decoding run until what a test waits for has arrived.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "strfile/strfile.h"

// The one string file holds the texts of ids 0 to GM_TEST_TEXTS - 1.
const uint32_t GM_TEST_TEXTS = 1024;
const uint32_t GM_TEST_TEXTS_FILE = 0x7300;

// Makes English the language, with `texts` its only ones; the file is in the archive already, so
// nothing is downloaded.
inline void GmTestUseTexts(const std::map<uint32_t, std::wstring>& texts) {
    ASSERT_TRUE(texts.empty() || texts.rbegin()->first < GM_TEST_TEXTS);
    const std::string bytes = StrFileBuild(texts, 0, GM_TEST_TEXTS);
    HFile file = FileOpenArchiveId(nullptr, GM_TEST_TEXTS_FILE, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(GM_TEST_TEXTS_FILE, name);
    const wchar_t* files[] = {name};
    TextSetDownloadFunc([](uint32_t) {}, GM_TEST_TEXTS);
    TextSetLanguageFiles(LANGUAGE_ENGLISH, 1, files);
    TextSetLanguage(LANGUAGE_ENGLISH);
}

// Runs the decoding until `done` answers true, a few seconds at most; answers `done`.
inline bool GmTestAwaitTexts(const std::function<bool()>& done) {
    for (int i = 0; i < 4000 && !done(); ++i) {
        TextUpdate(32);
        if (!done())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}
