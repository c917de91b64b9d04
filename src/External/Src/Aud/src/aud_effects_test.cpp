// Tests of the effect units, the spectrum analysis and the two reverb engines, checked where they
// can be against numpy and scipy's filters and transforms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "External/Src/Aud/lib/sfx/foreverb/aud_sfx_reverb.h"
#include "External/Src/Aud/src/aud_comb_reverb.h"
#include "External/Src/Aud/src/aud_dsp_effect.h"
#include "External/Src/Aud/src/aud_pluginfactory.h"
#include "External/Src/Aud/src/aud_spectrum.h"
#include "External/Src/Aud/src/aud_test.h"

namespace {

const double PI = 3.14159265358979323846;

// A system whose software mixer runs at `rate` with `channels` outputs, and one effect unit on it.
class CEffectRig {
public:
    // The rate and channel counts go in before the unit is made, so whatever the unit derives from
    // them at creation sees the test's values. When no system comes back the constructor stops
    // early and Made() keeps reporting AudResInternal, so a test that asserts on Made() fails
    // there.
    CEffectRig(int32_t type, int32_t rate = 48000, int32_t channels = 2, int32_t maxInputs = 6) {
        m_system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 32);
        if (!m_system)
            return;
        m_system->softwareRate = rate;
        m_system->outputChannels = channels;
        m_system->maxInputChannels = maxInputs;
        m_result = IAudSystemCreateDspByType(m_system, type, &m_dsp);
    }
    // The unit goes first because it holds a pointer to its system and leaves that system's list
    // on release; the other order would leave it working on a freed system.
    ~CEffectRig() {
        if (m_dsp)
            AudDspRelease(m_dsp, true);
        if (m_system)
            AudSystemRelease(m_system);
    }
    // The rig owns both raw pointers, so a copy would release the same unit and system twice.
    CEffectRig(const CEffectRig&) = delete;
    CEffectRig& operator=(const CEffectRig&) = delete;

    AudDsp* Unit() const { return m_dsp; }
    AudResult Made() const { return m_result; }
    // ASSERT_EQ only returns from the function it stands in, and that function must return void. A
    // refused value therefore marks the test as failed but does not stop the test that called Set.
    void Set(int32_t index, float value) { ASSERT_EQ(AudResOk, AudDspSetParameter(m_dsp, index, value)); }
    // Returns a value, so it can use EXPECT but not ASSERT; after a failure the caller still gets
    // 0 or whatever the unit wrote. The buffer has the 32 characters a get-parameter callback may
    // fill.
    float Get(int32_t index, std::string* text = nullptr) {
        float value = 0.0f;
        char buffer[32] = {};
        EXPECT_EQ(AudResOk, AudDspGetParameter(m_dsp, index, &value, buffer, sizeof(buffer)));
        if (text)
            *text = buffer;
        return value;
    }
    // Runs `in` (interleaved frames of `channels`) through the unit in blocks of `block` frames.
    std::vector<float> Run(const std::vector<float>& in, int32_t channels, uint32_t block = 1024,
                           int32_t outChannels = 0) {
        // Zero stands for as many outputs as inputs. The oscillator test passes 1 here to get a
        // mono signal from a two-channel block.
        outChannels = outChannels ? outChannels : channels;
        uint32_t frames = uint32_t(in.size() / size_t(channels));
        // Four samples more than the frames need, all prefilled with a value the tests do not
        // expect as audio. The last one is compared after the run to catch a unit writing beyond
        // its block.
        std::vector<float> out(size_t(frames) * size_t(outChannels) + 4, 12345.0f);
        // The last block may be shorter: 3000 frames in blocks of 1024 run as 1024, 1024 and 952.
        // State in the unit carries over from block to block, and also from one Run to the next on
        // the same rig.
        for (uint32_t done = 0; done < frames; done += block) {
            uint32_t n = std::min(block, frames - done);
            // The read callback takes a pointer to non-const input, so each block is handed over
            // as a copy. Callers can then compare the result with `in` even if a unit works in
            // place.
            std::vector<float> piece(in.begin() + ptrdiff_t(done) * channels,
                                     in.begin() + ptrdiff_t(done + n) * channels);
            // Calls the unit's read callback directly instead of AudDspRead, so no graph,
            // connection or clamping to the system's block length comes between. That is what lets
            // a test send 4096 frames at once.
            EXPECT_EQ(AudResOk, m_dsp->description.desc.read(&m_dsp->state, piece.data(),
                                                             out.data() + size_t(done) * outChannels, n, channels,
                                                             outChannels));
        }
        EXPECT_EQ(12345.0f, out[out.size() - 1]) << "the unit wrote past the block";
        out.resize(size_t(frames) * size_t(outChannels));
        return out;
    }

private:
    AudSystem* m_system = nullptr;
    AudDsp* m_dsp = nullptr;
    AudResult m_result = AudResInternal;
};

// The same seed gives the same samples on each run. The mt19937 sequence is fixed by the C++
// standard, but how uniform_real_distribution maps it to floats is left to the library, so
// recorded hashes built on this noise depend on that library too.
std::vector<float> Noise(size_t count, uint32_t seed, float amplitude = 0.5f) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> samples(count);
    for (float& s : samples)
        s = uniform(random);
    return samples;
}

// Each phase is computed from the sample index in double precision rather than summed up, so long
// tones do not drift away from their frequency. The first sample is 0.
std::vector<float> Sine(double frequency, int32_t rate, size_t frames, double amplitude = 0.5) {
    std::vector<float> samples(frames);
    for (size_t i = 0; i < frames; i++)
        samples[i] = float(amplitude * sin(2.0 * PI * frequency * double(i) / rate));
    return samples;
}

// Raw floats without a header; the scripts read them as '<f4', little-endian 32-bit. Binary mode
// matters on Windows, where text mode would expand every byte of value 10 into two.
void WriteFloats(const char* name, const std::vector<float>& samples) {
    FILE* file = fopen(name, "wb");
    ASSERT_NE(nullptr, file);
    fwrite(samples.data(), sizeof(float), samples.size(), file);
    fclose(file);
}

// Runs a numpy/scipy script with the Linux paths of `files` as its arguments; its output.
std::string Python(const std::string& script, std::initializer_list<const char*> files) {
    // File k of the list becomes sys.argv[k] in the script, counting from 1, so the order of
    // `files` has to match the indices the script uses.
    std::string command = "python3 -c " + LinuxQuote(script);
    for (const char* file : files)
        command += " " + AudTestLinuxPath(file);
    LinuxResult result = LinuxRun({"python3-numpy", "python3-scipy"}, command);
    EXPECT_EQ(0, result.exitCode) << result.err;
    // The inputs are deleted once the script has run, whether it succeeded or not, so a caller
    // that needs them for a second script has to write them again.
    for (const char* file : files)
        remove(file);
    return result.out;
}

