// Implements mapmission.h.
#include "engine/map/mapmission.h"

#include <cstring>

#include "base/rtl/assertion.h"

namespace {

// Reads the mission payload through a cursor that moves strictly forward: header, camera, two
// lists of full starts, then one list of bare points. MapMissionLoad checks the fixed part once,
// and TakeList checks each list as a whole before its entries are decoded. Loading appends to the
// start lists but overwrites the camera, while the getters only read what is stored.
const uint32_t MISSION_SIGNATURE = 0x40010020;
const uint8_t MISSION_VERSION = 10;
const uint32_t MISSION_HEADER_BYTES = 5;
const uint32_t CAMERA_BYTES = 24;
// Two 4-byte coordinates, a heading byte and a 4-byte value.
const uint32_t START_BYTES = 13;
const uint32_t POINT_BYTES = 8;
const float MISSION_PI = 3.1415927f;

struct Reader {
    const uint8_t* at;
    const uint8_t* end;

    size_t Left() const { return size_t(end - at); }
    // Does not check the bounds, so callers test Left first. The copy through memcpy allows odd
    // offsets, such as the camera's at byte 5.
    template <class T>
    T Take() {
        T value;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

// A u16 count, then `count` entries of `entryBytes` when all fit; null (the count consumed when
// it was read) otherwise.
const uint8_t* TakeList(Reader* reader, uint32_t entryBytes, uint32_t* count) {
    // Here `count` stays unset, so callers must test the result before using it. A list of zero
    // entries that fits gives a non-null pointer and is no failure.
    if (reader->Left() < 2)
        return nullptr;
    *count = reader->Take<uint16_t>();
    if (uint64_t(*count) * entryBytes > reader->Left())
        return nullptr;
    const uint8_t* entries = reader->at;
    reader->at += size_t(*count) * entryBytes;
    return entries;
}

}  // namespace

void MapMissionCreate(MapMission* mission) {
    for (TArray<MapMissionStart>& starts : mission->starts)
        starts.Add(MapMissionStart{});
    const float eye[3] = {0.0f, 0.0f, -7000.0f};
    const float target[3] = {0.0f, 1.0f, 0.0f};
    std::memcpy(mission->cameraEye, eye, sizeof(eye));
    std::memcpy(mission->cameraTarget, target, sizeof(target));
}

bool MapMissionLoad(MapMission* mission, uint32_t bytes, const void* data) {
    Reader reader{static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    // Covers all 29 bytes of header and camera, so the reads up to the first list need no further
    // check.
    if (reader.Left() < MISSION_HEADER_BYTES + CAMERA_BYTES)
        return false;
    // The order matters, as each Take moves the cursor: signature first, then version. A mismatch
    // leaves the mission unchanged.
    if (reader.Take<uint32_t>() != MISSION_SIGNATURE || reader.Take<uint8_t>() != MISSION_VERSION)
        return false;
    for (float& value : mission->cameraEye)
        value = reader.Take<float>();
    for (float& value : mission->cameraTarget)
        value = reader.Take<float>();

    for (uint32_t type = 0; type < 2; ++type) {
        uint32_t count;
        const uint8_t* entries = TakeList(&reader, START_BYTES, &count);
        if (!entries)
            continue;
        // A second cursor over this list alone; the main one already stands at the next count.
        Reader entry{entries, reader.at};
        for (uint32_t i = 0; i < count; ++i) {
            MapMissionStart start;
            start.x = float(entry.Take<int32_t>());
            start.y = float(entry.Take<int32_t>());
            // A signed byte spans the circle: 127 gives pi, 64 about 1.583 and -127 gives -pi.
            start.heading = float(entry.Take<int8_t>()) * MISSION_PI / 127.0f;
            start.value = entry.Take<uint32_t>();
            mission->starts[type].Add(start);
        }
    }

    uint32_t count;
    const uint8_t* entries = TakeList(&reader, POINT_BYTES, &count);
    if (entries) {
        Reader entry{entries, reader.at};
        for (uint32_t i = 0; i < count; ++i) {
            // Zeroed because a point entry carries no heading or value.
            MapMissionStart start{};
            // The two words are stored as x and y unconverted.
            uint32_t first = entry.Take<uint32_t>();
            uint32_t second = entry.Take<uint32_t>();
            // Copies the bits, so 0x3F800000 becomes 1.0, where a conversion as in the other lists
            // would give 1065353216.
            std::memcpy(&start.x, &first, 4);
            std::memcpy(&start.y, &second, 4);
            mission->starts[2].Add(start);
        }
    }
    return true;
}

const MapMissionStart* MapMissionGetStart(const MapMission* mission, uint32_t type, uint32_t index) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    const TArray<MapMissionStart>& starts = mission->starts[type];
    return index < starts.Count() ? &starts[index] : nullptr;
}

uint32_t MapMissionGetStartCount(const MapMission* mission, uint32_t type) {
    ASSERT(type < MAP_MISSION_START_TYPES);
    return mission->starts[type].Count();
}

void MapMissionGetCamera(const MapMission* mission, float* eye, float* target) {
    std::memcpy(eye, mission->cameraEye, sizeof(mission->cameraEye));
    std::memcpy(target, mission->cameraTarget, sizeof(mission->cameraTarget));
}
