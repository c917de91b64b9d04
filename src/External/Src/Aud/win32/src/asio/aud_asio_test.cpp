#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/asio/aud_asio_host.h"
#include "External/Src/Aud/win32/src/asio/aud_asio_samples.h"
#include "External/Src/Aud/win32/src/asio/aud_asiolist.h"
#include "testkit/child.h"
#include "testkit/fuzz.h"
#include "testkit/registry.h"

namespace {

const wchar_t ASIO_KEY[] = L"Software\\ASIO";
// The stand-in's classes: the last two digits pick how the driver behaves (00 works, 01 refuses
// its init, anything else cannot be created).
const wchar_t CLASS_PREFIX[] = L"{6B7A5E10-3C2D-4F1E-9A8B-00C0FFEE0A";
const char LONG_NAME[] = "Kestravel stand-in driver with a long name";  // 42 characters

std::wstring ClassText(int variant) {
    wchar_t text[8];
    swprintf(text, 8, L"%02X}", variant);
    return CLASS_PREFIX + std::wstring(text);
}

// One entry of the registry's driver list with its class, for the test's lifetime. `server`
// empty leaves the class unregistered.
class CTestAsioDriver {
public:
    CTestAsioDriver(const std::wstring& key, int variant, const std::wstring& description, const std::wstring& server)
        : m_entry(TEST_REGISTRY_MACHINE, std::wstring(ASIO_KEY) + L"\\" + key),
          m_class(TEST_REGISTRY_MACHINE, L"Software\\Classes\\CLSID\\" + ClassText(variant)) {
        std::wstring entry = std::wstring(ASIO_KEY) + L"\\" + key;
        m_values.emplace_back(new CTestRegistryValueSwap(TEST_REGISTRY_MACHINE, entry, L"clsid", ClassText(variant)));
        if (!description.empty())
            m_values.emplace_back(
                new CTestRegistryValueSwap(TEST_REGISTRY_MACHINE, entry, L"description", description));
        if (server.empty())
            return;
        std::wstring inproc = L"Software\\Classes\\CLSID\\" + ClassText(variant) + L"\\InprocServer32";
        m_values.emplace_back(new CTestRegistryValueSwap(TEST_REGISTRY_MACHINE, inproc, nullptr, server));
        m_values.emplace_back(new CTestRegistryValueSwap(TEST_REGISTRY_MACHINE, inproc, L"ThreadingModel", L"Both"));
    }

private:
    CTestRegistryKeyRemoval m_entry;
    CTestRegistryKeyRemoval m_class;
    std::vector<std::unique_ptr<CTestRegistryValueSwap>> m_values;
};

std::wstring StandIn() {
    return TestProgramFolder() + L"kv_standin_asio.dll";
}

std::wstring Wide(const char* text) {
    return std::wstring(text, text + strlen(text));
}

// The index of the listed driver called `name` (read whole), -1 when it is not listed.
int32_t IndexOf(AudAsioDriverList* list, const char* name) {
    for (int32_t i = 0; i < AudAsioDriverListCount(list); i++) {
        char read[128];
        if (AudAsioDriverListName(list, i, read, sizeof(read)) == 0 && strcmp(read, name) == 0)
            return i;
    }
    return -1;
}

// The stand-in's channel types for the mix test: every type the output converts to, a reduced
// 32-bit container and a big-endian 16-bit type, which is written as if little-endian.
const int32_t OUTPUT_TYPES[8] = {ASIO_ST_INT16_LSB,   ASIO_ST_FLOAT32_LSB, ASIO_ST_INT32_LSB, ASIO_ST_INT24_LSB,
                                 ASIO_ST_FLOAT64_LSB, ASIO_ST_INT32_LSB16, ASIO_ST_INT16_MSB, ASIO_ST_INT16_LSB};
const uint32_t BUFFER = 512;
const int SWITCHES = 6;

void SetStandIn(int32_t inputs, const int32_t* types, int32_t outputs, const std::string& file) {
    std::string text =
        std::to_string(inputs) + " " + std::to_string(outputs) + " " + std::to_string(BUFFER) + " 48000 " + file;
    for (int32_t i = 0; i < inputs; i++)
        text += " 16";
    for (int32_t i = 0; i < outputs; i++)
        text += " " + std::to_string(types[i]);
    SetEnvironmentVariableA("KV_ASIO_STANDIN", text.c_str());
}

typedef BOOL(WINAPI* RunProc)(int32_t);
typedef LONG(WINAPI* CallsProc)();

// Runs `switches` buffer switches of the stand-in, an update before each, as the wave writer's
// updates mix one block each.
bool RunSwitches(AudSystem* system, int switches) {
    HMODULE standIn = GetModuleHandleW(L"kv_standin_asio.dll");
    RunProc run = standIn
                      ? reinterpret_cast<RunProc>(reinterpret_cast<void*>(GetProcAddress(standIn, "KvAsioStandinRun")))
                      : nullptr;
    if (!run)
        return false;
    for (int i = 0; i < switches; i++) {
        if (AudSystemUpdate(system) != AudResOk || !run(1))
            return false;
    }
    return true;
}

// Eight channels of different tones, 8-channel 16-bit at 48 kHz.
std::vector<int16_t> EightTones(uint32_t frames) {
    std::vector<int16_t> pcm(size_t(frames) * 8);
    for (uint32_t f = 0; f < frames; f++) {
        for (int c = 0; c < 8; c++)
            pcm[size_t(f) * 8 + size_t(c)] =
                int16_t(lround(0.6 * 32767.0 * sin(2.0 * 3.14159265358979323846 * (300.0 + 170.0 * c) * f / 48000)));
    }
    return pcm;
}

AudSystem* SevenOneSystem(uint32_t output, uint32_t format, void* driverData) {
    AudSystem* system = nullptr;
    if (AudSystemCreate(&system) != AudResOk)
        return nullptr;
    system->softwareFormat = format;
    if (AudSystemSetOutput(system, output) != AudResOk ||
        AudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_7POINT1) != AudResOk ||
        AudSystemSetDspBufferSize(system, BUFFER, 4) != AudResOk ||
        AudSystemInit(system, 32, 0, driverData) != AudResOk) {
        AudSystemRelease(system);
        return nullptr;
    }
    return system;
}