double PythonNumber(const std::string& script, std::initializer_list<const char*> files) {
    std::string out = Python(script, files);
    // No output, as after a script that raised an exception, becomes 1e30 so that both the
    // EXPECT_LT and the EXPECT_NEAR callers fail. atof alone would give 0, which an error limit
    // would accept.
    return out.empty() ? 1e30 : atof(out.c_str());
}

// --- The registry and the common model ---

TEST(AudEffects, SixteenUnitsRegisterInOrderBetweenTheRawAndUserCodecs) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 32);
    ASSERT_NE(nullptr, system);
    static const struct {
        int32_t type;
        const char* name;
    } s_expected[] = {{2, "Aud Oscillator"},  {3, "Aud Lowpass"},        {4, "Aud IT Lowpass"},
                      {19, "Aud Lowpass Simple"}, {5, "Aud Highpass"},   {6, "Aud Echo"},
                      {7, "Aud Flange"},      {8, "Aud Distortion"},     {9, "Aud Normalize"},
                      {10, "Aud ParamEQ"},    {11, "Aud Pitch Shifter"}, {12, "Aud Chorus"},
                      {13, "Aud Reverb"},     {16, "Aud IT Echo"},       {17, "Aud Compressor"},
                      {18, "SFX Reverb"}};
    int32_t dsps = AudPluginCount(system->plugins, AUD_PLUGIN_DSP);
    // Must hold before `first` is computed, otherwise the index below would be negative. The
    // sixteen effects are expected to be the last DSP entries in the list.
    ASSERT_GE(dsps, 16);
    int32_t first = dsps - 16;
    for (int32_t i = 0; i < 16; i++) {
        const AudDspDescriptionInternal* description = nullptr;
        ASSERT_EQ(AudResOk, AudPluginGetDsp(system->plugins, first + i, &description));
        EXPECT_EQ(s_expected[i].type, description->type);
        EXPECT_STREQ(s_expected[i].name, description->desc.name);
        EXPECT_EQ(0x10100u, description->desc.version);
        // The oscillator, first in the table, declares one channel of its own; the others declare
        // 0 and follow their input.
        EXPECT_EQ(i == 0 ? 1 : 0, description->desc.channels);
    }
    const AudCodecDescription* last = nullptr;
    int32_t codecs = AudPluginCount(system->plugins, AUD_PLUGIN_CODEC);
    ASSERT_EQ(AudResOk, AudPluginGetCodec(system->plugins, codecs - 1, &last));
    EXPECT_STREQ("Aud User Reader Codec", last->name);
    AudSystemRelease(system);
}

// Each unit sits in its own scope, so its rig and system are released before the next is made.
// Values are read back after setting because a set may clamp, round or snap them.
TEST(AudEffects, ParametersAreClampedAndTextsFollowEachUnit) {
    {
        CEffectRig echo(AUD_EFFECT_ECHO);
        ASSERT_EQ(AudResOk, echo.Made());
        echo.Set(0, 0.0f);
        EXPECT_EQ(1.0f, echo.Get(0));
        echo.Set(1, 7.0f);
        std::string text;
        EXPECT_EQ(1.0f, echo.Get(1, &text));
        EXPECT_EQ("100.0", text);
        // The echo's parameters are 0 to 4, so 5 is the first index past the end. A bad index is
        // refused, while a bad value, as in the lines above, is clamped and accepted.
        EXPECT_EQ(AudResInvalidParam, AudDspSetParameter(echo.Unit(), 5, 1.0f));
    }
    {
        CEffectRig itEcho(AUD_EFFECT_IT_ECHO);
        itEcho.Set(4, 0.7f);
        std::string text;
        EXPECT_EQ(1.0f, itEcho.Get(4, &text));
        EXPECT_EQ("on", text);
    }
    {
        CEffectRig oscillator(AUD_EFFECT_OSCILLATOR);
        oscillator.Set(0, 4.9f);
        std::string text;
        oscillator.Get(0, &text);
        EXPECT_EQ("triangle", text);
    }
    {
        CEffectRig reverb(AUD_EFFECT_REVERB);
        std::string text;
        reverb.Set(5, 0.49f);
        EXPECT_EQ(0.0f, reverb.Get(5, &text));
        EXPECT_EQ("NORMAL", text);
        reverb.Set(5, 0.5f);
        EXPECT_EQ(1.0f, reverb.Get(5, &text));
        EXPECT_EQ("FREEZE", text);
    }
    {
        CEffectRig sfx(AUD_EFFECT_SFX_REVERB);
        std::string text;
        // The half goes to -1235, where cutting off the fraction would give -1234; the text shows
        // the same whole number as the value.
        sfx.Set(1, -1234.5f);
        EXPECT_EQ(-1235.0f, sfx.Get(1, &text));
        EXPECT_EQ("-1235", text);
        sfx.Set(7, 0.5f);
        EXPECT_FLOAT_EQ(0.3f, sfx.Get(7));
    }
    {
        CEffectRig pitch(AUD_EFFECT_PITCH_SHIFTER);
        // Sizes go up to the next power of two, not to the nearest: 300 is closer to 256 but
        // becomes 512. 5000 would go to 8192 and is held at the limit of 4096.
        pitch.Set(1, 300.0f);
        EXPECT_EQ(512.0f, pitch.Get(1));
        pitch.Set(1, 5000.0f);
        EXPECT_EQ(4096.0f, pitch.Get(1));
        pitch.Set(2, 8.0f);
        EXPECT_EQ(4.0f, pitch.Get(2));
    }
}

TEST(AudEffects, UnitWithoutActiveChannelsPassesItsInputBitForBit) {
    // Every effect type except the oscillator, which makes its own signal and has no input to pass
    // through.
    const int32_t types[] = {AUD_EFFECT_LOWPASS, AUD_EFFECT_IT_LOWPASS,    AUD_EFFECT_HIGHPASS,
                             AUD_EFFECT_ECHO,    AUD_EFFECT_FLANGE,        AUD_EFFECT_DISTORTION,
                             AUD_EFFECT_NORMALIZE, AUD_EFFECT_PARAMEQ,     AUD_EFFECT_PITCH_SHIFTER,
                             AUD_EFFECT_CHORUS,  AUD_EFFECT_REVERB,        AUD_EFFECT_IT_ECHO,
                             AUD_EFFECT_COMPRESSOR, AUD_EFFECT_SFX_REVERB, AUD_EFFECT_LOWPASS_SIMPLE};
    std::vector<float> in = Noise(2 * 3000, 7);
    for (int32_t type : types) {
        CEffectRig rig(type);
        ASSERT_EQ(AudResOk, rig.Made()) << type;
        // Bit n of the mask stands for channel n. The same unit is then run again with only bit 0
        // set, so it also has to cope with channels that switch from inactive to active between
        // blocks.
        rig.Unit()->activeChannels = 0;
        EXPECT_EQ(in, rig.Run(in, 2)) << type;
        // With channel 0 alone active, channel 1 still passes unchanged.
        rig.Unit()->activeChannels = 1;
        std::vector<float> out = rig.Run(in, 2);
        for (size_t f = 0; f < 3000; f++)
            ASSERT_EQ(in[2 * f + 1], out[2 * f + 1]) << type << " frame " << f;
    }
}

