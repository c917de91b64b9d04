#include <gtest/gtest.h>
#include <process.h>

#include <atomic>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_profile.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"
#include "testkit/fuzz.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"
#include "testkit/socket.h"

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
    LinuxResult result =
        LinuxRun({"python3"}, "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers/audprofclient.py") +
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

namespace {

std::string Request(uint8_t type, uint8_t subtype, const std::vector<int32_t>& words) {
    std::string packet(AUD_PROFILER_HEADER_BYTES + 4 * words.size(), '\0');
    uint32_t length = uint32_t(packet.size());
    memcpy(&packet[0], &length, 4);
    packet[8] = char(type);
    packet[9] = char(subtype);
    for (size_t i = 0; i < words.size(); i++)
        memcpy(&packet[AUD_PROFILER_HEADER_BYTES + 4 * i], &words[i], 4);
    return packet;
}

std::string Subscribe(int32_t type, int32_t subtype, int32_t interval) {
    return Request(0, 0, {type, subtype, interval});
}

int32_t SubscriptionsAfter(const std::string& requests) {
    int32_t count = -1;
    EXPECT_TRUE(AudProfilerTestReadRequests(reinterpret_cast<const uint8_t*>(requests.data()), requests.size(), &count));
    return count;
}

}  // namespace

TEST(AudProfiler, SubscriptionsReplaceAndCancel) {
    struct Case {
        std::string requests;
        int32_t subscriptions;
    } cases[] = {
        {Subscribe(3, 0, 100), 1},
        {Subscribe(3, 0, 100) + Subscribe(3, 0, 200), 1},
        {Subscribe(3, 0, 100) + Subscribe(1, 0, 100), 2},
        {Subscribe(3, 0, 100) + Subscribe(3, 0, 0), 0},
        // Interval 0 for a kind not subscribed makes a subscription that takes every packet.
        {Subscribe(3, 0, 0), 1},
        // Packets of other kinds are read and skipped.
        {Request(7, 1, {1, 2, 3, 4}) + Subscribe(1, 0, 10), 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.subscriptions, SubscriptionsAfter(c.requests));
    std::string many;
    for (int32_t kind = 0; kind < 40; kind++)
        many += Subscribe(kind, 0, 5);
    EXPECT_EQ(32, SubscriptionsAfter(many));
    // A header of 12 bytes or less closes the client: what follows is not read.
    std::string empty = Request(0, 0, {});
    int32_t count = -1;
    std::string closing = empty + Subscribe(3, 0, 1);
    EXPECT_FALSE(AudProfilerTestReadRequests(reinterpret_cast<const uint8_t*>(closing.data()), closing.size(), &count));
    EXPECT_EQ(0, count);
}

TEST(AudProfiler, FuzzedRequestsNeverCrash) {
    std::vector<std::string> samples = {Subscribe(3, 0, 50) + Subscribe(1, 0, 0),
                                        Request(9, 9, {1, 2}) + Subscribe(3, 0, 0) + Subscribe(3, 0, 0)};
    TestFuzz(samples, 0xA0D5, 3000, [](const uint8_t* data, size_t bytes) {
        int32_t subscriptions = 0;
        AudProfilerTestReadRequests(data, bytes, &subscriptions);
        EXPECT_LE(subscriptions, 32);
    });
}

// A client that sends a request's header and then goes quiet is waited for 200 ms by the clock,
// however long each pause for it lasts (a 1 ms sleep takes a whole scheduler tick on Windows).
TEST(AudProfiler, StalledPayloadIsWaitedForByTheClock) {
    for (uint32_t msPerPause : {1u, 2u, 16u}) {
        uint32_t waited = AudProfilerTestStalledPayloadWait(msPerPause);
        EXPECT_GE(waited, 200u) << msPerPause << " ms a pause";
        EXPECT_LT(waited, 200u + msPerPause) << msPerPause << " ms a pause";
    }
}

// The profiler serves its stated number of clients; one more is closed at once with a log line,
// and those served stay connected.
TEST(AudProfiler, ClientsBeyondTheCapAreRefused) {
    uint16_t port = uint16_t(TestPort() + 3);
    ProfiledSystem profiled(port);
    CTestLogCapture log;
    std::vector<CTestClientSocket> clients(AUD_PROFILER_MAX_CLIENTS + 1);
    // Each update of 50 ms accepts one waiting connection.
    for (CTestClientSocket& client : clients) {
        ASSERT_TRUE(client.Connect(port));
        ASSERT_EQ(AudResOk, IAudProfilerUpdate(profiled.system(), 50));
    }
    EXPECT_TRUE(clients.back().ClosedByServer(5000));
    for (uint32_t i = 0; i < AUD_PROFILER_MAX_CLIENTS; i++)
        EXPECT_TRUE(clients[i].StillOpen()) << "client " << i;
    EXPECT_EQ(1u, log.Count(L"Audio profiler: 4 clients already connected; another refused"));
}
