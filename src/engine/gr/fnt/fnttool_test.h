// What the font tests share: glyph records and FreeType's coverage of DejaVu Sans from
// tools/fontglyphs, run on the Linux side.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "testkit/linuxpure.h"

// The output of `fontglyphs.py MODE DejaVuSans.ttf CELL FIRST TERM`; a failure fails the test.
inline std::string TestFontTool(const std::string& mode, uint32_t cell, uint32_t first, uint32_t term) {
    std::string command = "python3 " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/fontglyphs/fontglyphs.py") +
                          " " + mode + " /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf " + std::to_string(cell) +
                          " " + std::to_string(first) + " " + std::to_string(term);
    LinuxResult result = LinuxRunPure({"python3", "python3-freetype", "fonts-dejavu-core"}, command);
    EXPECT_EQ(0, result.exitCode) << command << "\n" << result.err;
    return result.out;
}