class AudAsioTest : public testing::Test {
protected:
    // The test prefix lists no driver but the ones a test registers.
    void SetUp() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ASIO_KEY); }
    void TearDown() override { RegDeleteTreeW(HKEY_LOCAL_MACHINE, ASIO_KEY); }
};

}  // namespace

// Only drivers whose class is registered with a server file that exists are listed; a name is cut
// to the buffer with "...", and buffers too short for that still come back terminated.
TEST_F(AudAsioTest, DriverListKeepsInstalledDriversAndCutsLongNames) {
    CTestAsioDriver working(L"Working", 0, Wide(LONG_NAME), StandIn());
    CTestAsioDriver unregistered(L"Unregistered", 5, L"", L"");
    CTestAsioDriver missing(L"Missing", 6, L"", TestProgramFolder() + L"no_such_driver.dll");
    CTestAsioDriver plain(L"Plain key name", 1, L"", StandIn());
    AudAsioDriverList* list = AudAsioDriverListCreate();
    ASSERT_NE(nullptr, list);
    EXPECT_EQ(2, AudAsioDriverListCount(list));
    EXPECT_GE(IndexOf(list, LONG_NAME), 0);
    int32_t plainIndex = IndexOf(list, "Plain key name");
    EXPECT_GE(plainIndex, 0);

    int32_t index = IndexOf(list, LONG_NAME);
    struct Case {
        int32_t length;
        const char* expected;
    } cases[] = {
        {32, "Kestravel stand-in driver wi..."},
        {43, LONG_NAME},
        {42, "Kestravel stand-in driver with a long ..."},
        {4, "..."},
        {2, "K"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        char name[64];
        memset(name, 'x', sizeof(name));
        ASSERT_EQ(0, AudAsioDriverListName(list, index, name, c.length));
        EXPECT_STREQ(c.expected, name);
    }
    char name[8];
    EXPECT_EQ(AUD_ASIOLIST_INVALID_PARAM, AudAsioDriverListName(list, index, nullptr, 8));
    EXPECT_EQ(AUD_ASIOLIST_NOT_FOUND, AudAsioDriverListName(list, 2, name, 8));
    IAsio* driver = nullptr;
    EXPECT_EQ(AUD_ASIOLIST_INVALID_PARAM, AudAsioDriverListOpen(list, index, nullptr));
    EXPECT_EQ(AUD_ASIOLIST_NOT_FOUND, AudAsioDriverListOpen(list, -1, &driver));
    ASSERT_EQ(S_OK, AudAsioDriverListOpen(list, index, &driver));
    EXPECT_NE(nullptr, driver);
    EXPECT_EQ(AUD_ASIOLIST_ALREADY_OPEN, AudAsioDriverListOpen(list, index, &driver));
    AudAsioDriverListDestroy(list);
}

// A driver that cannot be created leaves the one loaded before it loaded again; the long name of
// the first never stands in the way, as drivers are loaded by their place in the list.
TEST_F(AudAsioTest, LoadingADriverThatFailsPutsThePreviousBack) {
    CTestAsioDriver working(L"Working", 0, Wide(LONG_NAME), StandIn());
    CTestAsioDriver broken(L"Broken", 2, L"Broken", StandIn());
    AudAsioDriverList* list = AudAsioDriverListCreate();
    ASSERT_NE(nullptr, list);
    int32_t first = IndexOf(list, LONG_NAME);
    int32_t second = IndexOf(list, "Broken");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    ASSERT_TRUE(AudAsioHostLoadDriver(list, first));
    EXPECT_EQ(first, list->loaded);
    EXPECT_FALSE(AudAsioHostLoadDriver(list, second));
    EXPECT_EQ(first, list->loaded);
    AudAsioHostRemoveDriver(list);
    EXPECT_EQ(-1, list->loaded);
    // Without a driver every host call answers that none is there, and the outputs are defined.
    int32_t inputs = 5, outputs = 5;
    EXPECT_EQ(ASIO_NOT_PRESENT, AudAsioHostGetChannels(&inputs, &outputs));
    EXPECT_EQ(0, inputs + outputs);
    AsioChannelInfo info;
    memset(&info, 0, sizeof(info));
    EXPECT_EQ(ASIO_NOT_PRESENT, AudAsioHostGetChannelInfo(&info));
    EXPECT_EQ(-1, info.channelGroup);
    EXPECT_STREQ("None", info.name);
    AudAsioDriverListDestroy(list);
}

// Without drivers the output offers none and cannot open; a driver that refuses its init cannot
// open either, and its refusal lets go of it.
TEST_F(AudAsioTest, OpenNeedsADriverThatInitialises) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_ASIO));
    int32_t drivers = -1;
    ASSERT_EQ(AudResOk, AudSystemGetNumDrivers(system, &drivers));
    EXPECT_EQ(0, drivers);
    AudOutput* output = system->output;
    uint32_t caps = 1;
    EXPECT_EQ(AudResNoDriver, output->description.getDriverCaps(&output->state, 0, &caps));
    EXPECT_EQ(0u, caps);
    EXPECT_EQ(AudResOutputInit, AudSystemInit(system, 32, 0, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    CTestAsioDriver refusing(L"Refusing", 1, L"Refusing", StandIn());
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_ASIO));
    EXPECT_EQ(AudResOk, system->output->description.getDriverCaps(&system->output->state, 0, &caps));
    EXPECT_EQ(AudResOutputInit, AudSystemInit(system, 32, 0, nullptr));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The driver's buffers get the wave writer's mix of the same sound within one step of each type,
