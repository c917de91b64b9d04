// The client's frame during a busy map's flood beside its quiet frame, in the same run: CPU time of
// the calling thread per frame of the flood's world (src/main/clientfloodworld_test.h: the agent
// views on the null back end, the chat log, the in-game view's hint and notice queues) while the
// game server's flood (tools/peers/floodscene.py, recorded by floodrecord.py) arrives, beside the
// same world's frames with nothing arriving. A frame takes its share of a slice of the agent clock
// (60 frames a second): the slice's bytes are decrypted, decoded and handled by the client's
// message handlers, and the frame's services, views' update and render hook run. The flood is
// played up to where it keeps about 300 agents and all its traffic before the rounds are timed.
// Each round times the flood's frames, then as many quiet frames.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "benchfigure.h"
#include "engine/event/event_test.h"
#include "engine/net/msg/msgfeed_test.h"
#include "main/clientfloodworld_test.h"
#include "main/clientmsg.h"
#include "testkit/child.h"
#include "testkit/linux.h"

namespace {

const uint32_t SLICE_MS = 250;
const uint32_t FRAMES_PER_SLICE = 15;
// The flood keeps about 300 agents from its slice 480 on (each lives 480 slices).
const uint32_t LEAD_IN_SLICES = 480;
const uint32_t ROUNDS = 5;
const uint32_t SLICES_PER_ROUND = 48;
const uint32_t RECORDED_SLICES = LEAD_IN_SLICES + ROUNDS * SLICES_PER_ROUND;

// The recorded flood: each slice's server bytes in clear.
std::vector<std::string> RecordFlood() {
    const std::wstring folder = TestScratchFolder();
    const LinuxResult recorded =
        LinuxRun({"python3", "python3-cryptography"},
                 "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers/floodrecord.py") + " --slices " +
                     std::to_string(RECORDED_SLICES) + " " + LinuxQuote(LinuxPathOf(folder) + "flood"));
    std::vector<std::string> slices;
    if (recorded.exitCode) {
        std::printf("the flood could not be recorded: %s\n", recorded.err.c_str());
        return slices;
    }
    const std::string bytes = TestReadFile(folder + L"flood");
    for (size_t at = 0; at + 4 <= bytes.size();) {
        const uint32_t count = uint32_t(uint8_t(bytes[at])) | uint32_t(uint8_t(bytes[at + 1])) << 8 |
                               uint32_t(uint8_t(bytes[at + 2])) << 16 | uint32_t(uint8_t(bytes[at + 3])) << 24;
        at += 4;
        slices.push_back(bytes.substr(at, count));
        at += count;
    }
    return slices;
}

struct Bench {
    std::vector<std::string> slices;
    FloodWorld world;
    int result = 1;
};

Bench* s_bench = nullptr;

// A slice's frames, each handed its share of the slice's bytes first when `feed` is given.
bool PlaySlice(CTestGameFeed* feed, const std::string& slice) {
    const float elapsed = float(SLICE_MS) / 1000 / FRAMES_PER_SLICE;
    for (uint32_t frame = 0; frame < FRAMES_PER_SLICE; ++frame) {
        if (feed) {
            const size_t begin = slice.size() * frame / FRAMES_PER_SLICE;
            const size_t end = slice.size() * (frame + 1) / FRAMES_PER_SLICE;
            if (!feed->Feed(slice.substr(begin, end - begin)))
                return false;
        }
        FloodWorldFrame(&s_bench->world, elapsed);
    }
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

bool Measure(CTestGameFeed* feed) {
    const std::vector<std::string>& slices = s_bench->slices;
    for (uint32_t slice = 0; slice < LEAD_IN_SLICES; ++slice) {
        if (!PlaySlice(feed, slices[slice]))
            return false;
    }
    const double frames = double(SLICES_PER_ROUND * FRAMES_PER_SLICE);
    std::vector<double> flood, quiet;
    for (uint32_t round = 0; round < ROUNDS; ++round) {
        const uint32_t first = LEAD_IN_SLICES + round * SLICES_PER_ROUND;
        size_t bytes = 0;
        double start = BenchCpuSeconds();
        for (uint32_t slice = first; slice < first + SLICES_PER_ROUND; ++slice) {
            bytes += slices[slice].size();
            if (!PlaySlice(feed, slices[slice]))
                return false;
        }
        flood.push_back((BenchCpuSeconds() - start) * 1e6 / frames);
        start = BenchCpuSeconds();
        for (uint32_t slice = first; slice < first + SLICES_PER_ROUND; ++slice)
            PlaySlice(nullptr, slices[slice]);
        quiet.push_back((BenchCpuSeconds() - start) * 1e6 / frames);
        std::printf("round %u: flood %8.0f us/frame (%.0f bytes a frame)  quiet %8.0f us/frame\n", round + 1,
                    flood.back(), double(bytes) / frames, quiet.back());
    }
    const double ours = Median(flood), reference = Median(quiet);
    std::printf("flood frame %8.0f us  quiet frame %8.0f us  flood/quiet %.2f\n", ours, reference, ours / reference);
    // Time per frame: the quiet frame over the flood's, so that above 1 would mean the flood costs nothing.
    BenchFigure("flood_frame", ours, reference, reference / ours);
    return true;
}

void OnStart(const EventHdr*, const void*) {
    FloodWorldStart(&s_bench->world);
    // The program's start-up registers the game channel's catalogue before main; where the linker
    // leaves that start-up out, the benchmark registers it.
    if (MsgConn* probe = MsgConnCreate(
            nullptr, MSG_CHANNEL_GAME, [](void*, uint32_t) { return 1; }, 0, nullptr, 0, nullptr))
        MsgConnDestroy(probe, 0, 0);
    else
        ClientMsgRegister();
    {
        CTestGameFeed feed;
        if (Measure(&feed))
            s_bench->result = 0;
        else
            std::printf("the client refused the recorded flood\n");
    }
    FloodWorldStop(&s_bench->world);
    EventContextQuit();
}

}  // namespace

int main() {
    Bench bench;
    s_bench = &bench;
    bench.slices = RecordFlood();
    if (bench.slices.size() != RECORDED_SLICES)
        return 1;
    // The client runs on an empty archive of its own.
    uint32_t error = 0;
    ArchiveSetDefault(ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, &error, nullptr));
    EventContextCreate(OnStart, 0, nullptr, nullptr);
    ExeRun();
    return bench.result;
}
