// The MP3 decoder beside mpg123 in the same run: how many seconds of sound one second of CPU time
// decodes, on the same streams, made by lame from one sox signal (MPEG-1 44.1 kHz joint stereo,
// MPEG-2 22.05 kHz mono, MPEG-2.5 8 kHz, CRC-protected, VBR) and repeated to 200 seconds, so that
// the clock's steps and mpg123's start do not count. mpg123 decodes without output (-t) on the
// Linux side, timed by its CPU time as a child process. Ratios above 1 mean ours is faster.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "benchfigure.h"
#include "engine/sound/mp3/mp3.h"
#include "testkit/linux.h"

namespace {

const int RUNS = 3;
const int SECONDS = 10;  // of the signal lame encodes
const int COPIES = 20;   // of its stream, one after the other

struct Stream {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    const char* lame;
};

const Stream STREAMS[] = {
    {"mpeg1_44k_joint", 44100, 2, "-m j -b 128"},
    {"mpeg2_22k_mono", 22050, 1, "-m m -b 48"},
    {"mpeg25_8k", 8000, 2, "-m j -b 24"},
    {"mpeg1_44k_crc", 44100, 2, "-p -m j -b 160"},
    {"mpeg1_44k_vbr", 44100, 2, "-V 4"},
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Decodes the whole stream; answers the PCM bytes, 0 when it does not open.
uint64_t DecodeAll(Mp3Stream* stream, const std::string& mp3) {
    if (!Mp3Open(stream, mp3.data(), mp3.size(), nullptr))
        return 0;
    uint8_t pcm[MP3_FRAME_PCM_BYTES];
    uint64_t total = 0;
    for (;;) {
        uint8_t* at = pcm;
        uint32_t room = sizeof(pcm);
        if (Mp3Decode(stream, &at, &room) != 1)
            break;
        total += sizeof(pcm) - room;
    }
    return total;
}

void BenchStream(Mp3Stream* stream, const Stream& s) {
    std::string command = "sox -n -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) +
                          " -b 16 in.wav synth " + std::to_string(SECONDS) + " sine 100-8000 pinknoise vol 0.5 && lame --quiet -t " + s.lame +
                          " in.wav out.mp3 && cat out.mp3";
    LinuxResult made = LinuxRun({"sox", "lame"}, command);
    if (made.exitCode != 0 || made.out.empty()) {
        std::printf("%s: lame could not make the stream: %s\n", s.name, made.err.c_str());
        return;
    }
    std::string mp3;
    for (int copy = 0; copy < COPIES; ++copy)
        mp3 += made.out;
    double seconds = double(COPIES) * SECONDS;

    std::vector<double> ours;
    uint64_t bytes = 0;
    for (int run = 0; run < RUNS; ++run) {
        double start = BenchCpuSeconds();
        bytes = DecodeAll(stream, mp3);
        ours.push_back(BenchCpuSeconds() - start);
    }
    std::string timer =
        "import os, subprocess, sys, statistics\n"
        "open('in.mp3', 'wb').write(sys.stdin.buffer.read())\n"
        "times = []\n"
        "for _ in range(3):\n"
        "    before = os.times()\n"
        "    subprocess.run(['mpg123', '-q', '-t', 'in.mp3'], check=True)\n"
        "    after = os.times()\n"
        "    times.append(after.children_user + after.children_system - before.children_user - before.children_system)\n"
        "print('%.6f' % statistics.median(times))\n";
    LinuxResult reference = LinuxRun({"python3", "mpg123"}, "python3 -c " + LinuxQuote(timer), mp3);
    if (reference.exitCode != 0) {
        std::printf("%s: mpg123 could not be run: %s\n", s.name, reference.err.c_str());
        return;
    }
    double theirs = std::atof(reference.out.c_str());
    double mine = Median(ours);
    if (mine <= 0 || theirs <= 0)
        return;
    std::printf("%s: %zu bytes of MP3 to %llu bytes of PCM: ours %.3f s, mpg123 %.3f s of CPU time\n", s.name,
                mp3.size(), static_cast<unsigned long long>(bytes), mine, theirs);
    std::string figure = std::string("mp3_decode_realtime_") + s.name;
    BenchFigure(figure.c_str(), seconds / mine, seconds / theirs, theirs / mine);
}

}  // namespace

int main() {
    Mp3Startup();
    Mp3Stream* stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
    for (const Stream& s : STREAMS)
        BenchStream(stream, s);
    MemDeleteObject(stream);
    return 0;
}