// channel by channel as the system's map says; a channel mapped to nothing and a reduced 32-bit
// container get silence, and every switch ends with outputReady.
TEST_F(AudAsioTest, DriverGetsTheWaveWritersMix) {
    CTestAsioDriver working(L"Working", 0, Wide(LONG_NAME), StandIn());
    std::wstring folder = TestScratchFolder();
    std::wstring received = folder + L"asio.raw";
    std::string receivedA(received.begin(), received.end());
    SetStandIn(2, OUTPUT_TYPES, 8, receivedA);
    std::vector<int16_t> tones = EightTones(48000);

    AudSystem* asio = SevenOneSystem(AUD_OUTPUT_ASIO, AUD_FORMAT_PCM16, nullptr);
    ASSERT_NE(nullptr, asio);
    EXPECT_EQ(AUD_FORMAT_FLOAT, asio->softwareFormat);
    EXPECT_EQ(48000, asio->softwareRate);
    ASSERT_EQ(8, asio->outputChannelNameCount);
    EXPECT_STREQ("Out 7", asio->outputChannelNames[7]);
    // The last two output channels: the first mix channel, and nothing.
    asio->outputChannelMap[6] = AUD_OUTPUT_CHANNEL_NONE;
    asio->outputChannelMap[7] = 0;
    HMODULE standIn = GetModuleHandleW(L"kv_standin_asio.dll");
    ASSERT_NE(nullptr, standIn);
    CallsProc calls =
        reinterpret_cast<CallsProc>(reinterpret_cast<void*>(GetProcAddress(standIn, "KvAsioStandinOutputReadyCalls")));
    ASSERT_NE(nullptr, calls);
    LONG readyBefore = calls();
    AudSound* sound = AudTestSample(asio, tones, 8, 48000);
    ASSERT_NE(nullptr, sound);
    AudChannelHandle channel = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(asio, -1, sound, false, &channel));
    ASSERT_TRUE(RunSwitches(asio, SWITCHES));
    EXPECT_EQ(SWITCHES, calls() - readyBefore);
    ASSERT_EQ(AudResOk, AudSystemRelease(asio));

    std::wstring written = folder + L"writer.wav";
    std::string writtenA(written.begin(), written.end());
    AudSystem* writer = SevenOneSystem(AUD_OUTPUT_WAVWRITER_NRT, AUD_FORMAT_FLOAT, const_cast<char*>(writtenA.c_str()));
    ASSERT_NE(nullptr, writer);
    sound = AudTestSample(writer, tones, 8, 48000);
    ASSERT_NE(nullptr, sound);
    ASSERT_EQ(AudResOk, AudSystemPlaySound(writer, -1, sound, false, &channel));
    for (int i = 0; i < SWITCHES; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(writer));
    ASSERT_EQ(AudResOk, AudSystemRelease(writer));

    std::string data = AudTestWavData(TestReadFile(written));
    ASSERT_GE(data.size(), size_t(SWITCHES) * BUFFER * 8 * sizeof(float));
    const float* mix = reinterpret_cast<const float*>(data.data());
    std::string raw = TestReadFile(received);
    size_t switchBytes = 0;
    for (int32_t type : OUTPUT_TYPES)
        switchBytes += AudAsioSampleBytes(type) * BUFFER;
    ASSERT_EQ(switchBytes * SWITCHES, raw.size());
    double loudest = 0.0;
    const int32_t MAP[8] = {0, 1, 2, 3, 4, 5, -1, 0};
    for (int s = 0; s < SWITCHES; s++) {
        const uint8_t* at = reinterpret_cast<const uint8_t*>(raw.data()) + switchBytes * size_t(s);
        for (int c = 0; c < 8; c++) {
            int32_t type = OUTPUT_TYPES[c];
            for (uint32_t f = 0; f < BUFFER; f++) {
                SCOPED_TRACE(testing::Message() << "switch " << s << " channel " << c << " frame " << f);
                double expected = MAP[c] < 0 ? 0.0 : mix[(size_t(s) * BUFFER + f) * 8 + size_t(MAP[c])];
                loudest = std::max(loudest, fabs(expected));
                const uint8_t* p = at + size_t(AudAsioSampleBytes(type)) * f;
                double got = 0.0, step = 0.0;
                switch (type) {
                case ASIO_ST_INT16_LSB:
                case ASIO_ST_INT16_MSB: {
                    int16_t v;
                    memcpy(&v, p, 2);
                    got = v / 32768.0, step = 1.0 / 32768.0;
                    break;
                }
                case ASIO_ST_INT24_LSB: {
                    int32_t v = int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) >> 8;
                    got = v / 8388608.0, step = 1.0 / 8388608.0;
                    break;
                }
                case ASIO_ST_INT32_LSB: {
                    int32_t v;
                    memcpy(&v, p, 4);
                    got = v / 2147483648.0, step = 1.0 / 2147483648.0;
                    break;
                }
                case ASIO_ST_FLOAT32_LSB: {
                    float v;
                    memcpy(&v, p, 4);
                    got = v;
                    break;
                }
                case ASIO_ST_FLOAT64_LSB:
                    memcpy(&got, p, 8);
                    break;
                case ASIO_ST_INT32_LSB16: {
                    int32_t v;
                    memcpy(&v, p, 4);
                    got = v, expected = 0.0;
                    break;
                }
                }
                ASSERT_NEAR(expected, got, step + 1e-7);
            }
            at += size_t(AudAsioSampleBytes(type)) * BUFFER;
        }
    }
    // The tones reached the mix: the comparison was not of silence with silence.
    EXPECT_GT(loudest, 0.1);
}