// --- Spectrum ---

TEST(AudSpectrum, MagnitudesEqualNumpyForEveryWindow) {
    const int32_t n = 1024;
    // 37.3 periods fit into the 1024 frames, so the tone falls between two bins and leaks into its
    // neighbours. The leakage differs for each window, which makes a wrong window visible; the
    // added noise gives the remaining bins something to compare.
    std::vector<float> history = Sine(48000.0 * 37.3 / n, 48000, 3000, 0.3);
    std::vector<float> noise = Noise(3000, 3, 0.1f);
    for (size_t i = 0; i < history.size(); i++)
        history[i] += noise[i];
    WriteFloats("aud_spectrum_in.f32", history);
    std::vector<float> all;
    for (int32_t window = 0; window <= 5; window++) {
        std::vector<float> values(n / 2);
        // Starts at frame 500 of a 3000-frame history, and the script cuts out the same frames. Of
        // the 512 values 511 are kept, matching the script's reshape(6, 511); the last one is not
        // compared.
        ASSERT_EQ(AudResOk, AudSpectrumAnalyse(history.data(), 500, 3000, values.data(), n, 0, 1, window));
        all.insert(all.end(), values.begin(), values.end() - 1);
    }
    WriteFloats("aud_spectrum_out.f32", all);
    // The reference is 2.5 times the magnitude of the windowed transform divided by n, limited to
    // 1.0. A sine of amplitude 0.3 exactly on a bin, with the rectangular window, has magnitude
    // 0.15 and so shows as 0.375. The windows are listed in the order of the numbers 0 to 5 used
    // above.
    const char* script =
        "import numpy as np, scipy.signal as s, sys\n"
        "x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)[500:500 + 1024]\n"
        "got = np.fromfile(sys.argv[2], dtype='<f4').reshape(6, 511)\n"
        "n = 1024\n"
        "i = np.arange(n)\n"
        "wins = [np.ones(n), 1 - np.abs(2 * i / n - 1), s.get_window('hamming', n), s.get_window('hann', n),\n"
        "        s.get_window('blackman', n), s.get_window('blackmanharris', n)]\n"
        "worst = 0\n"
        "for k, w in enumerate(wins):\n"
        "    ref = np.minimum(2.5 * np.abs(np.fft.fft(x * w / n)[:511]), 1.0)\n"
        "    worst = max(worst, np.max(np.abs(ref - got[k])))\n"
        "print(worst)\n";
    EXPECT_LT(PythonNumber(script, {"aud_spectrum_in.f32", "aud_spectrum_out.f32"}), 1e-4);
}

TEST(AudSpectrum, SineOfBinFivePeaksInBinFiveAndBadSizesAreRefused) {
    // 48000 x 5 / 128 is 1875 Hz, exactly five periods in 128 frames, so nothing leaks and bin 5
    // stands out even without a window.
    std::vector<float> history = Sine(48000.0 * 5 / 128, 48000, 128, 0.3);
    std::vector<float> values(64);
    ASSERT_EQ(AudResOk, AudSpectrumAnalyse(history.data(), 0, 128, values.data(), 128, 0, 1, AUD_WINDOW_RECT));
    EXPECT_EQ(5, std::max_element(values.begin(), values.end() - 1) - values.begin());
    std::vector<float> silence(256, 0.0f);
    ASSERT_EQ(AudResOk, AudSpectrumAnalyse(silence.data(), 0, 256, values.data(), 128, 0, 1, AUD_WINDOW_HANN));
    // Silence must give a tiny positive value rather than an exact 0, so code that takes a
    // logarithm of it stays finite.
    EXPECT_GT(values[10], 0.0f);
    EXPECT_LT(values[10], 1e-6f);
    std::vector<float> big(32768 * 2);
    // The refusals cover a transform size that is too small (64), one that is too large (32768)
    // and a channel index equal to the channel count (channel 1 of 1).
    EXPECT_EQ(AudResInvalidParam, AudSpectrumAnalyse(silence.data(), 0, 256, values.data(), 64, 0, 1, 0));
    EXPECT_EQ(AudResInvalidParam, AudSpectrumAnalyse(big.data(), 0, 32768, big.data(), 32768, 0, 1, 0));
    EXPECT_EQ(AudResInvalidParam, AudSpectrumAnalyse(silence.data(), 0, 256, values.data(), 128, 1, 1, 0));
}

// --- Filters against scipy ---

