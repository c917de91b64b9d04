#include <gtest/gtest.h>
#include <process.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_profile.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/linux.h"

namespace {

// A profiling system on a port of its own, updated every 10 ms on a thread of the test while a
// client runs on the Linux side.
class ProfiledSystem {
public:
    explicit ProfiledSystem(uint16_t port) {
        EXPECT_EQ(AudResOk, AudSystemCreate(&m_system));
        m_system->profilePort = port;
        EXPECT_EQ(AudResOk, AudSystemSetOutput(m_system, AUD_OUTPUT_NOSOUND_NRT));
        EXPECT_EQ(AudResOk, AudSystemInit(m_system, 4, AUD_INIT_PROFILE, nullptr));
    }
    ~ProfiledSystem() {
        Stop();
        AudSystemRelease(m_system);
    }
    void Start() {
        m_pump = std::thread([this] {
            while (!m_stop) {
                AudSystemUpdate(m_system);
                AudOsSleep(10);
            }
        });
    }
    void Stop() {
        m_stop = true;
        if (m_pump.joinable())
            m_pump.join();
    }
    AudSystem* system() const { return m_system; }

private:
    AudSystem* m_system = nullptr;
    std::thread m_pump;
    std::atomic<bool> m_stop{false};
};

uint16_t TestPort() {
    return uint16_t(41000 + _getpid() % 20000);
}

std::string Client(const std::string& mode, uint16_t port) {
    LinuxResult result = LinuxRun("python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers/audprofclient.py") +
                                  " " + mode + " --port " + std::to_string(port) + " --seconds 20");
    EXPECT_EQ(0, result.exitCode) << result.err;
    return result.out;
}

AudDsp* MakeUnit(AudSystem* system, const char* name) {
    AudDspDescription description;
    memset(&description, 0, sizeof(description));
    strcpy(description.name, name);
    description.version = 0x10100;
    AudDsp* dsp = nullptr;
    EXPECT_EQ(AudResOk, IAudSystemCreateDsp(system, &description, &dsp));
    AudDspSetActive(dsp, true);
    return dsp;
}

}  // namespace

// A Python client subscribes on loopback and receives the CPU and DSP-graph packets; a unit that
// feeds two others is listed twice, its inputs once.
TEST(AudProfiler, ClientReceivesCpuAndGraphPackets) {
    uint16_t port = TestPort();
    ProfiledSystem profiled(port);
    AudSystem* system = profiled.system();
    AudChannelGroup* second = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelGroupCreate(system, "g2", &second));
    AudDsp* shared = MakeUnit(system, "shared");
    AudDsp* leaf = MakeUnit(system, "leaf");
    ASSERT_EQ(AudResOk, AudDspAddInput(shared, leaf, nullptr, nullptr, true, true));
    ASSERT_EQ(AudResOk, AudDspAddInput(system->masterGroup->dsp, shared, nullptr, nullptr, true, true));
    ASSERT_EQ(AudResOk, AudDspAddInput(second->dsp, shared, nullptr, nullptr, true, true));
    profiled.Start();
    std::string out = Client("watch --cpu 2 --dsp 1", port);
    profiled.Stop();

    std::istringstream lines(out);
    std::string line;
    int cpu = 0, dsp = 0;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string kind;
        uint32_t length = 0;
        words >> kind >> length;
        if (kind == "cpu") {
            cpu++;
            EXPECT_EQ(24u, length) << line;
            float usage[3] = {-1, -1, -1};
            words >> usage[0] >> usage[1] >> usage[2];
            for (float u : usage)
                EXPECT_GE(u, 0.0f) << line;
        } else if (kind == "dsp") {
            dsp++;
            std::string records;
            std::getline(words >> std::ws, records);
            EXPECT_EQ("Aud SoundCard Unit/1/1/0,Aud ChannelGroup Target Unit/2/1/1,ChannelGroup:Aud master group/1/1/2,"
                      "shared/1/1/3,leaf/0/1/4,ChannelGroup:g2/1/1/2,shared/1/1/3",
                      records);
            EXPECT_EQ(12u + 7u * AUD_PROFILER_DSP_RECORD_BYTES, length);
        }
    }
    EXPECT_EQ(2, cpu) << out;
    EXPECT_EQ(1, dsp) << out;
}

// A request announcing a payload larger than a request may carry closes that client before
// anything is read or allocated for it; the engine goes on.
TEST(AudProfiler, OversizedRequestClosesTheClient) {
    uint16_t port = uint16_t(TestPort() + 1);
    ProfiledSystem profiled(port);
    profiled.Start();
    EXPECT_EQ("closed\n", Client("bad", port));
    profiled.Stop();
    EXPECT_EQ(AudResOk, AudSystemUpdate(profiled.system()));
}

// One server serves every profiling system and stays until the last of them is gone.
TEST(AudProfiler, ServerLastsWhileAnyProfilingSystemDoes) {
    EXPECT_EQ(AudResNotInitialized, IAudProfilerUpdate(nullptr, 30));
    uint16_t port = uint16_t(TestPort() + 2);
    {
        ProfiledSystem first(port);
        AudSystem* other = nullptr;
        ASSERT_EQ(AudResOk, AudSystemCreate(&other));
        ASSERT_EQ(AudResOk, AudSystemSetOutput(other, AUD_OUTPUT_NOSOUND_NRT));
        ASSERT_EQ(AudResOk, AudSystemInit(other, 0, AUD_INIT_PROFILE, nullptr));
        ASSERT_EQ(AudResOk, AudSystemRelease(other));
        EXPECT_EQ(AudResOk, IAudProfilerUpdate(first.system(), 60));
    }
    EXPECT_EQ(AudResNotInitialized, IAudProfilerUpdate(nullptr, 60));
}
