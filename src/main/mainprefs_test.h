// The preferences of a test program, which the program's start-up would have initialised before
// any server message or window reads them.
#pragma once

#include <gtest/gtest.h>

#include "base/rtl/file.h"
#include "client/pref/pref.h"
#include "testkit/child.h"

// The preferences over an archive of the test's own, once for the whole test program.
inline void InitializePreferencesOnce() {
    static bool s_done = false;
    if (s_done)
        return;
    s_done = true;
    HArchive archive = ArchiveOpen(TestScratchFile(L"client.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                   nullptr, nullptr);
    ASSERT_TRUE(archive);
    ArchiveSetDefault(archive);
    PrefInitialize();
}