TEST(AudFilters, UnitsEqualScipyFiltersWithTheirCoefficients) {
    // Each reference leaves its result in `y`, computed in double from the same input `x`. The
    // resonant lowpass is two second-order sections whose damping is divided by the resonance of
    // 2, with the cutoff prewarped for the bilinear transform: 3000 Hz becomes about 19096 rad/s
    // instead of 18850. A parameter of 0 in this table means leave it as the unit was created.
    static const struct {
        int32_t type;
        float p0, p1, p2;
        const char* reference;  // b, a for scipy.signal.lfilter at fs = 48000
    } s_cases[] = {
        {AUD_EFFECT_LOWPASS, 3000, 2, 0,
         "b = a = None\n"
         "sos = []\n"
         "for q in (0.765367, 1.847759):\n"
         "    wp = 2 * fs * np.tan(np.pi * 3000 / fs)\n"
         "    bz, az = s.bilinear([1.0], [1 / wp**2, q / 2 / wp, 1.0], fs)\n"
         "    sos.append(np.concatenate([bz / az[0], az / az[0]]))\n"
         "y = s.sosfilt(np.array(sos), x)\n"},
        {AUD_EFFECT_IT_LOWPASS, 2000, 40, 0,
         "fc = 2 * np.pi / fs * 2000\n"
         "damp = 10 ** (-40 * 0.1875 * 0.05)\n"
         "d = min((1 - 2 * damp) * fc, 2.0)\n"
         "d = (2 * damp - d) / fc\n"
         "e = (1 / fc) ** 2\n"
         "y = s.lfilter([1 / (1 + d + e)], [1, -(d + 2 * e) / (1 + d + e), e / (1 + d + e)], x)\n"},
        {AUD_EFFECT_LOWPASS_SIMPLE, 1500, 0, 0,
         "dt = 1 / fs\n"
         "a1 = dt / (dt + 1 / (1500 * 2 * np.pi))\n"
         "y = s.lfilter([a1], [1, -(1 - a1)], s.lfilter([a1], [1, -(1 - a1)], x))\n"},
        {AUD_EFFECT_HIGHPASS, 800, 3, 0,
         "w = 2 * np.pi * 800 / fs\n"
         "al = np.sin(w) / (2 * 3)\n"
         "c = np.cos(w)\n"
         "y = s.lfilter([(1 + c) / 2, -(1 + c), (1 + c) / 2], [1 + al, -2 * c, 1 - al], x)\n"},
        {AUD_EFFECT_PARAMEQ, 5000, 2, 2.5f,
         "w = 2 * np.pi * 5000 / fs\n"
         "al = np.sin(w) * 2 / 2\n"
         "c = np.cos(w)\n"
         "y = s.lfilter([1 + al * 2.5, -2 * c, 1 - al * 2.5], [1 + al / 2.5, -2 * c, 1 - al / 2.5], x)\n"},
    };
    // One Python run checks every unit: starting scipy costs more than the filtering.
    std::vector<float> in = Noise(20000, 11);
    WriteFloats("aud_filter_in.f32", in);
    std::string script =
        "import numpy as np, scipy.signal as s, sys\n"
        "fs = 48000.0\n"
        "x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)\n";
    std::string command;
    std::vector<std::string> outputs;
    for (const auto& c : s_cases) {
        CEffectRig rig(c.type);
        ASSERT_EQ(AudResOk, rig.Made());
        rig.Set(0, c.p0);
        if (c.p1 != 0)
            rig.Set(1, c.p1);
        if (c.p2 != 0)
            rig.Set(2, c.p2);
        std::string name = "aud_filter_out" + std::to_string(outputs.size()) + ".f32";
        WriteFloats(name.c_str(), rig.Run(in, 1));
        outputs.push_back(name);
        // The input is argv[1] and outputs start at argv[2]. The name was pushed just before, so
        // the first unit has size 1 and reads argv[2]. Each pass appends its own read, reference
        // and print, which yields one line of relative error per unit, in table order.
        script += "got = np.fromfile(sys.argv[" + std::to_string(outputs.size() + 1) + "], dtype='<f4')\n" +
                  c.reference + "print(np.max(np.abs(y - got)) / max(np.max(np.abs(y)), 1e-9))\n";
        command += " " + AudTestLinuxPath(name.c_str());
    }
    LinuxResult result = LinuxRun({"python3-numpy", "python3-scipy"}, "python3 -c " + LinuxQuote(script) + " " +
                                                                          AudTestLinuxPath("aud_filter_in.f32") + command);
    ASSERT_EQ(0, result.exitCode) << result.err;
    std::vector<double> errors;
    // Takes one number from each line and also accepts a last line without a newline. The count is
    // asserted afterwards, because the errors are matched to s_cases by position.
    for (size_t at = 0; at < result.out.size();) {
        size_t end = result.out.find('\n', at);
        errors.push_back(atof(result.out.substr(at, end - at).c_str()));
        at = end == std::string::npos ? result.out.size() : end + 1;
    }
    ASSERT_EQ(outputs.size(), errors.size()) << result.out;
    for (size_t i = 0; i < errors.size(); i++)
        EXPECT_LT(errors[i], 2e-4) << s_cases[i].type;
    // This test calls LinuxRun itself instead of Python(), so it has to delete its files itself.
    remove("aud_filter_in.f32");
    for (const std::string& name : outputs)
        remove(name.c_str());
}

// Peak of the output's last quarter: a stable filter stays bounded.
float TailPeak(const std::vector<float>& out) {
    float peak = 0.0f;
    // NaN and infinity are turned into 1e30 first. std::max(peak, NaN) returns peak because the
    // comparison is false, so a filter that blew up into NaN would otherwise look quiet.
    for (size_t i = out.size() * 3 / 4; i < out.size(); i++)
        peak = std::max(peak, std::isfinite(out[i]) ? fabsf(out[i]) : 1e30f);
    return peak;
}

TEST(AudFilters, CutoffsPastHalfTheRateStayStable) {
    std::vector<float> in = Noise(32000, 5);
    {
        // 22000 Hz on a 32 kHz mixer put the resonant lowpass's pole outside the unit circle.
        CEffectRig lowpass(AUD_EFFECT_LOWPASS, 32000, 1);
        lowpass.Set(0, 22000.0f);
        EXPECT_LT(TailPeak(lowpass.Run(in, 1)), 2.0f);
    }
    {
        CEffectRig highpass(AUD_EFFECT_HIGHPASS, 32000, 1);
        highpass.Set(0, 30000.0f);
        // Half of 32000 is 16000, and the highpass holds its cutoff just below that. At 44100 half
        // the rate is 22050, and the same request reads back as 22000.
        EXPECT_EQ(15990.0f, highpass.Get(0));
        CEffectRig silent(AUD_EFFECT_HIGHPASS, 44100, 1);
        silent.Set(0, 30000.0f);
        EXPECT_EQ(22000.0f, silent.Get(0));
        std::vector<float> out = silent.Run(in, 1);
        EXPECT_EQ(0.0f, *std::max_element(out.begin(), out.end()));
    }
    {
        CEffectRig highpass(AUD_EFFECT_HIGHPASS, 44100, 1);
        // A constant has no content above 0 Hz, so a highpass must let it die away; the last of
        // 8000 samples is taken, after the start-up transient.
        std::vector<float> dc(8000, 0.5f);
        EXPECT_LT(fabsf(highpass.Run(dc, 1).back()), 1e-5f);
        CEffectRig simple(AUD_EFFECT_LOWPASS_SIMPLE, 44100, 1);
        // At this cutoff the simple lowpass must hand its input on bit for bit, not just nearly.
        simple.Set(0, 22000.0f);
        EXPECT_EQ(in, simple.Run(in, 1));
    }
}

// --- Delays ---

TEST(AudDelays, EchoReturnsAfterItsDelayAndDecaysEachTime) {
    CEffectRig echo(AUD_EFFECT_ECHO, 48000, 1);
    echo.Set(3, 1.0f);
    echo.Set(4, 0.8f);
    echo.Set(1, 0.5f);
    // Long enough to hold the third echo at frame 72000. With 0.9 in, a wet level of 0.8 and a
    // decay of 0.5, the echoes are 0.72, 0.36 and 0.18. The wet level applies once to each echo
    // and is not fed back, or the second would be 0.288.
    std::vector<float> in(24000 * 3 + 10, 0.0f);
    in[0] = 0.9f;
    std::vector<float> out = echo.Run(in, 1, 1000);
    EXPECT_FLOAT_EQ(0.9f, out[0]);
    EXPECT_EQ(0.0f, out[23999]);
    EXPECT_NEAR(0.9f * 0.8f, out[24000], 1e-4f);
    EXPECT_NEAR(0.9f * 0.5f * 0.8f, out[48000], 1e-4f);
    EXPECT_NEAR(0.9f * 0.25f * 0.8f, out[72000], 1e-4f);
}

