// Mutated reports of the login server (event 35 blocks of codes 45 to 50) handled by the chat
// log, whose whispers are then released and read back. Nothing may crash, hang or assert.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/ospath.h"
#include "base/rtl/prop.h"
#include "base/rtl/time.h"
#include "client/chat/chatint.h"
#include "engine/text/text.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"

namespace {

std::string FuzzUnits(const std::wstring& text, size_t chars) {
    std::string out;
    for (size_t i = 0; i < chars; ++i) {
        uint16_t unit = i < text.size() ? uint16_t(text[i]) : 0;
        out.append(reinterpret_cast<const char*>(&unit), 2);
    }
    return out;
}

std::string FuzzWord(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// Each sample: the code's offset from 45 in its first byte, then the event's data.
std::vector<std::string> ChatFuzzSamples() {
    return {
        std::string(1, '\0') + FuzzWord(1) + FuzzUnits(L"Sender", CHAT_WHISPER_NAME_CHARS) + FuzzUnits(L"hello", 6),
        std::string(1, '\1') + FuzzWord(118) + FuzzWord(2) + FuzzUnits(L"text a", 512) + FuzzUnits(L"text b", 512),
        std::string(1, '\2') + FuzzWord(1),
        std::string(1, '\3') + std::string(16, '\7'),
        std::string(1, '\4') + FuzzWord(44) + std::string(40, '\0') + FuzzUnits(L"status", 7),
        std::string(1, '\5') + FuzzWord(31),
    };
}

}  // namespace

TEST(ChatFuzzTest, MutatedLoginReportsDoNoHarm) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    TimeSetContextTime(1, 1000);
    std::wstring folder = TestScratchFolder() + L"chatfuzz";
    PathCreateDirectory(folder.c_str(), PATH_DIR_ALL);
    ChatCliTestSetUserFolder(folder.c_str());
    ChatCliStartup();
    ChatCliEnableNames();
    TestFuzz(ChatFuzzSamples(), 0x45, 2000, [](const uint8_t* data, size_t bytes) {
        if (!bytes)
            return;
        const EventAppHead head = {0, 45u + data[0] % 6u, uint32_t(bytes - 1)};
        std::vector<uint8_t> body(data + 1, data + bytes);
        IChatOnLoginReport(head, body.data());
        ChatCliReleaseWhispers();
        ChatCliHoldWhispers();
        TArray<wchar_t> names;
        ChatCliGetNameSet(&names);
        ChatCliGetLastWhisperName();
        // The texts the prints encoded live in the thread's temporary buffers until flushed, as
        // the frame loop does every frame.
        TextFlushTempBuffers();
    });
    ChatCliDisableNames();
    ChatCliShutdown();
    ChatCliTestSetUserFolder(nullptr);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
