// Map files written by an independent writer (Python's struct module, the key mask computed there
// from the documented hash) load into the values it wrote.
#include <gtest/gtest.h>

#include "engine/map/mapfile.h"
#include "engine/map/mapint.h"
#include "engine/map/maplight.h"
#include "testkit/linux.h"

namespace {

// Each loaded value is checked against one packed here, so the two must change together. The '<'
// in every format means little-endian with no padding, which lets a one-byte field sit directly
// before floats or integers. The four keys are XORed with a mask hashed from the name argument and
// from that name without its first character, so the file loads correctly only under the name it
// was written for.
const char* WRITER = R"(
import struct, sys
T = [0x92B9A528, 0x25D4FC88, 0xEDCBEFB8, 0x51063A80, 0x91341C61, 0x0261229D, 0x726F48ED, 0xCE1C088C,
     0x76253EB5, 0x31E3A0DE, 0xA2AAD215, 0xCA7D6D27, 0xA5F98970, 0x0541C365, 0x3C14FF04, 0x5056AF4F]
M = 0xFFFFFFFF
def hash_i(text):
    h, a, r = 0xE2C15C9D, 0x2170A28A, 0x325D1EAE
    for ch in text:
        c = ord(ch)
        if ord('a') <= c <= ord('z'):
            c -= 32
        h = (c ^ (h << 3)) & M
        a = (a + T[h & 15]) & M
        r = r ^ ((a + h) & M)
    return r
name = sys.argv[1]
mask = ((hash_i(name[1:]) * 2) ^ hash_i(name)) & M
keys = [0xDEADBEEF, 1, 2, 0x80000000]
bloat = 2 << 28
chunks = [
    (0 | bloat, struct.pack('<II', 0x39871124, 3)),
    (12 | bloat, struct.pack('<IB4fI4I', 0x5943EEEF, 2, -6144.0, -3072.0, 3072.0, 6144.0, 4 << 24,
                             *[k ^ mask for k in keys])),
    (7 | bloat, struct.pack('<IB6f', 0x40010020, 10, 1, 2, 3, 4, 5, 6)
                + struct.pack('<H', 1) + struct.pack('<iibI', 300, -400, -64, 77)
                + struct.pack('<H', 0)),
    (15 | bloat, struct.pack('<IBH', 0x4554494C, 2, 1) + struct.pack('<iiiII', 10, 20, -30, 5, 600)
                 + bytes([1, 2, 3, 200])),
]
out = b'ffvt' + bytes([3])
for cid, data in chunks:
    out += struct.pack('<II', cid, len(data)) + data
sys.stdout.buffer.write(out)
)";

// The script's standard output is taken as the whole map file and loaded straight from memory, so
// nothing is written to disk.
TEST(MapWriter, MapWrittenByPythonLoadsWithItsKeysUnmasked) {
    // This must spell the same name as the wide string given to MapDataLoad, since the loader
    // removes a mask derived from the name.
    const char* name = "kv.map";
    LinuxResult written = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(WRITER) + " " + name);
    ASSERT_EQ(written.exitCode, 0) << written.err;
    MsProgress progress;
    MsProgressInit(&progress, nullptr, 0);
    Map* map = MapDataLoad(MAP_TYPE_CLIENT, L"kv.map", uint32_t(written.out.size()), written.out.data(), &progress);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->params.dataKeys[0], 0xDEADBEEFu);
    EXPECT_EQ(map->params.dataKeys[1], 1u);
    EXPECT_EQ(map->params.dataKeys[2], 2u);
    EXPECT_EQ(map->params.dataKeys[3], 0x80000000u);
    EXPECT_EQ(map->params.rect.x0, -6144.0f);
    EXPECT_EQ(map->params.rect.y1, 6144.0f);
    // The chunk holds only 4 << 24; the variant flag is added by the load.
    EXPECT_EQ(map->params.flags, 4u << 24 | MAP_FLAG_MATERIAL_VARIANT);
    ASSERT_EQ(MapMissionGetStartCount(&map->mission, 0), 1u);
    const MapMissionStart* start = MapMissionGetStart(&map->mission, 0, 0);
    EXPECT_EQ(start->x, 300.0f);
    EXPECT_EQ(start->y, -400.0f);
    // The heading is stored as a signed byte in which 127 stands for pi, so -64 gives about -1.583
    // radians.
    EXPECT_FLOAT_EQ(start->heading, -64 * 3.1415927f / 127);
    EXPECT_EQ(start->value, 77u);
    EXPECT_EQ(MapMissionGetStartCount(&map->mission, 2), 0u);
    ASSERT_EQ(map->light->records.Count(), 1u);
    EXPECT_EQ(map->light->records[0].z, -30.0f);
    EXPECT_EQ(map->light->records[0].farDist, 600.0f);
    EXPECT_EQ(map->light->records[0].blue, 3);
    // The stored byte 200 is scaled and shifted: 200 * 0.234375 = 46.875, less 30 gives 16.875.
    EXPECT_EQ(map->light->records[0].intensity, 200 * 0.234375f - 30.0f);
    MapDataDestroy(map);
}

}  // namespace
