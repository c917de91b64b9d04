// For the interface's test programs only: the environment every one of them runs in.
#pragma once

#include <gtest/gtest.h>

#include <optional>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/installreg.h"
#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/download/dnarchive_test.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "engine/frame/frdevice_test.h"
#include "engine/gr/grdevice.h"
#include "testkit/child.h"

// One store of preferences over an archive of the program's own, an event context on the test
// thread and the frame toolkit, as the UI runs in the program.
class UiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        m_archive.emplace(L"uiprefs.dat");
        PrefInitialize();
        // The language rules read the installed territory; the test prefix has none.
        InstallRegistryFolderInit();
        PropContextSet(PropContextCreate(PROP_CONTEXT_INTERACTIVE));
        TimeSetContextTime(ExeTimeGetFileTime(), ExeClockMs());
        FrameTestShareDevice();
    }
    // Runs once the shared device has ended (testkit/ending.h).
    void TearDown() override { m_archive.reset(); }

private:
    std::optional<CTestContentArchive> m_archive;
};

