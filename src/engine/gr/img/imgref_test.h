// What the image library's tests share: small generated pictures and the reference tools on the
// Linux side (ImageMagick, Pillow, libsquish through tools/imgref).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/gr/img/imgfmt.h"
#include "testkit/linux.h"

// A deterministic ARGB 8888 picture of `dims`: smooth gradients with a few hard edges, and alpha
// varying when `withAlpha` (else 255).
std::vector<uint32_t> TestImgPicture(const Coord2u& dims, uint32_t seed, bool withAlpha);

// Runs `command`, which uses the Debian `packages`, on the Linux side with `input`; a failure
// fails the test and returns "".
std::string TestImgRun(LinuxPackages packages, const std::string& command, const std::string& input = std::string());

// The pixels ImageMagick reads from `file` (its type named by `magick`, such as "tga"), as RGBA
// bytes, top row first as the file's orientation says.
std::string TestImgMagickRgba(const std::string& file, const std::string& magick);

// ARGB 8888 pixels (blue in the low byte) as RGBA bytes, and back.
std::string TestImgToRgba(const uint32_t* pixels, size_t count);
std::vector<uint32_t> TestImgFromRgba(const std::string& rgba);

// Whether the 8-byte colour half `colorBlock` of a 16-byte block decodes the same here and in the
// common reading (ImageMagick, libsquish), which takes a c0 <= c1 half as four colours beside an
// alpha block: true when c0 >= c1 or no texel uses index 2 or 3.
bool TestImgDxtReadingsAgree(const uint8_t* colorBlock);

// The Linux command that runs a tools/imgref script.
std::string TestImgTool(const std::string& script);

// The bytes of `data`, for comparing and piping.
std::string TestImgBytes(const void* data, size_t bytes);

// Level 0 of an image of a packed or paletted `format` as RGBA bytes.
std::string TestImgLevelToRgba(uint32_t format, const uint8_t* level, const uint32_t* palette, const Coord2u& dims);

// Reads `file` with a recogniser and decoder pair of the library into a new image; false when
// the recogniser refuses it. The caller frees `*image`.
struct TestImgDecoded {
    uint32_t format = GR_FORMATS;
    Coord2u dims;
    uint32_t levels = 0;
    uint8_t** image = nullptr;
    uint32_t* palette = nullptr;
    ~TestImgDecoded();
};
typedef bool (*TestImgReadProc)(const void*, size_t, uint32_t*, Coord2u*, uint32_t*);
typedef void (*TestImgDecodeProc)(const void*, size_t, uint32_t, const Coord2u&, uint32_t, uint8_t**, uint32_t*);
bool TestImgDecode(const std::string& file, TestImgReadProc read, TestImgDecodeProc decode, TestImgDecoded* out);
bool TestImgDecodeBytes(const void* data, size_t bytes, TestImgReadProc read, TestImgDecodeProc decode,
                        TestImgDecoded* out);

// The largest difference between two RGBA byte strings of equal length (256 when they differ in
// length).
int TestImgMaxDiff(const std::string& a, const std::string& b);

// Converts every level the decoder filled into ARGB 8888, reading each pixel as drawing would.
void TestImgConvertDecoded(const TestImgDecoded& decoded);

// Seeded mutation test of a recogniser and decoder pair: every mutation of `samples` that the
// recogniser accepts is decoded into a new image of the full chain and converted.
void TestImgFuzzReader(const std::vector<std::string>& samples, uint32_t seed, size_t cases, TestImgReadProc read,
                       TestImgDecodeProc decode);

// The RGBA bytes of level 0 of `file` as a recogniser and decoder pair read it, or "refused".
std::string TestImgDecodedRgba(const std::string& file, TestImgReadProc read, TestImgDecodeProc decode);
