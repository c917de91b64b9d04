// Implements ZonesImport and ZonesBloat of zones.h: the Zones chunk's payload in its downloaded and
// bloated forms, read step by step over a bounded cursor.
#include <cmath>
#include <cstring>
#include <vector>

#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/map/mapparams.h"
#include "engine/map/services/mschunk.h"
#include "engine/map/zones/zones.h"

namespace {

// Turns the zones payload into a live zones object, and turns the downloaded form of that payload
// into the bloated form the import reads. Import runs a fixed table of steps over one bounded
// cursor, each step picking up where the last one stopped and sharing the object and the model
// names through one state struct. Bloating walks the same records in the same order, drops
// definition names, widens the version and heights, and computes the coverage grids the downloaded
// form lacks. Any failed read or check ends the run: import destroys the half-built object, and
// bloating cuts its output back to the starting length.
const uint32_t ZONES_MAGIC = 0x59220320;
const uint32_t ZONES_VERSION = 10;
const uint32_t TAG_DEFS = 1;
const uint32_t TAG_MODELS = 2;
const uint32_t TAG_ZONES = 3;
const uint32_t TAG_COVERAGE = 4;
// The sizes are sums of the packed per-layer and per-model arrays: 4 + 4 * 4 + 1 + 4 = 25 and 4 +
// 4 = 8. They must stay in step with the arrays LoadDefinition reads.
const uint32_t LAYER_BYTES = 25;  // fade class, four floats, pattern, model count
const uint32_t MODEL_BYTES = 8;  // probability, flags
const float HEIGHT_STEP = 0.762939453125f;
const float HEIGHT_BASE = -25000.0f;

// The unread bytes are those from at up to end, and stage tells the tag reader which form of the
// chunk is being read.
struct ZonesCursor {
    MapStage stage;
    const uint8_t* at;
    const uint8_t* end;

