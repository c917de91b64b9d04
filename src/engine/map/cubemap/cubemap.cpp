// Implements cubemap.h.
#include "engine/map/cubemap/cubemap.h"

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grimage.h"
#include "engine/gr/grsolid.h"
#include "engine/map/services/mschunk.h"

namespace {

const uint32_t CUBEMAP_SIGNATURE = 0x45425543;  // "CUBE"
const uint32_t CUBEMAP_VERSION = 2;
const uint8_t CUBEMAP_TAG_SAMPLES = 0;
// What ReadSamples takes before the image: size (4 bytes), position (12) and flags (4).
const size_t CUBEMAP_SAMPLE_HEADER = 20;
const uint32_t CUBEMAP_FALLBACK_COLOR = 0xFF808080;
const uint32_t CUBEMAP_UNREADABLE_COLOR = 0xFFFFFFFF;

// A cursor over the payload. Take does no bounds check, so callers compare Left with the size they
// need first; memcpy lets fields lie at any alignment.
struct Reader {
    const uint8_t* cursor;
    const uint8_t* end;

    template <class T>
    T Take() {
        T value;
        std::memcpy(&value, cursor, sizeof(T));
        cursor += sizeof(T);
        return value;
    }
    size_t Left() const { return size_t(end - cursor); }
};

// The cube texture of a DDS cube-map image, or null when the bytes are not one the graphics core
// can use.
HGrTextureCube DecodeCube(uint32_t bytes, const uint8_t* image) {
    ImgLevels* faces = nullptr;
    uint32_t format, levels;
    Coord2u dims;
    if (!GrImageLoadCube(bytes, image, &faces, &format, &dims, &levels))
        return nullptr;
    HGrTextureCube texture = nullptr;
    // A non-zero answer from GrTextureCubeCheckDims leaves the texture null, yet the decoded faces
    // are still freed below.
    if (!GrTextureCubeCheckDims(dims))
        texture = GrTextureCubeCreate(faces, format, dims, levels, 0);
    // The six faces are one block.
    MemFree(faces);
    return texture;
}

// Reads the sample section and leaves the cursor behind its last image, where CubeMapImport
// expects the end tag. On false the set may hold some samples already, and the caller has to
// destroy it.
bool ReadSamples(Reader* reader, CubeMapSet* set) {
    if (!MsChunkReadTag(MAP_STAGE_STRIP, &reader->cursor, reader->end, CUBEMAP_TAG_SAMPLES, nullptr) ||
        reader->Left() < sizeof(uint16_t))
        return false;
    const uint16_t count = reader->Take<uint16_t>();
    // Each sample needs its header: a count beyond what the payload holds reserves no more.
    const size_t room = reader->Left() / CUBEMAP_SAMPLE_HEADER;
    // With 100 bytes left and a count of 1000, room for five samples is reserved; the loop then
    // fails once the data runs out.
    set->samples.SetAlloc(uint32_t(count < room ? count : room), 0);
    for (uint32_t i = 0; i < count; ++i) {
        if (reader->Left() < CUBEMAP_SAMPLE_HEADER)
            return false;
        const uint32_t size = reader->Take<uint32_t>();
        CubeMapSample sample;
        sample.position.x = reader->Take<float>();
        sample.position.y = reader->Take<float>();
        sample.position.z = reader->Take<float>();
        sample.flags = reader->Take<uint32_t>();
        // The stored size must fit in the remaining bytes before the decoder is given the image
        // and the cursor moves past it.
        if (reader->Left() < size)
            return false;
        sample.texture = DecodeCube(size, reader->cursor);
        // Advances by the stored size whether or not the image could be decoded, so the next
        // sample is read from its proper place.
        reader->cursor += size;
        // A bad image does not fail the import: the sample keeps its position and flags and gets a
        // plain white cube.
        if (!sample.texture) {
            LogMsg(2, "Failed to load cubeMap sample cube texture data.");
            sample.texture = GrTextureCubeCreateSolid(CUBEMAP_UNREADABLE_COLOR, 0);
        }
        set->samples.Add(sample);
    }
    return true;
}

}  // namespace

CubeMapSet* CubeMapCreate() {
    CubeMapSet* set = MemNewObject<CubeMapSet>(__FILE__, __LINE__);
    set->fallback = nullptr;
    return set;
}

CubeMapSet* CubeMapImport(uint32_t bytes, const void* payload) {
    ASSERT_MSG(!bytes || payload, "!bytes || payload");
    const uint8_t* data = static_cast<const uint8_t*>(payload);
    Reader reader = {data, data + bytes};
    // The operands run left to right and each Take moves the cursor, so the length test must stay
    // first and the signature before the version.
    if (reader.Left() < 8 || reader.Take<uint32_t>() != CUBEMAP_SIGNATURE || reader.Take<uint32_t>() != CUBEMAP_VERSION)
        return nullptr;
    CubeMapSet* set = CubeMapCreate();
    if (!ReadSamples(&reader, set) ||
        !MsChunkReadTag(MAP_STAGE_STRIP, &reader.cursor, reader.end, MSCHUNK_TAG_END, nullptr)) {
        CubeMapDestroy(set);
        return nullptr;
    }
    return set;
}

void CubeMapDestroy(CubeMapSet* set) {
    if (!set)
        return;
    // The set owns one handle per sample, and also the fallback, which is null unless
    // CubeMapGetNearest had to create it.
    for (const CubeMapSample& sample : set->samples)
        HandleClose(sample.texture);
    HandleCloseSafe(set->fallback);
    MemDeleteObject(set);
}

// Returns the set's own handle without duplicating it, so it is good only as long as the set keeps
// it and the caller must not close it. In a set without samples the grey fallback is made on first
// need and reused afterwards, which is why the set is not const here.
HGrTextureCube CubeMapGetNearest(CubeMapSet* set, const Vec3& point) {
    if (!set->samples.Count()) {
        if (!set->fallback)
            set->fallback = GrTextureCubeCreateSolid(CUBEMAP_FALLBACK_COLOR, 0);
        return set->fallback;
    }
    const CubeMapSample* nearest = nullptr;
    float best = 0;
    for (const CubeMapSample& sample : set->samples) {
        const float dx = sample.position.x - point.x, dy = sample.position.y - point.y;
        const float dz = sample.position.z - point.z;
        const float d = dx * dx + dy * dy + dz * dz;
        // Squared distances order the samples as true distances would, without a square root:
        // offsets of 3 and 4 compare as 9 and 16. The first sample is taken unconditionally, and
        // on a tie the earlier one stays.
        if (!nearest || d < best) {
            nearest = &sample;
            best = d;
        }
    }
    return nearest->texture;
}

HGrTextureCube CubeMapGetById(const CubeMapSet* set, uint32_t id) {
    // Only the first sample can be the player's, and only if it carries the flag; a flagged sample
    // further on is not looked for.
    if (id != CUBEMAP_ID_PLAYER || !set->samples.Count() || !(set->samples[0].flags & CUBEMAP_FLAG_PLAYER))
        return nullptr;
    // The caller gets a handle of its own to close, unlike the one from CubeMapGetNearest.
    return HandleDuplicate(set->samples[0].texture);
}
