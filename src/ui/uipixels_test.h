// For the interface's pixel tests: the test environment's device, Wine's Direct3D 9, as a small
// window; the interface drawn into it as the program draws a frame, and its back buffer read.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/img/imgfmt.h"
#include "testkit/linux.h"

// Puts `bytes` into the test's archive as file `fileId`: the art a pixel test draws.
inline void UiPixelPutArchiveFile(uint32_t fileId, const std::string& bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

// A one-colour DDS picture `size` texels square, made by ImageMagick: `compression` "dxt5" as the
// game's art is, "none" as the program's run writes its stand-in art.
inline std::string UiPixelFlatArt(const std::string& colour, uint32_t size, const std::string& compression) {
    const std::string side = std::to_string(size);
    LinuxResult made = LinuxRun({"imagemagick"}, "convert -size " + side + "x" + side + " xc:'" + colour +
                                                     "' -alpha set -define dds:compression=" + compression +
                                                     " -define dds:mipmaps=0 dds:-");
    EXPECT_EQ(0, made.exitCode) << made.err;
    return made.out;
}

class UiPixelTest : public ::testing::Test {
protected:
    static constexpr uint32_t UI_PIXELS = 200;

    void SetUp() override {
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_WIDTH, UI_PIXELS);
        GrDeviceSetModeMetric(nullptr, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, UI_PIXELS);
        GrDeviceSetMode(nullptr, GR_MODE_WINDOWED);
        ASSERT_TRUE(GrDeviceApplySettings(nullptr));
    }
    void TearDown() override {
        // The next test starts with no frame of the device open.
        GrDeviceEndFrame(nullptr);
    }

    // One frame of the whole interface over `background` (ARGB): the back buffer, rows from the top.
    std::vector<uint32_t> DrawInterface(uint32_t background, float seconds = 0) {
        GrDeviceClear(nullptr, GR_CLEAR_COLOR | GR_CLEAR_DEPTH, &background);
        IFrameLayoutPass();
        IFrameContentPass(seconds);
        IFrameCacheRender(seconds);
        return ReadBack();
    }
    // The back buffer as it stands; ends the frame.
    std::vector<uint32_t> ReadBack() {
        std::vector<uint32_t> pixels(UI_PIXELS * UI_PIXELS);
        const GrPoint2u dims = {UI_PIXELS, UI_PIXELS};
        EXPECT_TRUE(GrDeviceReadBackBuffer(nullptr, GR_FORMAT_ARGB8888, &dims, pixels.data()));
        GrDeviceEndFrame(nullptr);
        return pixels;
    }
    // The pixel under the interface point `at` (units of the root frame, y upward).
    static uint32_t PixelAt(const std::vector<uint32_t>& pixels, Vec2 at) {
        Vec2 root = FrameGetRootSize();
        int32_t x = int32_t(std::floor(at.x / root.x * UI_PIXELS));
        int32_t y = int32_t(UI_PIXELS) - 1 - int32_t(std::floor(at.y / root.y * UI_PIXELS));
        if (x < 0 || y < 0 || x >= int32_t(UI_PIXELS) || y >= int32_t(UI_PIXELS))
            return 0;
        return pixels[uint32_t(y) * UI_PIXELS + uint32_t(x)];
    }
    // The colour part of an ARGB pixel as RRGGBB (an assertion message takes no stream manipulators).
    static std::string Hex(uint32_t pixel) {
        char text[8];
        snprintf(text, sizeof(text), "%06X", pixel & 0xFFFFFF);
        return text;
    }
    // Each of the red, green and blue bytes of `pixel` within `tolerance` of those of `expected`.
    static ::testing::AssertionResult NearColour(uint32_t expected, uint32_t pixel, int tolerance = 2) {
        for (int shift : {16, 8, 0}) {
            int want = int(expected >> shift & 0xFF), got = int(pixel >> shift & 0xFF);
            if (std::abs(want - got) > tolerance)
                return ::testing::AssertionFailure() << "pixel " << Hex(pixel) << " is not near " << Hex(expected);
        }
        return ::testing::AssertionSuccess();
    }
};