    bool Take(void* out, uint64_t bytes) {
        // Compares with the bytes left before moving, so a failed read leaves the cursor where it
        // was and never forms a pointer past the end.
        if (uint64_t(end - at) < bytes)
            return false;
        std::memcpy(out, at, size_t(bytes));
        at += bytes;
        return true;
    }
    template <typename T>
    bool Array(std::vector<T>* out, uint64_t count) {
        // Divides the bytes left instead of multiplying the count, so a huge count cannot wrap.
        // With 10 bytes left and 4-byte elements the limit is 2, and a count of 3 fails before any
        // memory is reserved for it.
        if (uint64_t(end - at) / sizeof(T) < count)
            return false;
        out->resize(size_t(count));
        return Take(out->data(), count * sizeof(T));
    }
    bool Tag(uint32_t tag, uint32_t* length = nullptr) { return MsChunkReadTag(stage, &at, end, tag, length); }
};

// Appends the value's bytes exactly as they lie in memory, so it suits only plain types without
// padding.
template <typename T>
void Put(TArray<uint8_t>* out, const T& value) {
    out->AddRange(reinterpret_cast<const uint8_t*>(&value), sizeof(T));
}

// --- Loading ---

struct LoadState {
    CZones* zones;
    const wchar_t* nextName;  // into the dependency list; null when there is none
    // LoadModels indexes this list across all definitions, so its order is part of the format. The
    // pointers lead into the caller's name list, which must outlive the load.
    std::vector<const wchar_t*> names;  // the names the definitions took, in order
};

// The list is a run of zero-terminated strings closed by an empty one, so an empty string or a
// null list means no name is left. Each name taken moves the pointer past its terminator, and the
// next definition carries on from there.
bool TakeNames(LoadState* state, uint32_t count) {
    for (uint32_t k = 0; k < count; ++k) {
        if (!state->nextName || !*state->nextName) {
            LogMsg(2, "Zones: the definitions name more models than the chunk lists");
            return false;
        }
        state->names.push_back(state->nextName);
        state->nextName += StrLen(state->nextName) + 1;
    }
    return true;
}

bool LoadHeader(LoadState*, ZonesCursor* in) {
    uint32_t header[2];
    return in->Take(header, sizeof(header)) && header[0] == ZONES_MAGIC && header[1] == ZONES_VERSION;
}

bool LoadDefinition(LoadState* state, ZonesCursor* in) {
    uint32_t head[3];
    if (!in->Take(head, sizeof(head)))
        return false;
    // The layer count t and the model count m size the parallel arrays that follow: seven with an
    // entry per layer, then two with an entry per model.
    uint32_t t = head[1], m = head[2];
    std::vector<uint32_t> fadeClass, modelCount, flags;
    std::vector<float> spacing, exclusion, density, scale, probability;
    std::vector<uint8_t> pattern;
    if (!in->Array(&fadeClass, t) || !in->Array(&spacing, t) || !in->Array(&exclusion, t) || !in->Array(&density, t) ||
        !in->Array(&scale, t) || !in->Array(&pattern, t) || !in->Array(&modelCount, t) || !in->Array(&probability, m) ||
        !in->Array(&flags, m))
        return false;
    // Summed in 64 bits so that large counts cannot wrap round to m. Layers holding 2 and 1 models
    // need m to be 3; any other value is refused, as the model arrays are shared out by these
    // counts.
    uint64_t total = 0;
    for (uint32_t count : modelCount)
        total += count;
    if (total != m) {
        LogMsg(2, "Zones: definition %u's layers hold %llu models of %u", head[0], (unsigned long long)total, m);
        return false;
    }
    // Remembers where this definition's names begin, since the list already holds those of earlier
    // definitions. The pointer into the list is formed only after TakeNames has finished growing
    // it.
    size_t firstName = state->names.size();
    if (!TakeNames(state, m))
        return false;
    ZoneDefData data = {head[0],          nullptr,         t,           fadeClass.data(), spacing.data(),
                        exclusion.data(), density.data(),  scale.data(), pattern.data(),   modelCount.data(),
                        probability.data(), flags.data(), state->names.data() + firstName};
    CZoneDefs* defs = &state->zones->defs;
    if (!ZoneDefCheck(defs, data))
        return false;
    ZoneDefCreate(defs, data);
    return true;
}

bool LoadDefinitions(LoadState* state, ZonesCursor* in) {
    uint32_t count;
    if (!in->Tag(TAG_DEFS) || !in->Take(&count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!LoadDefinition(state, in))
            return false;
    }
    return true;
}

// Reads the cluster models, which refer to the definitions' models by their position in the
// collected names; this is why the definitions must load first. With a count of zero the record
// holds neither indexes nor codes.
bool LoadModels(LoadState* state, ZonesCursor* in) {
    uint8_t count;
    if (!in->Tag(TAG_MODELS) || !in->Take(&count, 1))
        return false;
    if (!count)
        return true;
    std::vector<uint32_t> indexes;
    std::vector<uint8_t> packed;
    // Two 4-bit codes share a byte, so the byte count rounds up: 3 models take (3 + 1) / 2 = 2
    // bytes.
    if (!in->Array(&indexes, count) || !in->Array(&packed, (count + 1u) / 2))
        return false;
    std::vector<const wchar_t*> names;
    std::vector<uint8_t> codes;
    for (uint32_t i = 0; i < count; ++i) {
        if (indexes[i] >= state->names.size()) {
            LogMsg(2, "Zones: cluster model %u names model %u of %u", i, indexes[i], uint32_t(state->names.size()));
            return false;
        }
        names.push_back(state->names[indexes[i]]);
        // Even entries sit in the low half of the byte and odd ones in the high half. A byte 0x52
        // gives code 2 to model 0 and code 5 to model 1.
        codes.push_back(uint8_t(packed[i / 2] >> (i % 2 ? 4 : 0) & 0xF));
    }
    ZoneModelsSetList(&state->zones->models, count, names.data(), codes.data());
    return true;
}

bool FiniteVertices(const std::vector<Vec2>& vertices) {
    for (const Vec2& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y))
            return false;
    }
    return true;
}

// Reads one zone whole before judging it, so that a zone which is skipped still leaves the cursor
// at the start of the next one.
bool LoadZone(LoadState* state, ZonesCursor* in) {
    uint32_t defId, count;
    uint8_t seed;
    float height;
    std::vector<Vec2> vertices;
    uint32_t offset;
    ZoneCellRect cells;
    if (!in->Take(&defId, 4) || !in->Take(&seed, 1) || !in->Take(&height, 4) || !in->Take(&count, 4) ||
        !in->Array(&vertices, count) || !in->Take(&offset, 4) || !in->Take(&cells, sizeof(cells)))
        return false;
    // Too many vertices cost only this zone: it is left out and the load goes on. The faults
    // tested below fail the whole chunk instead.
    if (count > ZONE_MAX_VERTICES) {
        LogMsg(2, "Zone vertex count exceeded 100");
        return true;
    }
    CZones* zones = state->zones;
    // The compute marker is refused as a stored offset because ZoneSetAddZone would then build a
    // grid instead of using the stored one. A nonzero definition must already be loaded; zero
    // means the zone has none.
    if (count < 3 || !FiniteVertices(vertices) || !std::isfinite(height) || offset == ZONE_COVERAGE_COMPUTE ||
        (defId && !ZoneDefGet(&zones->defs, defId))) {
        LogMsg(2, "Zones: a zone of definition %u with %u vertices is invalid", defId, count);
        return false;
    }
    IZones::Zone* zone =
        ZoneSetAddZone(&zones->set, &zones->defs, defId, count, vertices.data(), seed, height, offset, cells);
    ZoneSetInsertZone(&zones->set, zone);
    return true;
}

