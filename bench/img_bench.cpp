// The image library beside the references of the same run: our DXT1 encoder against libsquish's
// cluster fit (seconds to encode and RMSE of the decoded texels, on the same pictures), and the
// JPEG writer (GDI+) against cjpeg at quality 95. Pictures are ImageMagick's seeded plasma and its
// built-in logo. Ratios above 1 mean ours is better.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/gr/img/imgdxt.h"
#include "engine/gr/img/imgjpeg.h"
#include "testkit/linux.h"

namespace {

// Keep this odd, so that Median has a true middle value. The cjpeg timer in BenchJpeg repeats the
// number as a literal 3 and has to change with it.
const int RUNS = 3;

struct Picture {
    const char* name;
    uint32_t width, height;
    std::string rgba;
};

// Takes a copy, so the sort leaves the caller's list in its order. The list must not be empty; of
// an even count it answers the upper of the two middle values, as 3 for {1, 2, 3, 4}.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Wall-clock time, not CPU time. `work` runs RUNS times, so it must be repeatable and leave behind
// a result that the caller can still use after the last run.
template <class Work>
double Seconds(Work work) {
    std::vector<double> times;
    for (int i = 0; i < RUNS; ++i) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return Median(times);
}

// Turns the picture's R, G, B, A bytes into 0xAARRGGBB: bytes 10 20 30 (hex) become 0xFF102030.
// The picture's own alpha is ignored and the texel made opaque.
uint32_t TexelAt(const Picture& p, uint32_t x, uint32_t y) {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(p.rgba.data()) + (size_t(y) * p.width + x) * 4;
    return uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16 | 0xFF000000u;
}

// Squared error of the colour of `decoded` (ARGB) against the picture's texel.
double SquaredError(uint32_t decoded, uint32_t texel) {
    double sum = 0;
    // Shifts 0, 8 and 16 visit blue, green and red; stopping before 24 leaves alpha out. 0x102030
    // against 0x122030 differs by 2 in red and answers 4.
    for (uint32_t shift = 0; shift < 24; shift += 8) {
        double d = double((decoded >> shift) & 0xFF) - double((texel >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

void BenchDxt1(const Picture& p) {
    // Whole 4 x 4 blocks: 512 x 512 gives 128 x 128 of them, 640 x 480 gives 160 x 120. Sides must
    // be multiples of 4, since the error is later divided by the texels of the full picture.
    uint32_t blocksX = p.width / 4, blocksY = p.height / 4;
    // A DXT1 block is 8 bytes, hence two words a block, stored row by row.
    std::vector<uint32_t> blocks(size_t(blocksX) * blocksY * 2);
    double ours = Seconds([&] {
        for (uint32_t by = 0; by < blocksY; ++by) {
            for (uint32_t bx = 0; bx < blocksX; ++bx) {
                uint32_t pixels[16], count;
                // Texels go row by row within the block: i = 6 of block (1, 0) is column 2, row 1,
                // so texel (6, 1). Gathering them is part of our measured time.
                for (uint32_t i = 0; i < 16; ++i)
                    pixels[i] = TexelAt(p, bx * 4 + i % 4, by * 4 + i / 4);
                ImgDxtEncodeBlock(&blocks[(size_t(by) * blocksX + bx) * 2], &count, pixels, DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
            }
        }
    });
    // Decoding stays outside the timing. The same block and texel arithmetic runs backwards here,
    // from block number b to its column and row.
    double ourError = 0;
    for (uint32_t b = 0; b < blocksX * blocksY; ++b) {
        uint32_t decoded[16];
        ImgDxtDecodeBlock(decoded, &blocks[size_t(b) * 2], DXT_ALPHA_1BIT, DXT_COLOR_PLAIN);
        for (uint32_t i = 0; i < 16; ++i)
            ourError += SquaredError(decoded[i], TexelAt(p, (b % blocksX) * 4 + i % 4, (b / blocksX) * 4 + i / 4));
    }
    std::string size = std::to_string(p.width) + " " + std::to_string(p.height);
    std::string script = "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/squish.py");
    // The encoded blocks come back on stdout and the seconds on stderr, so `err` is a figure on
    // success and a message on failure.
    LinuxResult squish =
        LinuxRun({"python3", "libsquish-dev"}, script + " compress dxt1 " + size + " " + std::to_string(RUNS), p.rgba);
    LinuxResult back = LinuxRun({"python3", "libsquish-dev"}, script + " decompress dxt1 " + size, squish.out);
    if (squish.exitCode || back.exitCode) {
        std::printf("libsquish could not be run: %s%s\n", squish.err.c_str(), back.err.c_str());
        return;
    }
    double theirs = std::atof(squish.err.c_str());
    double theirError = 0;
    for (uint32_t y = 0; y < p.height; ++y) {
        for (uint32_t x = 0; x < p.width; ++x) {
            // The decoded picture is read as RGBA bytes in the layout of `rgba`. Alpha is not put
            // in, because SquaredError does not look at it.
            const uint8_t* c = reinterpret_cast<const uint8_t*>(back.out.data()) + (size_t(y) * p.width + x) * 4;
            theirError += SquaredError(uint32_t(c[2]) | uint32_t(c[1]) << 8 | uint32_t(c[0]) << 16, TexelAt(p, x, y));
        }
    }
    // Three colour samples a texel: 786 432 for 512 x 512.
    double samples = double(p.width) * p.height * 3;
    double ourRmse = std::sqrt(ourError / samples), theirRmse = std::sqrt(theirError / samples);
    std::printf("DXT1 %s %ux%u: ours %.4f s, RMSE %.3f; libsquish %.4f s, RMSE %.3f\n", p.name, p.width, p.height, ours,
                ourRmse, theirs, theirRmse);
    // Time and error are both better when smaller, so theirs is divided by ours: 2 s against our 1
    // s prints 2.000.
    std::printf("bench dxt1_encode_seconds_%s %.6f %.6f %.3f\n", p.name, ours, theirs, theirs / ours);
    std::printf("bench dxt1_rmse_%s %.4f %.4f %.3f\n", p.name, ourRmse, theirRmse, theirRmse / ourRmse);
}

void BenchJpeg(const Picture& p) {
    // One level, in the same 0xAARRGGBB words that TexelAt makes, so texels are stored without
    // conversion. This function owns the image and frees it before looking at `ok`, so the failure
    // path releases it too.
    ImgLevels image = ImgAlloc(GR_FORMAT_XRGB8888, Coord2u(p.width, p.height), 1, nullptr);
    uint32_t* texels = reinterpret_cast<uint32_t*>(image[0]);
    for (uint32_t y = 0; y < p.height; ++y)
        for (uint32_t x = 0; x < p.width; ++x)
            texels[size_t(y) * p.width + x] = TexelAt(p, x, y);
    TArray<uint8_t> out(0x10000);
    bool ok = true;
    double ours = Seconds([&] {
        // Emptied before each run, so that the size printed at the end is that of a single file.
        out.SetCount(0);
        // After one failure the remaining runs skip the writer; their times do not matter, as the
        // figure is then not printed.
        ok = ok && ImgJpegSave(image, nullptr, GR_FORMAT_XRGB8888, Coord2u(p.width, p.height), 1, &out);
    });
    MemFree(image);
    if (!ok) {
        std::printf("the JPEG writer failed\n");
        return;
    }
    // A binary PPM: the header ends with the greatest sample value, and RGB triples follow, so the
    // alpha byte of each texel is dropped.
    std::string ppm = "P6\n" + std::to_string(p.width) + " " + std::to_string(p.height) + "\n255\n";
    for (size_t i = 0; i < p.rgba.size(); i += 4)
        ppm.append(p.rgba, i, 3);
    // The script times cjpeg as a child process, so starting it and piping the picture count in
    // its time. It prints the median seconds, a space and the byte count.
    std::string timer =
        "import subprocess, sys, time, statistics\nppm = sys.stdin.buffer.read()\ntimes = []\n"
        "for _ in range(3):\n    t = time.perf_counter()\n"
        "    out = subprocess.run(['cjpeg', '-quality', '95'], input=ppm, capture_output=True, check=True).stdout\n"
        "    times.append(time.perf_counter() - t)\nprint('%.6f %d' % (statistics.median(times), len(out)))\n";
    LinuxResult cjpeg = LinuxRun({"python3", "libjpeg-turbo-progs"}, "python3 -c " + LinuxQuote(timer), ppm);
    if (cjpeg.exitCode) {
        std::printf("cjpeg could not be run: %s\n", cjpeg.err.c_str());
        return;
    }
    double theirs = std::atof(cjpeg.out.c_str());
    // Skips past the seconds to the number after the space.
    unsigned long theirBytes = std::strtoul(cjpeg.out.c_str() + cjpeg.out.find(' ') + 1, nullptr, 10);
    std::printf("JPEG %s %ux%u: ours %.4f s, %u bytes; cjpeg %.4f s, %lu bytes\n", p.name, p.width, p.height, ours,
                out.Count(), theirs, theirBytes);
    std::printf("bench jpeg_save_seconds_%s %.6f %.6f %.3f\n", p.name, ours, theirs, theirs / ours);
}

}  // namespace

int main() {
    // Entry i here belongs to entry i of `sources`; the sizes must be those the commands produce,
    // or the check below rejects the picture.
    Picture pictures[] = {{"plasma", 512, 512, ""}, {"logo", 640, 480, ""}};
    const char* sources[] = {"-seed 7 -size 512x512 plasma:fractal", "logo:"};
    for (int i = 0; i < 2; ++i) {
        LinuxResult made = LinuxRun({"imagemagick"}, std::string("convert ") + sources[i] + " -depth 8 rgba:-");
        // TexelAt does no bounds check, so the byte count must be exact: 1 048 576 for 512 x 512.
        if (made.exitCode || made.out.size() != size_t(pictures[i].width) * pictures[i].height * 4) {
            std::printf("ImageMagick could not make the %s picture\n", pictures[i].name);
            return 1;
        }
        pictures[i].rgba = made.out;
        BenchDxt1(pictures[i]);
        BenchJpeg(pictures[i]);
    }
    return 0;
}
