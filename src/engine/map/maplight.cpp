// Implements maplight.h.
#include "engine/map/maplight.h"

#include "base/rtl/mem.h"
#include "engine/map/mapread.h"

namespace {

// Decodes a light payload into two parallel lists, the plain records and the graphics lights made
// from them. MapLightLoad checks the header and total size before touching either list, then
// passes each entry through ReadRecord and CreateGrLight. Both lists grow in the same step, so one
// index names the same light in each.
const uint32_t LIGHT_SIGNATURE = 0x4554494C;  // 'LITE'
const uint8_t LIGHT_VERSION = 2;
const uint32_t LIGHT_HEADER_BYTES = 7;
// Five 4-byte words, three colour bytes and the intensity code.
const uint32_t LIGHT_ENTRY_BYTES = 24;

// Intensity runs from -30 at code 0 through 0 at code 128 to 29.765625 at code 255.
MapLightRecord ReadRecord(const uint8_t* at) {
    MapLightRecord record;
    record.x = float(MapRead<int32_t>(at));
    record.y = float(MapRead<int32_t>(at + 4));
    record.z = float(MapRead<int32_t>(at + 8));
    record.nearDist = float(MapRead<uint32_t>(at + 12));
    record.farDist = float(MapRead<uint32_t>(at + 16));
    record.red = at[20];
    record.green = at[21];
    record.blue = at[22];
    // A code below 128 gives a negative intensity: a light that darkens.
    record.intensity = float(at[23]) * 0.234375f - 30.0f;
    return record;
}

HGrLight CreateGrLight(const MapLightRecord& record) {
    const uint8_t color[4] = {record.blue, record.green, record.red, 0};
    HGrLight light = GrLightCreate(GR_LIGHT_OMNI, color, record.intensity);
    GrLightSetColor(light, color, record.intensity);
    GrLightSetPosition(light, GrVec3{record.x, record.y, record.z}, 0);
    GrLightSetRange(light, record.nearDist, record.farDist);
    return light;
}

}  // namespace

MapLight* MapLightCreate() {
    return MemNewObject<MapLight>(__FILE__, __LINE__);
}

void MapLightDestroy(MapLight* light) {
    // Only the graphics lights need closing; the records hold plain values.
    for (HGrLight handle : light->lights)
        HandleClose(handle);
    MemDeleteObject(light);
}

bool MapLightLoad(MapLight* light, uint32_t bytes, const void* data) {
    const uint8_t* at = static_cast<const uint8_t*>(data);
    if (bytes < LIGHT_HEADER_BYTES || MapRead<uint32_t>(at) != LIGHT_SIGNATURE || at[4] != LIGHT_VERSION)
        return false;
    uint32_t count = MapRead<uint16_t>(at + 5);
    // The 64-bit product cannot wrap, nor can the subtraction after the header check. Two lights
    // need 48 bytes, so a payload of at least 55.
    if (uint64_t(count) * LIGHT_ENTRY_BYTES > bytes - LIGHT_HEADER_BYTES)
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        MapLightRecord record = ReadRecord(at + LIGHT_HEADER_BYTES + size_t(i) * LIGHT_ENTRY_BYTES);
        light->records.Add(record);
        light->lights.Add(CreateGrLight(record));
    }
    return true;
}
