// Implements the shared test helpers of imgref_test.h.
#include "engine/gr/img/imgref_test.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testkit/fuzz.h"
#include "testkit/linux.h"

// Generates repeatable pictures, converts pixels between ARGB words and RGBA byte strings, runs
// external tools and drives a recogniser and decoder pair over a file. RGBA strings are the common
// form: tool output and decoded images can both be brought to it, so a test can compare them
// directly. TestImgDecodeBytes is the core of the decoding helpers; it recognises, allocates and
// decodes into a TestImgDecoded, whose destructor frees the image. The fuzz test and
// TestImgDecodedRgba are built on it.
std::vector<uint32_t> TestImgPicture(const Coord2u& dims, uint32_t seed, bool withAlpha) {
    std::vector<uint32_t> pixels(size_t(dims.x) * dims.y);
    uint32_t state = seed * 2654435761u + 1;
    for (uint32_t y = 0; y < dims.y; ++y) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            state = state * 1664525u + 1013904223u;
            uint32_t noise = (state >> 24) & 7;
            // The divisor guard covers a picture one pixel wide. At the right edge 255 plus noise
            // wraps, so noise 3 gives 2, which makes a hard step there.
            uint32_t r = (x * 255 / (dims.x > 1 ? dims.x - 1 : 1) + noise) & 0xFF;
            uint32_t g = (y * 255 / (dims.y > 1 ? dims.y - 1 : 1)) & 0xFF;
            uint32_t b = ((x + y) * 16 + seed * 40) & 0xFF;
            if ((x / 5 + y / 3) % 4 == 0)
                b = 255 - b;
            uint32_t a = withAlpha ? ((x * 37 + y * 11 + seed) % 5 == 0 ? 0 : (x * 29 + y * 7) & 0xFF) : 255;
            pixels[size_t(y) * dims.x + x] = b | g << 8 | r << 16 | a << 24;
        }
    }
    return pixels;
}

std::string TestImgRun(LinuxPackages packages, const std::string& command, const std::string& input) {
    LinuxResult result = LinuxRun(packages, command, input);
    // EXPECT_EQ does not stop the test, so after a failure callers carry on with an empty string.
    EXPECT_EQ(0, result.exitCode) << command << "\n" << result.err;
    return result.exitCode ? std::string() : result.out;
}

std::string TestImgMagickRgba(const std::string& file, const std::string& magick) {
    // ImageMagick keeps a TGA file's corner of origin as a tag; -auto-orient applies it.
    return TestImgRun({"imagemagick"}, "convert " + magick + ":- -auto-orient -depth 8 rgba:-", file);
}

std::string TestImgToRgba(const uint32_t* pixels, size_t count) {
    std::string rgba(count * 4, '\0');
    for (size_t i = 0; i < count; ++i) {
        uint32_t p = pixels[i];
        rgba[4 * i] = char(p >> 16);
        rgba[4 * i + 1] = char(p >> 8);
        rgba[4 * i + 2] = char(p);
        rgba[4 * i + 3] = char(p >> 24);
    }
    return rgba;
}

std::vector<uint32_t> TestImgFromRgba(const std::string& rgba) {
    std::vector<uint32_t> pixels(rgba.size() / 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        // Read as unsigned bytes, since a plain char above 127 could sign-extend into the higher
        // channels. Bytes after the last whole pixel are dropped.
        const uint8_t* p = reinterpret_cast<const uint8_t*>(rgba.data()) + 4 * i;
        pixels[i] = p[2] | p[1] << 8 | p[0] << 16 | uint32_t(p[3]) << 24;
    }
    return pixels;
}

bool TestImgDxtReadingsAgree(const uint8_t* colorBlock) {
    uint32_t c0 = colorBlock[0] | colorBlock[1] << 8, c1 = colorBlock[2] | colorBlock[3] << 8;
    uint32_t indices = colorBlock[4] | colorBlock[5] << 8 | colorBlock[6] << 16 | uint32_t(colorBlock[7]) << 24;
    // Index 2 or 3 is a texel whose high index bit is set.
    return c0 >= c1 || !(indices & 0xAAAAAAAA);
}