TEST(AudDelays, EchoChannelsFollowMaxChannels) {
    std::vector<float> in(6 * 30000, 0.0f);
    in[0] = 0.5f;
    CEffectRig six(AUD_EFFECT_ECHO, 48000, 2);
    six.Set(2, 6.0f);
    std::vector<float> out = six.Run(in, 6);
    EXPECT_NEAR(0.5f, out[6 * 24000], 1e-4f);
    // With parameter 2 left alone, a six-channel block on this two-channel mixer passes unchanged;
    // only raising it to 6, as above, makes the echo work on all six.
    CEffectRig mixer(AUD_EFFECT_ECHO, 48000, 2);
    EXPECT_EQ(in, mixer.Run(in, 6));
}

TEST(AudDelays, ItEchoHalvesTheDirectSoundAndEchoesBothSides) {
    CEffectRig echo(AUD_EFFECT_IT_ECHO, 48000, 2);
    std::vector<float> in(2 * 25000, 0.0f);
    in[0] = 0.8f;
    in[1] = -0.6f;
    std::vector<float> out = echo.Run(in, 2);
    // The direct sound is halved, and the first echo returns 24000 frames later at the same half
    // level. Opposite signs and different sizes on the two sides would show a swap or a mix of
    // left and right.
    EXPECT_FLOAT_EQ(0.4f, out[0]);
    EXPECT_FLOAT_EQ(-0.3f, out[1]);
    EXPECT_FLOAT_EQ(0.4f, out[2 * 24000]);
    EXPECT_FLOAT_EQ(-0.3f, out[2 * 24000 + 1]);
}

TEST(AudDelays, FlangeOnSixChannelsOfAMonoMixerStaysInsideItsMemoryAndKeepsFullScale) {
    // The mixer has one output, but six input channels are allowed and six are sent, so delay
    // memory sized by the output count would be overrun. Parameter 0 at 0 and parameter 1 at 1
    // leave only the delayed signal to hear.
    CEffectRig flange(AUD_EFFECT_FLANGE, 48000, 1, 6);
    ASSERT_EQ(AudResOk, flange.Made());
    flange.Set(0, 0.0f);
    flange.Set(1, 1.0f);
    std::vector<float> in(6 * 4800, 1.0f);
    std::vector<float> out = flange.Run(in, 6);
    // Full scale is stored as the largest sample, not wrapped to the most negative one.
    for (size_t i = 6 * 2400; i < out.size(); i++)
        ASSERT_GT(out[i], 0.99f) << i;
}

TEST(AudDelays, ChorusOfAConstantSettlesOnItsTapSum) {
    CEffectRig chorus(AUD_EFFECT_CHORUS, 48000, 2);
    // With a constant input it does not matter where the moving taps read, as long as the memory
    // has filled. The expected sum comes to almost exactly 0.5.
    std::vector<float> in(2 * 20000, 0.25f);
    std::vector<float> out = chorus.Run(in, 2);
    // Dry 0.5 and three taps of 0.5 over a filled memory: 0.25 x (0.5 x 32768 + 1.5 x 32767) / 32767.
    EXPECT_NEAR(0.25f * (0.5f * 32768.0f + 1.5f * 32767.0f) / 32767.0f, out.back(), 1e-3f);
}

// --- Dynamics and signals ---

TEST(AudDynamics, DistortionEndsAndVectorPathAgree) {
    // An odd frame count gives 2002 samples, not a multiple of four, so code that works on four at
    // a time must also get its leftover samples right.
    std::vector<float> in = Noise(2 * 1001, 9, 1.0f);
    CEffectRig distortion(AUD_EFFECT_DISTORTION);
    distortion.Set(0, 0.0f);
    EXPECT_EQ(in, distortion.Run(in, 2));
    distortion.Set(0, 1.0f);
    std::vector<float> hard = distortion.Run(in, 2);
    for (size_t i = 0; i < in.size(); i++) {
        // Samples near zero are left out, since even at the highest level the curve needs some
        // input before it reaches full scale.
        if (fabsf(in[i]) > 0.01f) {
            ASSERT_NEAR(in[i] > 0 ? 1.0f : -1.0f, hard[i], 0.01f);
        }
    }
    std::vector<float> vector(in.size());
    // With 3 as the last argument the curve is 4x / (1 + 3|x|): 0.5 becomes 2 / 2.5 = 0.8, and 1
    // stays 1. The comparison is exact, so a change in the order of operations can fail it through
    // rounding alone.
    AudVectorDistortion(in.data(), vector.data(), 1001, 2, 2, 3.0f);
    for (size_t i = 0; i < in.size(); i++)
        ASSERT_EQ(4.0f * in[i] / (1.0f + 3.0f * fabsf(in[i])), vector[i]);
}

TEST(AudDynamics, NormalizeNeverAmplifiesPastTheLowestVolumeAndCompressorLeavesQuietPeaks) {
    CEffectRig normalize(AUD_EFFECT_NORMALIZE, 48000, 1);
    normalize.Set(0, 100.0f);
    normalize.Set(2, 100000.0f);
    std::vector<float> quiet(48000, 0.001f);
    std::vector<float> out = normalize.Run(quiet, 1);
    // 0.001 comes out as 0.01, a gain of 10, although parameter 2 asks for far more: the lowest
    // volume sets the upper bound on the gain.
    EXPECT_NEAR(0.01f, out.back(), 1e-6f);
    CEffectRig compressor(AUD_EFFECT_COMPRESSOR, 48000, 1);
    std::vector<float> tone = Sine(440, 48000, 20000, 0.9);
    std::vector<float> squeezed = compressor.Run(tone, 1);
    // The first 4800 samples, 100 ms, are skipped so that the gain can settle. After that a peak
    // of 0.9 has to come through unaltered with the compressor's initial parameters.
    for (size_t i = 4800; i < tone.size(); i++)
        ASSERT_FLOAT_EQ(tone[i], squeezed[i]) << i;
}

// Mean distance between rising zero crossings of `samples` (upward through 0).
double Period(const std::vector<float>& samples) {
    std::vector<double> crossings;
    for (size_t i = 1; i < samples.size(); i++) {
        // Places the crossing between the two samples by a straight line: from -0.25 to 0.75 it
        // lies a quarter of a step after the first. The test makes the first sample strictly
        // negative and the second not, so the divisor cannot be 0.
        if (samples[i - 1] < 0 && samples[i] >= 0)
            crossings.push_back(double(i - 1) + samples[i - 1] / (samples[i - 1] - samples[i]));
    }
    return crossings.size() < 2 ? 0.0 : (crossings.back() - crossings.front()) / double(crossings.size() - 1);
}

