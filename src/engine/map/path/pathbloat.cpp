// Implements PathBloat of pathbuild.h: the stripped Path chunk holds only the start points and the
// reference checksum; every path map and the obstacle grid are rebuilt here, and the sync byte
// records whether what was built matches the reference.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/crc.h"
#include "base/rtl/log.h"
#include "engine/map/path/pathbuild.h"
#include "engine/map/path/pathint.h"
#include "engine/map/services/mschunk.h"

namespace {

// A cursor over the stripped chunk. Take either copies a whole value and moves on, or returns
// false and leaves the cursor where it was, so callers can chain reads with || and stop at the
// first short one.
struct StripReader {
    const uint8_t* at;
    const uint8_t* end;

    bool Record(uint32_t tag) { return MsChunkReadTag(MAP_STAGE_STRIP, &at, end, tag, nullptr); }

    template <class T>
    bool Take(T* value) {
        // Compares sizes instead of forming at + sizeof(T), which could point beyond the end of
        // the data.
        if (size_t(end - at) < sizeof(T))
            return false;
        // Values are packed without padding: the sequence number starts at byte 5, after a
        // four-byte magic and a one-byte version. Copying the bytes works at any alignment, where
        // a cast pointer would not.
        std::memcpy(value, at, sizeof(T));
        at += sizeof(T);
        return true;
    }
};

uint32_t CrcSince(const TArray<uint8_t>& buffer, uint32_t from) {
    // Each payload gets a CRC of its own, started from 0. The callers XOR the results together, so
    // the total does not depend on which record is added first.
    return CrcCompute(0, buffer.Ptr() + from, buffer.Count() - from);
}

bool CopyStartPoints(StripReader* reader, TArray<Vec2>* starts, TArray<uint8_t>* buffer) {
    uint16_t count;
    // The count is checked against the bytes left before the array is sized: a count of 2 needs 16
    // more bytes, and a truncated list is refused here.
    if (!reader->Record(PATH_TAG_START_POINTS) || !reader->Take(&count) ||
        size_t(reader->end - reader->at) < size_t(count) * sizeof(Vec2))
        return false;
    starts->SetCount(count);
    std::memcpy(starts->Ptr(), reader->at, size_t(count) * sizeof(Vec2));
    reader->at += size_t(count) * sizeof(Vec2);
    // The length is known up front, two bytes of count and eight for each point, so no length
    // position is asked for and nothing is patched later.
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_START_POINTS, 2 + 8 * uint32_t(count), nullptr, buffer);
    PathPut(buffer, count);
    buffer->AddRange(reinterpret_cast<const uint8_t*>(starts->Ptr()), starts->Bytes());
    return true;
}

bool BuildMaps(const PathBuildInput& input, const TArray<Vec2>& starts, MsProgress* progress, uint32_t* checksum,
               TArray<uint8_t>* buffer) {
    TArray<PathSegment> segments;
    TArray<PathPortalRecord> portals;
    TArray<PathSeed> seeds;
    // The two shares, 0.2 here and 0.8 below, add up to the whole. Each scope is ended before its
    // result is tested, which keeps Begin and End paired when a step fails.
    MsProgressBegin(progress, 0.2f);
    bool collected = PathBuildCollect(input, starts.Count(), starts.Ptr(), progress, &segments, &portals, &seeds);
    MsProgressEnd(progress);
    if (!collected)
        return false;
    uint32_t lengthPos;
    // Zero is a placeholder for the length. The checksum starts four bytes after lengthPos, so
    // neither the tag nor the length takes part in it.
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_MAPS, 0, &lengthPos, buffer);
    MsProgressBegin(progress, 0.8f);
    bool built = PathBuildMaps(input.layerProps.Count(), segments, portals, seeds, progress, buffer);
    MsProgressEnd(progress);
    if (!built)
        return false;
    *checksum ^= CrcSince(*buffer, lengthPos + 4);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
    return true;
}

bool BuildObstacles(const PathBuildInput& input, uint32_t* checksum, TArray<uint8_t>* buffer) {
    PathObstacleGrid grid;
    // Building the grid before writing its tag means a refusal leaves no half-written obstacle
    // record behind.
    if (!PathObstacleGridBuild(input.rect, input.obstacles, &grid)) {
        LogMsg(2, "Path: Too many obstacles");
        return false;
    }
    uint32_t lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_OBSTACLES, 0, &lengthPos, buffer);
    PathObstacleGridWrite(&grid, buffer);
    *checksum ^= CrcSince(*buffer, lengthPos + 4);
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, buffer);
    return true;
}

}  // namespace

// On false the buffer keeps whatever was appended up to that point, so the caller has to discard
// it.
bool PathBloat(const PathBuildInput& input, uint32_t bytes, const void* data, MsProgress* progress,
               TArray<uint8_t>* buffer) {
    ASSERT_MSG(data || !bytes, "stripData || !stripDataLength");
    ASSERT_MSG(buffer, "buffer");
    StripReader reader = {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    uint32_t magic, sequence;
    uint8_t version;
    if (!reader.Take(&magic) || !reader.Take(&version) || !reader.Take(&sequence) || magic != PATH_MAGIC ||
        version != PATH_VERSION)
        return false;
    PathPut(buffer, PATH_MAGIC);
    // The version grows from the strip's one byte to four bytes here, which makes the bloated
    // header 12 bytes long.
    PathPut(buffer, uint32_t(PATH_VERSION));
    PathPut(buffer, sequence);
    TArray<Vec2> starts;
    if (!CopyStartPoints(&reader, &starts, buffer))
        return false;
    uint32_t checksum = 0;
    if (!BuildMaps(input, starts, progress, &checksum, buffer))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_PROP_LAYERS, 2 + 2 * input.layerProps.Count(), nullptr, buffer);
    PathPut(buffer, uint16_t(input.layerProps.Count()));
    buffer->AddRange(reinterpret_cast<const uint8_t*>(input.layerProps.Ptr()), input.layerProps.Bytes());
    if (!BuildObstacles(input, &checksum, buffer))
        return false;
    uint32_t reference;
    uint8_t ignored;
    if (!reader.Record(PATH_TAG_SYNC) || !reader.Take(&reference) || !reader.Take(&ignored))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, PATH_TAG_SYNC, 5, nullptr, buffer);
    PathPut(buffer, reference);
    // A mismatch is recorded as 1 and does not fail the conversion; 0 means the rebuilt payloads
    // gave the reference checksum.
    PathPut(buffer, uint8_t(reference != checksum));
    if (!reader.Record(MSCHUNK_TAG_END))
        return false;
    MsChunkWriteTag(MAP_STAGE_BLOAT, MSCHUNK_TAG_END, 0, nullptr, buffer);
    return true;
}
