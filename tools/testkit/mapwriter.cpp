/*
 * Builds shell commands for LinuxRun: one writes a map into a folder, the other prints one texel's
 * colour as three decimal numbers.
 */
#include "testkit/mapwriter.h"

#include <gtest/gtest.h>

#include <sstream>

LinuxResult MapWriterRun(const std::wstring& folder, uint32_t mapId, const std::string& arguments) {
    const std::string writer = std::string(KV_SOURCE_ROOT) + "/tools/mapwriter/mapwriter.py";
    std::string command =
        "python3 " + LinuxQuote(writer) + " " + LinuxQuote(LinuxPathOf(folder)) + " --map-id " + std::to_string(mapId);
    // Appended unquoted, so the shell splits it into separate arguments.
    if (!arguments.empty())
        command += " " + arguments;
    return LinuxRun({"python3", "python3-numpy"}, command);
}

uint32_t MapWriterArtColour(const std::wstring& folder, uint32_t id) {
    const std::string file = LinuxPathOf(folder) + "/" + std::to_string(id);
    const LinuxResult read =
        LinuxRun({"imagemagick"}, "convert 'dds:" + file + "[0]' -crop 1x1+0+0 -depth 8 rgb:- | od -An -tu1");
    EXPECT_EQ(read.exitCode, 0) << read.err;
    unsigned r = 0, g = 0, b = 0;
    std::istringstream(read.out) >> r >> g >> b;
    // Output "255 128 0" gives 0xFFFF8000; without output the result is 0xFF000000.
    return 0xFF000000u | r << 16 | g << 8 | b;
}