TEST(AudDynamics, OscillatorPeriodsFollowTheMixerRate) {
    CEffectRig oscillator(AUD_EFFECT_OSCILLATOR, 44100, 2);
    std::vector<float> ignored(44100 * 2, 0.0f);
    std::vector<float> sine = oscillator.Run(ignored, 2, 1024, 1);
    // 200.45 frames at 44100 is a 220 Hz tone. The square below is expected at 400.9 frames, and
    // its edges fall on whole samples, so it gets a tolerance of one frame instead of 0.01.
    EXPECT_NEAR(200.45, Period(sine), 0.01);
    oscillator.Set(0, 1.0f);
    std::vector<float> square = oscillator.Run(ignored, 2, 1024, 1);
    EXPECT_NEAR(400.9, Period(square), 1.0);
}

// --- Pitch shifter ---

TEST(AudCosineTable, FourPhasesAtOnceGiveWhatOnePhaseGives) {
    CAudCosineTable* table = new CAudCosineTable();
    std::mt19937 random(3);
    std::uniform_real_distribution<float> phases(-3.0f, 3.0f);
    for (int round = 0; round < 20000; round++) {
        // _mm_load_ps and _mm_store_ps need addresses on a 16-byte boundary. The first 8192 rounds
        // sweep one full period with the lanes 0.03 apart, so round 4096 tests 0, 0.03, 0.06 and
        // 0.09; later rounds draw random phases well outside one period.
        alignas(16) float phase[4], cosine[4];
        for (float& p : phase)
            p = round < 8192 ? float(round) / 8192.0f - 0.5f + 0.03f * float(&p - phase) : phases(random);
        _mm_store_ps(cosine, table->Cos(_mm_load_ps(phase)));
        for (int lane = 0; lane < 4; lane++) {
            float expected = table->Cos(phase[lane]);
            // Compares the bits, so 0.0 and -0.0 count as different, which ASSERT_EQ on floats
            // would let pass.
            ASSERT_EQ(0, memcmp(&expected, &cosine[lane], sizeof(float))) << "phase " << phase[lane];
        }
    }
    delete table;
}

TEST(AudPitch, PitchOneAndAHalfMovesATone) {
    CEffectRig pitch(AUD_EFFECT_PITCH_SHIFTER, 48000, 1);
    pitch.Set(0, 1.5f);
    WriteFloats("aud_pitch_out.f32", pitch.Run(Sine(440, 48000, 48000), 1));
    const char* script =
        "import numpy as np, sys\n"
        "y = np.fromfile(sys.argv[1], dtype='<f4')[16384:16384 + 16384].astype(np.float64)\n"
        "m = np.abs(np.fft.rfft(y * np.hanning(len(y))))\n"
        "print(np.argmax(m) * 48000.0 / len(y))\n";
    // 440 Hz times 1.5 is 660 Hz. The tolerance is one bin of the 16384-point transform, about
    // 2.93 Hz, and the script skips the first 16384 samples to stay clear of the start.
    EXPECT_NEAR(660.0, PythonNumber(script, {"aud_pitch_out.f32"}), 48000.0 / 16384);
}

TEST(AudPitch, PitchOneKeepsTheToneAndSilenceGivesZeros) {
    CEffectRig pitch(AUD_EFFECT_PITCH_SHIFTER, 48000, 1);
    std::vector<float> tone = Sine(1000, 48000, 12000, 0.5);
    std::vector<float> out = pitch.Run(tone, 1, 512);
    // The resynthesis starts its phases afresh, so the tone comes back at its own frequency but
    // not at its own phase: the best lag within one period of the latency matches it.
    double best = -1.0;
    // 1000 Hz at 48000 has a period of 48 frames, so 24 either way covers every phase. Dividing by
    // both energies makes the match independent of gain, with 1.0 as a perfect fit. Starting at
    // frame 4000 keeps i - lag from going below zero.
    for (size_t lag = 768 - 24; lag <= 768 + 24; lag++) {
        double dot = 0, energyIn = 0, energyOut = 0;
        for (size_t i = 4000; i < tone.size(); i++) {
            dot += double(out[i]) * tone[i - lag];
            energyIn += double(tone[i - lag]) * tone[i - lag];
            energyOut += double(out[i]) * out[i];
        }
        best = std::max(best, dot / sqrt(energyIn * energyOut));
    }
    EXPECT_GT(best, 0.999);
    // Far too quiet to hear but not zero. The unit must answer with exact zeros at once, without
    // playing out what is left of the tone.
    std::vector<float> hush(512, 1e-7f);
    std::vector<float> quiet = pitch.Run(hush, 1, 512);
    EXPECT_EQ(std::vector<float>(512, 0.0f), quiet);
}

// FNV-1a (64 bits) of the samples' bytes: a recorded output stands for the exact samples.
uint64_t HashSamples(const std::vector<float>& samples) {
    const uint8_t* bytes = reinterpret_cast<const uint8_t*>(samples.data());
    uint64_t hash = 0xCBF29CE484222325ull;
    // Goes through the bytes in memory, so any changed bit changes the hash, including a switch
    // from 0.0 to -0.0.
    for (size_t i = 0; i < samples.size() * sizeof(float); i++)
        hash = (hash ^ bytes[i]) * 0x100000001B3ull;
    return hash;
}

TEST(AudPitch, EverySizeKeepsItsRecordedSamples) {
    static const struct {
        float size;
        float pitch;
        uint64_t expected;
    } s_cases[] = {
        {256.0f, 0.5f, 0xC41756CC10EF6940ull},   {512.0f, 1.5f, 0x80A2129245BB59EEull},
        {1024.0f, 0.75f, 0xF8AA8DFD2F301670ull}, {2048.0f, 2.0f, 0x05194F04A324FEC3ull},
        {4096.0f, 1.25f, 0x3D34523D86F453EDull},
    };
    std::vector<float> in = Noise(2 * 24000, 7);
    // A silent stretch in the middle freezes the channels and then wakes them.
    std::fill(in.begin() + 2 * 9000, in.begin() + 2 * 11000, 0.0f);
    for (const auto& c : s_cases) {
        CEffectRig pitch(AUD_EFFECT_PITCH_SHIFTER);
        pitch.Set(0, c.pitch);
        pitch.Set(1, c.size);
        // Blocks of 500 frames do not line up with the power-of-two sizes, so transforms start and
        // end in the middle of blocks. The silent stretch covers four whole blocks, 18 to 21. A
        // mismatch prints the new hash in hexadecimal.
        uint64_t hash = HashSamples(pitch.Run(in, 2, 500));
        EXPECT_EQ(c.expected, hash) << "size " << c.size << ": " << std::hex << hash;
    }
}

// --- Reverbs ---