std::string TestImgTool(const std::string& script) {
    return "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/imgref/" + script);
}

std::string TestImgBytes(const void* data, size_t bytes) {
    return std::string(static_cast<const char*>(data), bytes);
}

#include "base/rtl/mem.h"
#include "engine/gr/img/imgblt.h"
#include "engine/gr/img/imgmem.h"

std::string TestImgLevelToRgba(uint32_t format, const uint8_t* level, const uint32_t* palette, const Coord2u& dims) {
    size_t count = size_t(dims.x) * dims.y;
    uint32_t bytes = ImgFmtGetBitCount(format) / 8;
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t v = 0;
        // Assembles the pixel value lowest byte first, so 00 F8 in RGB 565 reads as 0xF800. The
        // format must use whole bytes per pixel, and P8 also needs a palette.
        for (uint32_t b = 0; b < bytes; ++b)
            v |= uint32_t(level[i * bytes + b]) << (8 * b);
        pixels[i] = format == GR_FORMAT_P8 ? palette[v] : ImgFmtConvertPixel(GR_FORMAT_ARGB8888, format, v);
    }
    return TestImgToRgba(pixels.data(), count);
}

// The object owns the image, so copying one would free the same memory twice. The pointer is still
// null if the recogniser refused the file.
TestImgDecoded::~TestImgDecoded() { MemFree(image); }

bool TestImgDecodeBytes(const void* data, size_t bytes, TestImgReadProc read, TestImgDecodeProc decode,
                        TestImgDecoded* out) {
    if (!read(data, bytes, &out->format, &out->dims, &out->levels))
        return false;
    // Zero levels asks for the full chain, of which the decoder is told to fill `out->levels`.
    // Pass a fresh `out`, as an image it already holds would be overwritten without being freed.
    out->image = ImgAlloc(out->format, out->dims, 0, &out->palette);
    decode(data, bytes, out->format, out->dims, out->levels, out->image, out->palette);
    return true;
}

bool TestImgDecode(const std::string& file, TestImgReadProc read, TestImgDecodeProc decode, TestImgDecoded* out) {
    return TestImgDecodeBytes(file.data(), file.size(), read, decode, out);
}

int TestImgMaxDiff(const std::string& a, const std::string& b) {
    // Bytes differ by at most 255, so a length mismatch exceeds every tolerance a test could
    // sensibly allow.
    if (a.size() != b.size())
        return 256;
    int worst = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int d = std::abs(int(uint8_t(a[i])) - int(uint8_t(b[i])));
        worst = d > worst ? d : worst;
    }
    return worst;
}

void TestImgConvertDecoded(const TestImgDecoded& decoded) {
    // Level by level, as a full chain can hold more levels than one conversion takes.
    ImgLevels argb = ImgAlloc(GR_FORMAT_ARGB8888, decoded.dims, 1, nullptr);
    // `argb` is sized for level 0 and reused, so each level overwrites the one before. The
    // converted pixels are discarded; reading the source is the point.
    for (uint32_t level = 0; level < decoded.levels; ++level)
        ImgBlt(argb, nullptr, GR_FORMAT_ARGB8888, nullptr, decoded.image + level, decoded.palette, decoded.format,
               nullptr, ImgCalcLevelDims(decoded.dims, level), 1, 0, nullptr);
    MemFree(argb);
}

void TestImgFuzzReader(const std::vector<std::string>& samples, uint32_t seed, size_t cases, TestImgReadProc read,
                       TestImgDecodeProc decode) {
    TestFuzz(samples, seed, cases, [&](const uint8_t* data, size_t bytes) {
        // The data is decoded where the fuzzer put it, against its guard page.
        TestImgDecoded decoded;
        if (TestImgDecodeBytes(data, bytes, read, decode, &decoded))
            TestImgConvertDecoded(decoded);
    });
}

std::string TestImgDecodedRgba(const std::string& file, TestImgReadProc read, TestImgDecodeProc decode) {
    TestImgDecoded d;
    // Seven characters can never equal a picture's string, whose length is a multiple of four.
    if (!TestImgDecode(file, read, decode, &d))
        return "refused";
    return TestImgLevelToRgba(d.format, d.image[0], d.palette, d.dims);
}
