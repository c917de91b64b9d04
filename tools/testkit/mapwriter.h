// The road's world map for tests: tools/mapwriter writes its files (the map, the art and the
// models, each named by its file id) into a folder, and ImageMagick reads the colour of the
// written art, a decoder apart from the client's.
#pragma once

#include <cstdint>
#include <string>

#include "testkit/linux.h"

// Runs the map writer into `folder` (a Windows path with a trailing separator) for the map file
// `mapId`, with `arguments` added to its command line.
LinuxResult MapWriterRun(const std::wstring& folder, uint32_t mapId, const std::string& arguments = std::string());

// The colour ImageMagick decodes at the top-left texel of the DDS file `id` in `folder`, as
// 0xFFRRGGBB; a failed read fails the running test.
uint32_t MapWriterArtColour(const std::wstring& folder, uint32_t id);