// Recording takes the inputs the record sound has into a ring of two buffers: without looping it
// stops at the ring's end, with looping it goes on into the sound.
TEST_F(AudAsioTest, RecordingFillsTheSoundFromTheDriversInputs) {
    CTestAsioDriver working(L"Working", 0, L"Working", StandIn());
    std::wstring received = TestScratchFolder() + L"asio.raw";
    std::string receivedA(received.begin(), received.end());
    const int32_t types[2] = {ASIO_ST_INT16_LSB, ASIO_ST_INT16_LSB};
    struct Case {
        bool loop;
        int switches;
        uint32_t recorded;  // frames
    } cases[] = {{false, 3, BUFFER}, {true, 5, 5 * BUFFER}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.loop);
        SetStandIn(3, types, 2, receivedA);
        AudSystem* system = AudTestSystem(AUD_OUTPUT_ASIO, 32);
        ASSERT_NE(nullptr, system);
        const uint32_t frames = 8 * BUFFER;
        AudSound* sound = AudTestSample(system, std::vector<int16_t>(size_t(frames) * 2), 2, 48000);
        ASSERT_NE(nullptr, sound);
        ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, 0, sound, c.loop));
        EXPECT_EQ(2 * BUFFER, system->output->recordLength);
        ASSERT_TRUE(RunSwitches(system, c.switches));
        EXPECT_EQ(c.loop, system->output->recording);
        uint32_t cursor = 0;
        ASSERT_EQ(AudResOk, system->output->description.recordGetPosition(&system->output->state, &cursor));
        EXPECT_EQ(c.loop ? BUFFER : 2 * BUFFER, cursor);
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        ASSERT_EQ(AudResOk, AudSoundLock(sound, 0, frames * 4, &first, &second, &firstLength, &secondLength));
        const int16_t* pcm = static_cast<const int16_t*>(first);
        for (uint32_t f = 0; f < frames; f++) {
            for (int ch = 0; ch < 2; ch++) {
                int16_t expected = f < c.recorded ? int16_t((f * 8 + uint32_t(ch)) & 0x7FFF) : 0;
                ASSERT_EQ(expected, pcm[f * 2 + uint32_t(ch)]) << "frame " << f << " channel " << ch;
            }
        }
        AudSoundUnlock(sound, first, second, firstLength, secondLength);
        ASSERT_EQ(AudResOk, AudSystemRelease(system));
    }
}

