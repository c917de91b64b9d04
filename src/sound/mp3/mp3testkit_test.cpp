// The shared helpers of mp3_test.h.
#include <gtest/gtest.h>

#include "base/rtl/mem.h"
#include "sound/mp3/mp3_test.h"
#include "testkit/linux.h"

namespace {

// Builds test signals and runs them through outside tools and the decoder under test. A Python
// script writes a WAV, lame turns it into MP3, and the bytes then go either to mpg123 for
// reference PCM or to the Mp3Open and Mp3Decode loop. The fixed random seed makes the noise bursts
// repeat from run to run.
const char* const SIGNAL_SCRIPT =
    "import math, random, struct, sys, wave\n"
    "rate, channels, seconds, square = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), sys.argv[4] == '1'\n"
    "random.seed(7)\n"
    "frames = []\n"
    "n = int(rate * seconds)\n"
    "for i in range(n):\n"
    "    t = i / rate\n"
    "    if square:\n"
    "        v = [32767 if math.sin(2 * math.pi * 330 * t) >= 0 else -32768] * channels\n"
    "    else:\n"
    "        sweep = 0.3 * math.sin(2 * math.pi * (100 * t + 0.5 * (rate / 2.5) * t * t / seconds))\n"
    "        burst = (t * 4) % 1\n"
    "        noise = 0.4 * random.uniform(-1, 1) * math.exp(-burst * 30) if burst < 0.2 else 0\n"
    "        v = [sweep + 0.2 * math.sin(2 * math.pi * (440 + 220 * c) * t) + noise for c in range(channels)]\n"
    "        v = [max(-32768, min(32767, int(x * 32767))) for x in v]\n"
    "    frames.append(struct.pack('<%dh' % channels, *v))\n"
    "w = wave.open(sys.stdout.buffer, 'wb')\n"
    "w.setnchannels(channels); w.setsampwidth(2); w.setframerate(rate)\n"
    "w.writeframes(b''.join(frames))\n";

}  // namespace

// The steps are joined by &&, so the first failing one sets the exit code and the result is then
// empty. lameOptions goes in unquoted and may therefore hold several options. A rate of 44100 and
// 0.5 seconds give 22050 frames.
std::string Mp3TestEncode(uint32_t rate, uint32_t channels, double seconds, const std::string& lameOptions, bool square) {
    std::string command = "python3 -c " + LinuxQuote(SIGNAL_SCRIPT) + " " + std::to_string(rate) + " " +
                          std::to_string(channels) + " " + std::to_string(seconds) + " " + (square ? "1" : "0") +
                          " > in.wav && lame --quiet " + lameOptions + " in.wav out.mp3 && cat out.mp3";
    LinuxResult made = LinuxRun({"python3", "lame"}, command);
    EXPECT_EQ(made.exitCode, 0) << made.err;
    return made.exitCode == 0 ? made.out : std::string();
}

// With --no-gapless, mpg123 leaves the encoder's delay and padding in the output instead of
// trimming them.
std::string Mp3TestReference(const std::string& mp3) {
    LinuxResult decoded = LinuxRun({"mpg123"}, "mpg123 --no-gapless -q -s -", mp3);
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    return decoded.out;
}

// True means only that the stream opened. On a failed open pcm is empty and format, which may be
// null, is not written.
bool Mp3TestDecodeAll(const std::string& mp3, std::string* pcm, Mp3WaveFormat* format) {
    Mp3Startup();
    Mp3Stream* stream = MemNewObject<Mp3Stream>(__FILE__, __LINE__);
    Mp3WaveFormat local;
    pcm->clear();
    if (!Mp3Open(stream, mp3.data(), mp3.size(), &local)) {
        MemDeleteObject(stream);
        return false;
    }
    if (format)
        *format = local;
    uint8_t frame[MP3_FRAME_PCM_BYTES];
    for (;;) {
        // Both values are reset on every pass because Mp3Decode moves them; the bytes produced are
        // the frame size less the room left.
        uint8_t* at = frame;
        uint32_t room = sizeof(frame);
        int result = Mp3Decode(stream, &at, &room);
        EXPECT_NE(result, -2);
        if (result != 1)
            break;
        pcm->append(reinterpret_cast<const char*>(frame), sizeof(frame) - room);
    }
    MemDeleteObject(stream);
    return true;
}