bool LoadZones(LoadState* state, ZonesCursor* in) {
    uint32_t count;
    if (!in->Tag(TAG_ZONES) || !in->Take(&count, 4))
        return false;
    for (uint32_t i = 0; i < count; ++i) {
        if (!LoadZone(state, in))
            return false;
    }
    ZoneSetFinish(&state->zones->set);
    return true;
}

// Takes the coverage bytes of all zones as one block, then checks each zone's offset and cell
// rectangle against it. The check has to wait until here because the zones record comes before the
// bytes it points into.
bool LoadCoverage(LoadState* state, ZonesCursor* in) {
    uint32_t length;
    if (!in->Tag(TAG_COVERAGE, &length))
        return false;
    CZoneSet& set = state->zones->set;
    set.coverage.Set(in->at, length);
    in->at += length;
    for (const IZones::Zone* zone : set.zones) {
        if (!ZoneCoverageFits(&set, zone)) {
            LogMsg(2, "Zones: a zone's coverage lies outside the coverage bytes");
            return false;
        }
    }
    return true;
}

bool LoadEnd(LoadState*, ZonesCursor* in) {
    return in->Tag(MSCHUNK_TAG_END);
}

typedef bool (*LoadStep)(LoadState* state, ZonesCursor* in);
// The order is that of the records and also of their needs: models use the names the definitions
// took, zones look up definitions, and the coverage check walks the loaded zones.
const LoadStep LOAD_STEPS[] = {LoadHeader, LoadDefinitions, LoadModels, LoadZones, LoadCoverage, LoadEnd};

// --- Bloating ---

// Copies one record with a length word, whatever its tag, when it is `tag`.
bool CopyRecord(ZonesCursor* in, uint32_t tag, TArray<uint8_t>* out) {
    // Kept from before the tag is read, so the copy includes the tag and length word as well as
    // the payload.
    const uint8_t* start = in->at;
    uint32_t length;
    if (!MsChunkReadTag(MAP_STAGE_BLOAT, &in->at, in->end, tag, &length))
        return false;
    in->at += length;
    out->AddRange(start, uint32_t(in->at - start));
    return true;
}

// Rewrites the definitions without their names. The layer and model arrays have the same layout in
// both forms, so they are copied as one block.
bool BloatDefinitions(ZonesCursor* in, TArray<uint8_t>* out) {
    uint32_t count;
    if (!in->Tag(TAG_DEFS) || !in->Take(&count, 4))
        return false;
    uint32_t lengthPos;
    // The length is written as 0 and patched once the definitions are out, since dropping the
    // names makes it differ from the input's.
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_DEFS, 0, &lengthPos, out);
    Put(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t id;
        if (!in->Take(&id, 4))
            return false;
        // The name is not kept: zero-terminated UTF-16.
        uint16_t ch = 1;
        while (ch) {
            if (!in->Take(&ch, 2))
                return false;
        }
        uint32_t tm[2];
        if (!in->Take(tm, sizeof(tm)))
            return false;
        // For 2 layers and 3 models this is 2 * 25 + 3 * 8 = 74 bytes. The 64-bit arithmetic keeps
        // large counts from wrapping.
        uint64_t bytes = uint64_t(tm[0]) * LAYER_BYTES + uint64_t(tm[1]) * MODEL_BYTES;
        // At least one byte must remain after the arrays, as more records have to follow the
        // definitions.
        if (uint64_t(in->end - in->at) <= bytes)
            return false;
        Put(out, id);
        Put(out, tm);
        out->AddRange(in->at, uint32_t(bytes));
        in->at += bytes;
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, out);
    return true;
}