// The conversions to and from each type, at full scale and beyond it.
TEST(AudAsioSamples, ConvertEachType) {
    const float mix[4] = {0.5f, -1.0f, 1.5f, -0.25f};
    int16_t pcm16[4];
    AudAsioWriteChannel(pcm16, ASIO_ST_INT16_LSB, mix, 1, 4);
    EXPECT_EQ(16384, pcm16[0]);
    EXPECT_EQ(-32768, pcm16[1]);
    EXPECT_EQ(32767, pcm16[2]);
    double wide[4];
    AudAsioWriteChannel(wide, ASIO_ST_FLOAT64_LSB, mix, 1, 4);
    EXPECT_EQ(1.5, wide[2]);
    int32_t reduced[4] = {1, 1, 1, 1};
    AudAsioWriteChannel(reduced, ASIO_ST_INT32_LSB24, mix, 1, 4);
    EXPECT_EQ(0, reduced[0] | reduced[1] | reduced[2] | reduced[3]);
    EXPECT_EQ(0u, AudAsioSampleBytes(40));
    float ring[8] = {};
    EXPECT_FALSE(AudAsioReadChannel(ring, 2, pcm16, 40, 4));
    ASSERT_TRUE(AudAsioReadChannel(ring, 2, pcm16, ASIO_ST_INT16_LSB, 4));
    EXPECT_EQ(0.5f, ring[0]);
    EXPECT_EQ(-1.0f, ring[2]);
    EXPECT_EQ(0.0f, ring[1]);

    // Each input type read back from what the output writes of the same values.
    struct Case {
        int32_t type;
        float tolerance;
    } cases[] = {{ASIO_ST_INT24_LSB, 1.0f / 8388608},
                 {ASIO_ST_INT32_LSB, 1e-7f},
                 {ASIO_ST_FLOAT32_LSB, 0.0f},
                 {ASIO_ST_FLOAT64_LSB, 0.0f},
                 {ASIO_ST_INT24_MSB, 1.0f / 8388608}};
    const float values[4] = {0.5f, -1.0f, 0.999f, -0.25f};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        uint8_t buffer[32];
        AudAsioWriteChannel(buffer, c.type, values, 1, 4);
        float read[4] = {9, 9, 9, 9};
        ASSERT_TRUE(AudAsioReadChannel(read, 1, buffer, c.type, 4));
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(values[i], read[i], c.tolerance);
    }
    float reducedRead[2] = {9, 9};
    ASSERT_TRUE(AudAsioReadChannel(reducedRead, 1, reduced, ASIO_ST_INT32_LSB16, 2));
    EXPECT_EQ(0.0f, reducedRead[0] + reducedRead[1]);
}