TEST(AudCombReverb, ConstructionValuesAndTheDryPath) {
    AudCombReverb* reverb = new AudCombReverb();
    EXPECT_FLOAT_EQ(0.5f, reverb->GetRoomSize());
    EXPECT_FLOAT_EQ(0.5f, reverb->GetDamping());
    EXPECT_FLOAT_EQ(1.0f / 3.0f, reverb->GetWet());
    EXPECT_EQ(0.0f, reverb->GetDry());
    EXPECT_EQ(1.0f, reverb->GetWidth());
    reverb->SetWet(0.0f);
    reverb->SetDry(1.0f);
    std::vector<float> in(2 * 64, 0.0f), out(2 * 64, 7.0f);
    in[0] = 1.0f;
    reverb->Process(in.data(), in.data() + 1, out.data(), out.data() + 1, 64, 2, 3);
    // A dry level of 1.0 acts as a gain of 2. The impulse is on the left only, so the right must
    // stay 0.
    EXPECT_EQ(2.0f, out[0]);
    EXPECT_EQ(0.0f, out[1]);
    std::fill(out.begin(), out.end(), 7.0f);
    // The last argument is a mask of the sides to write: 3 is both, 2 the right alone. The left
    // output must keep its 7.0 and not even be cleared.
    reverb->Process(in.data(), in.data() + 1, out.data(), out.data() + 1, 64, 2, 2);
    EXPECT_EQ(7.0f, out[0]);
    delete reverb;
}

TEST(AudCombReverb, EqualsAnLfilterModelOfItsDelayTable) {
    AudCombReverb* reverb = new AudCombReverb();
    std::vector<float> in(2 * 6000, 0.0f), out(2 * 6000);
    std::vector<float> noise = Noise(2 * 3000, 21);
    // Noise fills the first half only, so the second half compares the decaying tail as well.
    std::copy(noise.begin(), noise.end(), in.begin());
    reverb->Process(in.data(), in.data() + 1, out.data(), out.data() + 1, 6000, 2, 3);
    delete reverb;
    WriteFloats("aud_comb_in.f32", in);
    WriteFloats("aud_comb_out.f32", out);
    // The model uses the initial settings: feedback 0.5 x 0.28 + 0.7 = 0.84 and damping 0.5 x 0.4
    // = 0.2. Eight parallel combs feed four allpasses in series, and the right side lengthens
    // every delay by 23, so the first comb is 1116 frames on the left and 1139 on the right. At
    // full width the sides do not mix, and the wet setting of 1/3 acts as a gain of 1.
    const char* script =
        "import numpy as np, scipy.signal as s, sys\n"
        "x = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64).reshape(-1, 2)\n"
        "got = np.fromfile(sys.argv[2], dtype='<f4').reshape(-1, 2)\n"
        "mono = (x[:, 0] + x[:, 1]) * 0.015\n"
        "room, damp = 0.5 * 0.28 + 0.7, 0.5 * 0.4\n"
        "combs = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617]\n"
        "alls = [556, 441, 341, 225]\n"
        "def side(spread):\n"
        "    acc = np.zeros(len(mono))\n"
        "    for L in combs:\n"
        "        L += spread\n"
        "        b = np.zeros(L + 1); b[L] = 1; b2 = np.convolve(b, [1, -damp])\n"
        "        a = np.zeros(L + 2); a[0] = 1; a[1] = -damp; a[L] -= room * (1 - damp)\n"
        "        acc += s.lfilter(b2, a, mono)\n"
        "    for L in alls:\n"
        "        L += spread\n"
        "        b = np.zeros(L + 1); b[0] = -1; b[L] = 1.5\n"
        "        a = np.zeros(L + 1); a[0] = 1; a[L] = -0.5\n"
        "        acc = s.lfilter(b, a, acc)\n"
        "    return acc\n"
        "l, r = side(0), side(23)\n"
        "ref = np.stack([l * 1.0, r * 1.0], axis=1)\n"
        "print(np.max(np.abs(ref - got)) / np.max(np.abs(ref)))\n";
    EXPECT_LT(PythonNumber(script, {"aud_comb_in.f32", "aud_comb_out.f32"}), 1e-4);
}

TEST(AudCombReverb, FrozenTailRingsWithoutInput) {
    AudCombReverb* reverb = new AudCombReverb();
    std::vector<float> in(2 * 4000, 0.0f), out(2 * 4000);
    in[0] = in[1] = 1.0f;
    reverb->Process(in.data(), in.data() + 1, out.data(), out.data() + 1, 4000, 2, 3);
    // Freezing has to come before Mute, which must leave a frozen tail alone; muting first would
    // empty the delays and leave nothing to ring. Each block overwrites `out`, so the energy is
    // that of the twentieth silent block.
    reverb->SetMode(1.0f);
    reverb->Mute();
    std::fill(in.begin(), in.end(), 0.0f);
    float energy = 0;
    for (int32_t block = 0; block < 20; block++)
        reverb->Process(in.data(), in.data() + 1, out.data(), out.data() + 1, 4000, 2, 3);
    for (float v : out)
        energy += v * v;
    EXPECT_GT(energy, 1e-6f);
    delete reverb;
}

TEST(AudSfxReverb, LowShelfMatchesFreqzAndTheEngineFiltersThroughIt) {
    float k[5];
    AudSfxLowShelfDesign(-10.0, 250.0, 48000, k);
    AudSfxReverbEngine engine = {};
    ASSERT_EQ(0, AudSfxReverbInit(&engine, 48000));
    AudSfxReverbResize(&engine, 512);
    // An opening of 1.0 keeps the input's high cut from colouring the signal, so the main line
    // shows the shelf alone.
    AudSfxReverbSetInputHighCut(&engine, 1.0f);
    AudSfxReverbSetLowShelf(&engine, k, -10.0f);
    std::vector<float> in(512, 0.0f), out(512);
    in[0] = 1.0f;
    AudSfxReverbProcess(&engine, in.data(), out.data(), 1, 512, 48000, 0.0f, 1);
    // The main line holds the shelf's impulse response, newest first.
    std::vector<float> response(512);
    // The write position moves downwards, so the block's first sample lies 512 above it: i = 0
    // reads the answer to the impulse itself and i = 511 the newest sample. The response comes out
    // in time order, and the mask wraps the index around the line.
    for (uint32_t i = 0; i < 512; i++)
        response[i] = engine.mainLine.samples[(engine.mainLine.write + 512 - i) & engine.mainLine.mask];
    AudSfxReverbRelease(&engine);
    WriteFloats("aud_shelf_k.f32", std::vector<float>(k, k + 5));
    WriteFloats("aud_shelf_ir.f32", response);
    // The last two coefficients are added feedback, hence their negated signs in the denominator.
    // The shelf must give -10 dB near 0 Hz and at 20 Hz and 0 dB at 20 kHz, and the stored
    // response must have the same magnitude as the design at 20 and 2000 Hz.
    const char* script =
        "import numpy as np, scipy.signal as s, sys\n"
        "k = np.fromfile(sys.argv[1], dtype='<f4').astype(np.float64)\n"
        "ir = np.fromfile(sys.argv[2], dtype='<f4').astype(np.float64)\n"
        "w, h = s.freqz(k[:3], [1, -k[3], -k[4]], worN=[1e-6, 20, 2000, 20000], fs=48000)\n"
        "db = 20 * np.log10(np.abs(h))\n"
        "w2, h2 = s.freqz(ir, [1], worN=[20, 2000], fs=48000)\n"
        "print(max(abs(db[0] + 10), abs(db[1] + 10) , abs(db[3]), np.max(np.abs(np.abs(h2) - np.abs(h[1:3])))))\n";
    EXPECT_LT(PythonNumber(script, {"aud_shelf_k.f32", "aud_shelf_ir.f32"}), 0.05);
}

