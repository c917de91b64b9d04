// The MP3 decoder beside mpg123 in the same run: how many seconds of sound one second of CPU time
// decodes, on the same streams, made by lame from one sox signal (MPEG-1 44.1 kHz joint stereo,
// MPEG-2 22.05 kHz mono, MPEG-2.5 8 kHz, CRC-protected, VBR) and repeated until each holds as many
// samples as 200 seconds at 44.1 kHz, so that the clock's steps and mpg123's start do not count at
// the low rates either. mpg123 decodes without output (-t) on the Linux side, timed by its CPU time
// as a child process. Ratios above 1 mean ours is faster. Every run also checks our samples against
// mpg123's decode of the same stream, which rounds a few samples 1 LSB apart from ours, and against
// the hash of the samples the decoder has always made of it: a faster decoder gives them bit for bit.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "benchfigure.h"
#include "benchhash.h"
#include "sound/mp3/mp3.h"
#include "testkit/linux.h"

namespace {

const int RUNS = 3;
const int SECONDS = 10;                  // of the signal lame encodes
const double SAMPLES = 200.0 * 44100;    // per channel of the repeated stream
const int ROUNDING = 1;                  // mpg123 and we may round a sample apart by this much

struct Stream {
    const char* name;
    uint32_t rate;
    uint32_t channels;
    const char* lame;
    uint64_t streamHash;  // of what sox (repeatable, -R) and lame make, that the samples belong to
    uint64_t pcmHash;     // of our samples of the repeated stream
};

const Stream STREAMS[] = {
    {"mpeg1_44k_joint", 44100, 2, "-m j -b 128", 0xA5592A3457ADCE5Full, 0xF1FDBDA4ABDDE6EBull},
    {"mpeg2_22k_mono", 22050, 1, "-m m -b 48", 0x3C7F3FC19BEF5D1Aull, 0x53DE3D1F708504ECull},
    {"mpeg25_8k", 8000, 2, "-m j -b 24", 0x47B8357ABAAC39E2ull, 0x1698576B887477D3ull},
    {"mpeg1_44k_crc", 44100, 2, "-p -m j -b 160", 0x79B6F277F2CCD731ull, 0x1CE9AB42C47DDAD9ull},
    {"mpeg1_44k_vbr", 44100, 2, "-V 4", 0x3624267FFE7190ECull, 0xA0B1661D78E8D722ull},
};

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Decodes the whole stream into `pcm`, sized beforehand so that decoding never allocates; answers
// the PCM bytes, 0 when it does not open.
uint32_t DecodeAll(Mp3Stream* stream, const std::string& mp3, std::string* pcm) {
    if (!Mp3Open(stream, mp3.data(), mp3.size(), nullptr))
        return 0;
    uint8_t* at = reinterpret_cast<uint8_t*>(pcm->data());
    uint32_t room = uint32_t(pcm->size());
    while (room >= MP3_FRAME_PCM_BYTES && Mp3Decode(stream, &at, &room) == 1) {
    }
    return uint32_t(pcm->size()) - room;
}

// Whether our PCM is mpg123's, sample for sample within its rounding; prints the first difference.
bool MatchesReference(const char* name, const std::string& ours, const std::string& mp3) {
    LinuxResult decoded = LinuxRun({"mpg123"}, "mpg123 --no-gapless -q -s -", mp3);
    if (decoded.exitCode != 0) {
        std::printf("%s: mpg123 could not decode the stream: %s\n", name, decoded.err.c_str());
        return false;
    }
    const std::string& theirs = decoded.out;
    if (ours.size() != theirs.size()) {
        std::printf("%s: ours decodes %zu bytes of PCM, mpg123 %zu\n", name, ours.size(), theirs.size());
        return false;
    }
    const int16_t* a = reinterpret_cast<const int16_t*>(ours.data());
    const int16_t* b = reinterpret_cast<const int16_t*>(theirs.data());
    size_t exact = 0;
    for (size_t i = 0; i < ours.size() / 2; ++i) {
        int difference = std::abs(int(a[i]) - int(b[i]));
        if (difference > ROUNDING) {
            std::printf("%s: sample %zu is %d, mpg123's %d\n", name, i, a[i], b[i]);
            return false;
        }
        exact += difference == 0;
    }
    std::printf("%s: %zu of %zu samples as mpg123's, the rest within %d\n", name, exact, ours.size() / 2, ROUNDING);
    return true;
}

// Answers false when our samples differ from mpg123's or a program could not be run.
bool BenchStream(Mp3Stream* stream, const Stream& s) {
    std::string command = "sox -R -n -r " + std::to_string(s.rate) + " -c " + std::to_string(s.channels) +
                          " -b 16 in.wav synth " + std::to_string(SECONDS) + " sine 100-8000 pinknoise vol 0.5 && lame --quiet -t " + s.lame +
                          " in.wav out.mp3 && cat out.mp3";
    LinuxResult made = LinuxRun({"sox", "lame"}, command);
    if (made.exitCode != 0 || made.out.empty()) {
        std::printf("%s: lame could not make the stream: %s\n", s.name, made.err.c_str());
        return false;
    }
    int copies = int(std::ceil(SAMPLES / (double(s.rate) * SECONDS)));
    std::string mp3;
    for (int copy = 0; copy < copies; ++copy)
        mp3 += made.out;
    double seconds = double(copies) * SECONDS;

    // Room for every sample and a frame more than lame pads the stream with at each end.
    std::string pcm(size_t((seconds + 1) * s.rate * s.channels * 2) + 4 * MP3_FRAME_PCM_BYTES * copies, '\0');
    std::vector<double> ours;
    uint32_t bytes = 0;
    for (int run = 0; run < RUNS; ++run) {
        double start = BenchCpuSeconds();
        bytes = DecodeAll(stream, mp3, &pcm);
        ours.push_back(BenchCpuSeconds() - start);
    }
    pcm.resize(bytes);
    if (!MatchesReference(s.name, pcm, mp3))
        return false;
    uint64_t streamHash = BenchHash(made.out.data(), made.out.size());
    uint64_t pcmHash = BenchHash(pcm.data(), pcm.size());
    if (streamHash != s.streamHash || pcmHash != s.pcmHash) {
        std::printf("%s: stream %016llx and samples %016llx, recorded %016llx and %016llx\n", s.name,
                    static_cast<unsigned long long>(streamHash), static_cast<unsigned long long>(pcmHash),
                    static_cast<unsigned long long>(s.streamHash), static_cast<unsigned long long>(s.pcmHash));
        return false;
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
        return false;
    }
    double theirs = std::atof(reference.out.c_str());
    double mine = Median(ours);
    if (mine <= 0 || theirs <= 0)
        return true;
    std::printf("%s: %zu bytes of MP3 to %u bytes of PCM: ours %.3f s, mpg123 %.3f s of CPU time\n", s.name,
                mp3.size(), bytes, mine, theirs);
    std::string figure = std::string("mp3_decode_realtime_") + s.name;
    BenchFigure(figure.c_str(), seconds / mine, seconds / theirs, theirs / mine);
    return true;
}

}  // namespace

int main() {
    Mp3Startup();
    Mp3Stream* stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
    bool matched = true;
    for (const Stream& s : STREAMS)
        matched = BenchStream(stream, s) && matched;
    MemDeleteObject(stream);
    return matched ? 0 : 1;
}