// The registry's driver list is outside input: entries with mutated key names, class texts of any
// type and length, and descriptions without terminators or longer than a name holds are listed or
// left out, and every listed name reads back terminated at any buffer length and opens or not,
// without a crash, an overrun or an assertion.
TEST_F(AudAsioTest, FuzzedRegistryEntriesAreListedSafely) {
    CTestAsioDriver working(L"Working", 0, Wide(LONG_NAME), StandIn());
    std::string valid = std::string("Fuzzed driver\n") + "{6B7A5E10-3C2D-4F1E-9A8B-00C0FFEE0A00}\n" +
                        "A description of the fuzzed driver\n1";
    TestFuzz({valid}, 41, 150, [](const uint8_t* data, size_t bytes) {
        std::string text(reinterpret_cast<const char*>(data), bytes);
        std::string fields[4];
        for (size_t at = 0, field = 0; field < 4 && at <= text.size(); field++) {
            size_t end = std::min(text.find('\n', at), text.size());
            fields[field] = text.substr(at, end - at);
            at = end + 1;
        }
        // A key name holds no separator and at most 200 characters of its own.
        std::string key = fields[0].substr(0, 200);
        std::replace(key.begin(), key.end(), '\\', '_');
        std::replace(key.begin(), key.end(), '\0', '_');
        if (key.empty() || key == "Working")
            key = "x";
        std::string path = "Software\\ASIO\\" + key;
        HKEY entry = nullptr;
        if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &entry,
                            nullptr) != ERROR_SUCCESS)
            return;
        DWORD type = fields[3].empty() ? REG_SZ : DWORD(uint8_t(fields[3][0]) % 8);
        RegSetValueExA(entry, "clsid", 0, type, reinterpret_cast<const BYTE*>(fields[1].data()),
                       DWORD(fields[1].size()));
        RegSetValueExA(entry, "description", 0, REG_SZ, reinterpret_cast<const BYTE*>(fields[2].data()),
                       DWORD(fields[2].size()));
        RegCloseKey(entry);

        AudAsioDriverList* list = AudAsioDriverListCreate();
        ASSERT_NE(nullptr, list);
        for (int32_t i = 0; i < AudAsioDriverListCount(list); i++) {
            for (int32_t length : {1, 2, 3, 4, 5, 32, 128, 300}) {
                std::vector<char> name(size_t(length) + 8, 'z');
                ASSERT_EQ(0, AudAsioDriverListName(list, i, name.data(), length));
                ASSERT_LT(strlen(name.data()), size_t(length));
                ASSERT_EQ('z', name[size_t(length)]);
            }
            IAsio* driver = nullptr;
            AudAsioDriverListOpen(list, i, &driver);
        }
        AudAsioDriverListDestroy(list);
        RegDeleteTreeA(HKEY_LOCAL_MACHINE, path.c_str());
    });
}
