// The OpenAL tests' fixture: the stand-in library put in place as openal32.dll, its logs, and a
// system that plays through it.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_openal_api.h"
#include "testkit/child.h"

typedef void (*PlayProc)(int32_t);
typedef int32_t (*PlayingProc)();

inline const uint32_t BLOCK = 1024;
inline const int32_t BLOCKS = 4;
inline const int32_t STEREO16 = 0x1103;  // the stand-in's AL_FORMAT_STEREO16

// The stand-in in the test prefix's system folder as openal32.dll, for the fixture's lifetime,
// set up with `devices` and `extensions`; whatever lay there before comes back afterwards.
class AudOpenALTest : public testing::Test {
protected:
    void SetUp() override {
        wchar_t folder[MAX_PATH];
        ASSERT_NE(0u, GetSystemDirectoryW(folder, MAX_PATH));
        m_library = std::wstring(folder) + L"\\openal32.dll";
        m_saved = TestScratchFolder() + L"openal32.saved";
        m_hadLibrary = TestCopyFile(m_library, m_saved);
        ASSERT_TRUE(TestCopyFile(TestProgramFolder() + L"kv_standin_openal.dll", m_library));
        std::wstring log = TestScratchFolder() + L"openal.log";
        m_log = std::string(log.begin(), log.end());
        // A test that ends early leaves its settings and the loaded slots behind: start from none,
        // whichever test ran before.
        for (const char* setting : {"KV_OPENAL_CALL_LOG", "KV_OPENAL_EAX_DATA", "KV_OPENAL_EAX_LOG",
                                    "KV_OPENAL_SLOT_LOADED", "KV_OPENAL_SOURCES", "KV_OPENAL_SOURCE_FLAGS",
                                    "KV_OPENAL_SOURCE_LOG"})
            SetEnvironmentVariableA(setting, nullptr);
        AudOpenALTestResetEaxSlots();
        SetEnvironmentVariableA("KV_OPENAL_LOG", m_log.c_str());
        Configure("Kv Device", "");
    }
    void TearDown() override {
        if (m_hadLibrary)
            TestCopyFile(m_saved, m_library);
        else
            DeleteFileW(m_library.c_str());
    }
    static void Configure(const char* devices, const char* extensions) {
        SetEnvironmentVariableA("KV_OPENAL_DEVICES", devices);
        SetEnvironmentVariableA("KV_OPENAL_EXTENSIONS", extensions);
    }
    // The logged alBufferData blocks of `format`, in call order.
    std::vector<std::string> Blocks(int32_t format) const {
        std::string log = AudTestReadFile(m_log.c_str());
        std::vector<std::string> blocks;
        size_t at = 0;
        while (at + 16 <= log.size()) {
            int32_t header[4];
            memcpy(header, log.data() + at, 16);
            at += 16;
            if (header[2] < 0 || at + size_t(header[2]) > log.size())
                break;
            if (header[1] == format)
                blocks.push_back(log.substr(at, size_t(header[2])));
            at += size_t(header[2]);
        }
        return blocks;
    }

    std::wstring m_library;
    std::wstring m_saved;
    std::string m_log;
    bool m_hadLibrary = false;
};

inline AudSystem* OpenALSystem(uint32_t mode = AUD_SPEAKERMODE_STEREO) {
    AudSystem* system = nullptr;
    if (AudSystemCreate(&system) != AudResOk)
        return nullptr;
    if (AudSystemSetOutput(system, AUD_OUTPUT_OPENAL) != AudResOk ||
        AudSystemSetSpeakerMode(system, mode) != AudResOk ||
        AudSystemSetDspBufferSize(system, BLOCK, BLOCKS) != AudResOk) {
        AudSystemRelease(system);
        return nullptr;
    }
    return system;
}