// Builds the zones in a scratch object to get their coverage, then writes them in the field order
// LoadZone reads. Nothing is written until every zone has been read, because the coverage record
// can only follow the complete zones record.
bool BloatZones(const MapParams& params, uint32_t mapFlags, ZonesCursor* in, TArray<uint8_t>* out) {
    uint32_t count;
    if (!in->Tag(TAG_ZONES) || !in->Take(&count, 4))
        return false;
    CZones zones(&params.rect.x0, mapFlags, false);
    // Values carried past the scratch zones to the output, one entry per zone in the same order as
    // the set's zones.
    struct Stored {
        uint32_t defId;
        uint8_t seed;
    };
    std::vector<Stored> stored;
    bool ok = true;
    for (uint32_t i = 0; i < count && ok; ++i) {
        Stored s;
        uint16_t quantised;
        uint32_t n;
        std::vector<Vec2> vertices;
        ok = in->Take(&s.defId, 4) && in->Take(&s.seed, 1) && in->Take(&quantised, 2) && in->Take(&n, 4) &&
             in->Array(&vertices, n) && n >= 3 && FiniteVertices(vertices);
        if (ok) {
            // Spreads 16 bits over a span of 50000 units: 0 gives -25000, 32768 gives 0 and 65535
            // gives about 24999.24.
            float height = float(quantised) * HEIGHT_STEP + HEIGHT_BASE;
            // Passes definition 0 because the scratch object has no definitions loaded and a real
            // id would fail the lookup. The real id is written from the stored entry.
            ZoneSetAddZone(&zones.set, &zones.defs, 0, n, vertices.data(), s.seed, height, ZONE_COVERAGE_COMPUTE, {});
            stored.push_back(s);
        }
    }
    if (!ok)
        return false;
    ZoneSetFinish(&zones.set);
    uint32_t lengthPos;
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_ZONES, 0, &lengthPos, out);
    Put(out, count);
    for (uint32_t i = 0; i < count; ++i) {
        const IZones::Zone* zone = zones.set.zones[i];
        Put(out, stored[i].defId);
        Put(out, stored[i].seed);
        Put(out, zone->height);
        Put(out, zone->vertexCount);
        out->AddRange(reinterpret_cast<const uint8_t*>(&zones.set.vertices[zone->firstVertex]),
                      zone->vertexCount * uint32_t(sizeof(Vec2)));
        Put(out, zone->coverageOffset);
        Put(out, zone->coverage);
    }
    MsChunkPatchLength(MAP_STAGE_BLOAT, lengthPos, out);
    MsChunkWriteTag(MAP_STAGE_BLOAT, TAG_COVERAGE, zones.set.coverage.Count(), nullptr, out);
    out->AddRange(zones.set.coverage.Ptr(), zones.set.coverage.Count());
    return true;
}

bool BloatSteps(const MapParams& params, uint32_t mapFlags, ZonesCursor* in, TArray<uint8_t>* out) {
    uint32_t magic;
    uint8_t version;
    // The version is a single byte here but is written out as 32 bits, the width LoadHeader
    // expects.
    if (!in->Take(&magic, 4) || !in->Take(&version, 1) || magic != ZONES_MAGIC || version != ZONES_VERSION)
        return false;
    Put(out, ZONES_MAGIC);
    Put(out, ZONES_VERSION);
    return BloatDefinitions(in, out) && CopyRecord(in, TAG_MODELS, out) && BloatZones(params, mapFlags, in, out) &&
           CopyRecord(in, MSCHUNK_TAG_END, out);
}

}  // namespace

CZones* ZonesImport(const MapParams& params, uint32_t mapFlags, uint32_t bytes, const void* data,
                    const wchar_t* names) {
    if (!bytes || !data) {
        LogMsg(2, "Zones: no data to import");
        return nullptr;
    }
    CZones* zones = MemNewObject<CZones>(__FILE__, __LINE__, &params.rect.x0, mapFlags, true);
    LoadState state = {zones, names, {}};
    ZonesCursor in = {MAP_STAGE_BLOAT, static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    // The first failing step stops the load, and the object is destroyed with whatever the earlier
    // steps put into it.
    for (LoadStep step : LOAD_STEPS) {
        if (!step(&state, &in)) {
            LogMsg(2, "Zones: the chunk is corrupt");
            ZonesDestroy(zones);
            return nullptr;
        }
    }
    ZoneMapRefresh(zones);
    return zones;
}

bool ZonesBloat(const MapParams& params, uint32_t mapFlags, uint32_t bytes, const void* data, TArray<uint8_t>* buffer) {
    if (!bytes || !data) {
        LogMsg(2, "Zones: no data to bloat");
        return false;
    }
    // The buffer may already hold other data, so a failure cuts it back to this length and removes
    // only what was appended here.
    uint32_t start = buffer->Count();
    ZonesCursor in = {MAP_STAGE_STRIP, static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    if (BloatSteps(params, mapFlags, &in, buffer))
        return true;
    buffer->SetCount(start);
    return false;
}