TEST(AudSfxReverb, EngineStartsSilentAndMaskZeroPassesInput) {
    AudSfxReverbEngine engine = {};
    ASSERT_EQ(0, AudSfxReverbInit(&engine, 44100));
    AudSfxReverbResize(&engine, 256);
    std::vector<float> in = Noise(2 * 256, 4), out(2 * 256, 9.0f);
    // The output is prefilled with 9, so zeros here prove that the engine wrote silence and did
    // not just skip the buffer. With mask 0, below, it must copy the input instead.
    AudSfxReverbProcess(&engine, in.data(), out.data(), 2, 256, 44100, 0.0f, 3);
    EXPECT_EQ(std::vector<float>(2 * 256, 0.0f), out);
    AudSfxReverbProcess(&engine, in.data(), out.data(), 2, 256, 44100, 0.0f, 0);
    EXPECT_EQ(in, out);
    AudSfxReverbRelease(&engine);
}

TEST(AudSfxReverb, UnitClearedWhileInactiveDoesNotResumeItsTail) {
    CEffectRig sfx(AUD_EFFECT_SFX_REVERB, 48000, 2);
    sfx.Set(1, 0.0f);   // room
    sfx.Set(8, 0.0f);   // reverb
    sfx.Set(0, -10000.0f);
    std::vector<float> impulse(2 * 1024, 0.0f);
    impulse[0] = impulse[1] = 1.0f;
    std::vector<float> silence(2 * 1024, 0.0f);
    sfx.Run(impulse, 2);
    float tail = 0;
    for (int32_t block = 0; block < 8; block++) {
        for (float v : sfx.Run(silence, 2))
            tail = std::max(tail, fabsf(v));
    }
    // Proves that a tail was ringing, without which the silence checked at the end would mean
    // nothing.
    EXPECT_GT(tail, 1e-4f);
    // One block with no active channel must pass the silence through and also drop the stored
    // tail. Once all channels are active again, nothing of the old impulse may be heard.
    sfx.Unit()->activeChannels = 0;
    EXPECT_EQ(silence, sfx.Run(silence, 2));
    sfx.Unit()->activeChannels = 0xFFFF;
    float after = 0;
    for (float v : sfx.Run(silence, 2))
        after = std::max(after, fabsf(v));
    EXPECT_LT(after, 1e-9f);
}

TEST(AudSfxReverb, BlocksLongerThanTheEngineBufferAfterResetStayInside) {
    CEffectRig sfx(AUD_EFFECT_SFX_REVERB, 48000, 2);
    sfx.Set(1, 0.0f);
    ASSERT_EQ(AudResOk, AudDspReset(sfx.Unit()));
    std::vector<float> in = Noise(2 * 4096, 8);
    // The whole 4096 frames go in as one block straight after the reset. Run's check of the sample
    // past the end also applies here.
    std::vector<float> out = sfx.Run(in, 2, 4096);
    for (float v : out)
        ASSERT_TRUE(std::isfinite(v));
}

}  // namespace

// The filters' and the echo's paths unrolled for 1, 2, 6 and 8 channels make the general path's
// values bit for bit, partly active blocks and silence (where the anti-denormal offsets show)
// included.
TEST(AudEffects, UnrolledPathsEqualTheGeneralPath) {
    const int32_t types[] = {AUD_EFFECT_LOWPASS,  AUD_EFFECT_IT_LOWPASS, AUD_EFFECT_LOWPASS_SIMPLE,
                             AUD_EFFECT_HIGHPASS, AUD_EFFECT_PARAMEQ,    AUD_EFFECT_ECHO};
    struct Case {
        int32_t channels;
        // One bit per channel: 0x2 is channel 1 alone, 0x15 channels 0, 2 and 4, and 0x81 channels
        // 0 and 7. Three channels have no unrolled path, so that case runs the general one both
        // times.
        uint16_t mask;
    } cases[] = {{1, 0xFFFF}, {2, 0xFFFF}, {2, 0x2}, {6, 0xFFFF}, {6, 0x15}, {8, 0xFFFF}, {8, 0x81}, {3, 0xFFFF}};
    for (int32_t type : types) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "type " << type << " channels " << c.channels << " mask " << c.mask);
            // With at most 8 channels, type x 16 + channels gives every pair its own seed.
            std::vector<float> in = Noise(size_t(c.channels) * 3000, uint32_t(type * 16 + c.channels));
            // A stretch of silence, where only the offsets move the filters.
            std::fill(in.begin() + ptrdiff_t(c.channels) * 1000, in.begin() + ptrdiff_t(c.channels) * 2000, 0.0f);
            std::vector<float> results[2];
            for (int unrolled = 0; unrolled < 2; unrolled++) {
                AudEffectTestUseUnrolledPaths(unrolled == 1);
                CEffectRig rig(type);
                ASSERT_EQ(AudResOk, rig.Made());
                if (type == AUD_EFFECT_ECHO) {
                    // The delay the echo starts with is 24000 frames, longer than this whole run,
                    // so a short one is set to bring echoes into the compared samples. The channel
                    // limit has to follow the case, or blocks wider than the mixer's two outputs
                    // would pass through untouched.
                    rig.Set(0, 10.0f);
                    rig.Set(2, float(c.channels));
                }
                rig.Unit()->activeChannels = c.mask;
                // Blocks of an even length leave each offset sequence where it began.
                results[unrolled] = rig.Run(in, c.channels, 512);
            }
            // The switch is shared by all units, so it is turned back on for the tests that
            // follow.
            AudEffectTestUseUnrolledPaths(true);
            ASSERT_EQ(results[0].size(), results[1].size());
            EXPECT_EQ(0, memcmp(results[0].data(), results[1].data(), results[0].size() * sizeof(float)));
            // Guards against a hollow match: two paths that both just copied the input would also
            // be equal.
            EXPECT_NE(in, results[1]);
        }
    }
}
