// Implements PathImport of path.h: the bloated Path chunk read into path maps, prop layers, the
// obstacle grid and the sync flag. The chunk comes from the archive, so every count and index is
// checked before it sizes or addresses anything; a bad one refuses the chunk.
#include <cstring>
#include <unordered_map>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/map/path/path.h"
#include "engine/map/path/pathint.h"
#include "engine/map/services/mschunk.h"

namespace {

// Builds a PathData from one range of bytes by running a fixed list of readers, each of which
// picks up the cursor where the one before left it, so their order is the order of the records.
// The readers share an Import: the cursor, the path under construction, two running counters and
// the table that pairs portals across maps. In each map the counts record comes first and sizes
// one block for the arrays; the later records fill them and turn stored indices into pointers. The
// first reader to return false ends the import, and the partly built path is destroyed.
const uint32_t SEQUENCE_FAST_SAVE = 0xFFFFFFFF;
// Tested before the range checks: as a plain number it would fail the trapezoid check and fall
// into the sink node range.
const uint32_t NO_INDEX = 0xFFFFFFFF;
// A child reference carries the node kind in its value: below this an x node, from here up to
// 0x7FFFFFFF a y node, above that a sink node. 0x40000003 is yNodes[3].
const uint32_t FIRST_Y_NODE_INDEX = 0x40000000;
const uint32_t FIRST_SINK_NODE_INDEX = 0x80000000;
// The ten records ReadMap reads, at five header bytes apiece. No map can take less, so this bounds
// the map count before the map array is sized.
const uint32_t MAP_RECORD_HEADERS_BYTES = 10 * 5;

// Bytes each entry takes in the chunk.
const uint32_t SEED_BYTES = 8;
const uint32_t VERTEX_BYTES = 8;
// Four neighbour indices, two 16-bit portal indices and six floats: 16 + 4 + 24. It must match
// what ReadTrapezoids takes per entry, since Next does no check of its own.
const uint32_t TRAPEZOID_BYTES = 44;
const uint32_t X_NODE_BYTES = 16;
const uint32_t Y_NODE_BYTES = 12;
const uint32_t SINK_NODE_BYTES = 4;
const uint32_t PORTAL_REF_BYTES = 4;
// Four 16-bit fields and one byte of flags, packed, so it is unrelated to sizeof(PathPortal).
const uint32_t PORTAL_BYTES = 9;

struct Reader {
    const uint8_t* at;
    const uint8_t* end;

    // Relies on `at` never passing `end`: the difference would turn into a huge unsigned number
    // and the size checks would pass.
    uint64_t Left() const { return uint64_t(end - at); }

    // A record header with `tag` whose stated length fits.
    bool Record(uint32_t tag) {
        uint32_t length;
        // The length is dropped here; the readers work out their payload from the counts and test
        // it with Has.
        return MsChunkReadTag(MAP_STAGE_BLOAT, &at, end, tag, &length);
    }

    // Whether `count` entries of `bytes` each remain.
    bool Has(uint32_t count, uint32_t bytes) const { return uint64_t(count) * bytes <= Left(); }

    // The checked read for a lone value; the cursor stays put when too few bytes remain.
    template <class T>
    bool Take(T* value) {
        if (Left() < sizeof(T))
            return false;
        // Fields are packed, so `at` may not be aligned for T and a plain dereference would not
        // do.
        std::memcpy(value, at, sizeof(T));
        at += sizeof(T);
        return true;
    }

    // Reads the next value; the caller checked with Has that it is there.
    template <class T>
    T Next() {
        T value;
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }
};

// The working state of one import.
struct Import {
    Reader reader;
    // Held by the import until PathImport either returns it or destroys it after a failed step.
    PathData* path;
    // Runs on from map to map, so a trapezoid's index is unique in the whole path.
    uint32_t trapezoidCounter;
    // Also runs on across maps. FindBufferTrapezoid marks visited nodes by these ids, so two nodes
    // of a map must not share one.
    uint32_t nodeCounter;
    // The last portal filed under map index and pairing id. The pointers lead into the maps'
    // blocks, which are allocated once and not moved during the import.
    std::unordered_map<uint32_t, PathPortal*> pairing;
};

// Sizes the map and lays out its arrays. The vertex count goes to the caller's temporary array
// alone: nodes copy the coordinates they need, and the finished map keeps no vertices.
bool ReadCounts(Reader* reader, PathMap* map, TArray<Vec2>* vertices) {
    uint32_t counts[8];
    if (!reader->Record(PATH_TAG_COUNTS) || !reader->Has(8, 4))
        return false;
    for (uint32_t& count : counts)
        count = reader->Next<uint32_t>();
    map->seedCount = counts[0];
    // counts[1] is the vertex count, used further down. The portal count is stored before the
    // portal reference count, though the references are laid out and read first.
    map->trapezoidCount = counts[2];
    map->xNodeCount = counts[3];
    map->yNodeCount = counts[4];
    map->sinkNodeCount = counts[5];
    map->portalCount = counts[6];
    map->portalRefCount = counts[7];
    // Every entry the counts announce must follow in this chunk, which bounds the allocation.
    uint64_t stored = uint64_t(counts[0]) * SEED_BYTES + uint64_t(counts[1]) * VERTEX_BYTES +
                      uint64_t(counts[2]) * TRAPEZOID_BYTES + uint64_t(counts[3]) * X_NODE_BYTES +
                      uint64_t(counts[4]) * Y_NODE_BYTES + uint64_t(counts[5]) * SINK_NODE_BYTES +
                      uint64_t(counts[7]) * PORTAL_REF_BYTES + uint64_t(counts[6]) * PORTAL_BYTES;
    // Eight 32-bit counts times at most 44 bytes stay far below 2^64, so the sum itself cannot
    // wrap.
    if (stored > reader->Left())
        return false;
    // Portal indices are stored in 16 bits, 0xFFFF meaning none.
    if (map->portalCount >= PATH_NO_PORTAL)
        return false;
    vertices->SetCount(counts[1]);

    // Entries differ in size between chunk and memory, so the block is summed anew with sizeof, in
    // the order the arrays are laid out below.
    uint64_t bytes = uint64_t(map->seedCount) * sizeof(Vec2) + uint64_t(map->trapezoidCount) * sizeof(PathTrapezoid) +
                     uint64_t(map->xNodeCount) * sizeof(PathXNode) + uint64_t(map->yNodeCount) * sizeof(PathYNode) +
                     uint64_t(map->sinkNodeCount) * sizeof(PathSinkNode) +
                     uint64_t(map->portalRefCount) * sizeof(PathTrapezoid*) +
                     uint64_t(map->portalCount) * sizeof(PathPortal);
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(size_t(bytes ? bytes : 1), 0, __FILE__, __LINE__));
    // Entries not yet read hold zeros if a later record is refused.
    std::memset(block, 0, size_t(bytes));
    map->block = block;
    // Each array starts where the one before ends. With 2 seeds and 3 trapezoids, xNodes begins 2
    // * sizeof(Vec2) + 3 * sizeof(PathTrapezoid) bytes into the block.
    map->seeds = reinterpret_cast<Vec2*>(block);
    map->trapezoids = reinterpret_cast<PathTrapezoid*>(map->seeds + map->seedCount);
    map->xNodes = reinterpret_cast<PathXNode*>(map->trapezoids + map->trapezoidCount);
    map->yNodes = reinterpret_cast<PathYNode*>(map->xNodes + map->xNodeCount);
    map->sinkNodes = reinterpret_cast<PathSinkNode*>(map->yNodes + map->yNodeCount);
    map->portalRefs = reinterpret_cast<PathTrapezoid**>(map->sinkNodes + map->sinkNodeCount);
    map->portals = reinterpret_cast<PathPortal*>(map->portalRefs + map->portalRefCount);
    return true;
}

// Reads unchecked: both callers have tested `count` entries with Has.
bool ReadPoints(Reader* reader, uint32_t count, Vec2* points) {
    for (uint32_t i = 0; i < count; ++i) {
        points[i].x = reader->Next<float>();
        points[i].y = reader->Next<float>();
    }
    return true;
}

// The seeds record's length field states twice its payload: the seeds are read by the bytes they
// need, and only those must remain.
bool ReadSeeds(Reader* reader, PathMap* map) {
    // Whether a record header was read shows in the cursor: if it still stands here afterwards,
    // there was none.
    const uint8_t* header = reader->at;
    uint32_t tag = MSCHUNK_TAG_END;
    uint32_t length;
    MsChunkReadAnyTag(MAP_STAGE_BLOAT, &reader->at, reader->end, &tag, &length);
    if (reader->at == header || tag != PATH_TAG_SEEDS || !reader->Has(map->seedCount, SEED_BYTES))
        return false;
    return ReadPoints(reader, map->seedCount, map->seeds);
}

// Must run before the node records, whose vertex indices are resolved against this array;
// ReadCounts has already given it its size.
bool ReadVertices(Reader* reader, TArray<Vec2>* vertices) {
    if (!reader->Record(PATH_TAG_VERTICES) || !reader->Has(vertices->Count(), VERTEX_BYTES))
        return false;
    return ReadPoints(reader, vertices->Count(), vertices->Ptr());
}

// Resolves an index within the same map. The array already has its full size, so trapezoid 0 may
// point to trapezoid 5 before that one is read.
bool NeighbourOf(PathMap* map, uint32_t index, PathTrapezoid** neighbour) {
    if (index == NO_INDEX) {
        *neighbour = nullptr;
        return true;
    }
    if (index >= map->trapezoidCount)
        return false;
    *neighbour = &map->trapezoids[index];
    return true;
}

bool IsPortalIndex(const PathMap& map, uint16_t portal) {
    // The portals themselves are read last, so at this point only the range can be checked.
    return portal == PATH_NO_PORTAL || portal < map.portalCount;
}

bool ReadTrapezoids(Import* import, PathMap* map) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_TRAPEZOIDS) || !reader->Has(map->trapezoidCount, TRAPEZOID_BYTES))
        return false;
    for (uint32_t i = 0; i < map->trapezoidCount; ++i) {
        PathTrapezoid& trapezoid = map->trapezoids[i];
        // If map 0 has 10 trapezoids, the first one of map 1 gets index 10.
        trapezoid.index = import->trapezoidCounter++;
        // The order of this list is the stored order: both neighbours above, then both below.
        for (PathTrapezoid** neighbour : {&trapezoid.above[0], &trapezoid.above[1], &trapezoid.below[0], &trapezoid.below[1]}) {
            if (!NeighbourOf(map, reader->Next<uint32_t>(), neighbour))
                return false;
        }
        trapezoid.portalLeft = reader->Next<uint16_t>();
        trapezoid.portalRight = reader->Next<uint16_t>();
        trapezoid.yTop = reader->Next<float>();
        trapezoid.yBottom = reader->Next<float>();
        trapezoid.xLeftTop = reader->Next<float>();
        trapezoid.xRightTop = reader->Next<float>();
        trapezoid.xLeftBottom = reader->Next<float>();
        trapezoid.xRightBottom = reader->Next<float>();
        if (!IsPortalIndex(*map, trapezoid.portalLeft) || !IsPortalIndex(*map, trapezoid.portalRight))
            return false;
        // The negated form also refuses a NaN corner, for which `<=` is false. Equal corners pass,
        // so a trapezoid may narrow to a point. The clamping in NearestOnEdge relies on left not
        // exceeding right.
        if (!(trapezoid.xLeftTop <= trapezoid.xRightTop) || !(trapezoid.xLeftBottom <= trapezoid.xRightBottom))
            return false;
    }
    return true;
}

// Only the root's kind is stored; the root is entry 0 of that kind's array. The node is still
// zeroed at this point and is filled by a later record.
bool ReadRoot(Reader* reader, PathMap* map) {
    uint8_t type;
    if (!reader->Record(PATH_TAG_ROOT) || !reader->Take(&type))
        return false;
    switch (type) {
    case PATH_X_NODE:
        map->root = map->xNodeCount ? &map->xNodes[0] : nullptr;
        break;
    case PATH_Y_NODE:
        map->root = map->yNodeCount ? &map->yNodes[0] : nullptr;
        break;
    case PATH_SINK_NODE:
        map->root = map->sinkNodeCount ? &map->sinkNodes[0] : nullptr;
        break;
    default:
        return false;
    }
    // A kind with no nodes gave null above and is refused here, so an accepted map has a root.
    return map->root != nullptr;
}

bool ChildOf(const PathMap& map, uint32_t index, PathQueryNode** child) {
    *child = nullptr;
    // A missing child is accepted; the walks of the query graph skip null nodes.
    if (index == NO_INDEX)
        return true;
    if (index >= FIRST_SINK_NODE_INDEX) {
        // Taking off the base of the range gives the array index: 0x80000002 is sinkNodes[2] and
        // needs at least 3 sink nodes.
        if (index - FIRST_SINK_NODE_INDEX >= map.sinkNodeCount)
            return false;
        *child = &map.sinkNodes[index - FIRST_SINK_NODE_INDEX];
    } else if (index < FIRST_Y_NODE_INDEX) {
        if (index >= map.xNodeCount)
            return false;
        *child = &map.xNodes[index];
    } else {
        if (index - FIRST_Y_NODE_INDEX >= map.yNodeCount)
            return false;
        *child = &map.yNodes[index - FIRST_Y_NODE_INDEX];
    }
    return true;
}

bool VertexOf(const TArray<Vec2>& vertices, uint32_t index, Vec2* vertex) {
    if (index >= vertices.Count())
        return false;
    *vertex = vertices[index];
    return true;
}

bool ReadXNodes(Import* import, PathMap* map, const TArray<Vec2>& vertices) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_X_NODES) || !reader->Has(map->xNodeCount, X_NODE_BYTES))
        return false;
    for (uint32_t i = 0; i < map->xNodeCount; ++i) {
        PathXNode& node = map->xNodes[i];
        node.type = PATH_X_NODE;
        node.id = ++import->nodeCounter;
        Vec2 first, second;
        // `||` evaluates left to right, so the two Next calls take the fields in stored order.
        if (!VertexOf(vertices, reader->Next<uint32_t>(), &first) || !VertexOf(vertices, reader->Next<uint32_t>(), &second))
            return false;
        node.x = first.x;
        node.y = first.y;
        // The line is kept as origin and direction: vertices (1, 2) and (4, 6) give dx 3 and dy 4.
        node.dx = second.x - first.x;
        node.dy = second.y - first.y;
        if (!ChildOf(*map, reader->Next<uint32_t>(), &node.left) || !ChildOf(*map, reader->Next<uint32_t>(), &node.right))
            return false;
    }
    return true;
}

bool ReadYNodes(Import* import, PathMap* map, const TArray<Vec2>& vertices) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_Y_NODES) || !reader->Has(map->yNodeCount, Y_NODE_BYTES))
        return false;
    for (uint32_t i = 0; i < map->yNodeCount; ++i) {
        PathYNode& node = map->yNodes[i];
        node.type = PATH_Y_NODE;
        node.id = ++import->nodeCounter;
        Vec2 vertex;
        if (!VertexOf(vertices, reader->Next<uint32_t>(), &vertex))
            return false;
        // The x is needed besides the height: FindTrapezoid breaks ties with it when a point lies
        // exactly at the vertex's height.
        node.x = vertex.x;
        node.y = vertex.y;
        if (!ChildOf(*map, reader->Next<uint32_t>(), &node.above) || !ChildOf(*map, reader->Next<uint32_t>(), &node.below))
            return false;
    }
    return true;
}

bool ReadSinkNodes(Import* import, PathMap* map) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_SINK_NODES) || !reader->Has(map->sinkNodeCount, SINK_NODE_BYTES))
        return false;
    for (uint32_t i = 0; i < map->sinkNodeCount; ++i) {
        PathSinkNode& node = map->sinkNodes[i];
        node.type = PATH_SINK_NODE;
        node.id = ++import->nodeCounter;
        uint32_t index = reader->Next<uint32_t>();
        // There is no value for none here, unlike with neighbours and children:
        // FindBufferTrapezoid dereferences a sink's trapezoid without a null test.
        if (index >= map->trapezoidCount)
            return false;
        node.trapezoid = &map->trapezoids[index];
    }
    return true;
}

bool ReadPortalRefs(Reader* reader, PathMap* map) {
    if (!reader->Record(PATH_TAG_PORTAL_REFS) || !reader->Has(map->portalRefCount, PORTAL_REF_BYTES))
        return false;
    for (uint32_t i = 0; i < map->portalRefCount; ++i) {
        uint32_t index = reader->Next<uint32_t>();
        if (index >= map->trapezoidCount)
            return false;
        // One flat list for the whole map; each portal takes a slice of it by first entry and
        // count.
        map->portalRefs[i] = &map->trapezoids[index];
    }
    return true;
}

bool ReadPortals(Import* import, PathMap* map, uint32_t mapIndex, uint32_t mapCount) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_PORTALS) || !reader->Has(map->portalCount, PORTAL_BYTES))
        return false;
    for (uint32_t i = 0; i < map->portalCount; ++i) {
        PathPortal& portal = map->portals[i];
        uint32_t count = reader->Next<uint16_t>();
        uint32_t first = reader->Next<uint16_t>();
        uint32_t otherMap = reader->Next<uint16_t>();
        uint32_t pairing = reader->Next<uint16_t>();
        portal.flags = reader->Next<uint8_t>();
        // Both numbers come from 16 bits and are added in 32, so the sum cannot wrap. A portal
        // with first 6 and count 3 needs at least 9 references. The other map may be one that is
        // read later.
        if (count >= PATH_MAX_PORTAL_TRAPEZOIDS || first + count > map->portalRefCount || otherMap >= mapCount)
            return false;
        portal.map = uint16_t(mapIndex);
        portal.otherMap = uint16_t(otherMap);
        portal.trapezoidCount = count;
        portal.trapezoids = map->portalRefs + first;
        // Stays null until a partner turns up, possibly while a later map is read.
        portal.pair = nullptr;
        // Paired with the earlier portal of the other map that has the same pairing id and names
        // this map. A partner already paired (a portal into its own map split in two, say, whose id
        // another map uses as well) leaves this one unpaired: a wall, as a portal without a partner.
        // The partner is taken before this portal is filed: a portal into its own map files itself
        // under the key it looks up.
        auto found = import->pairing.find(otherMap << 16 | pairing);
        // The key is map index high, pairing id low: a portal of map 2 that names map 0 with id 5
        // looks up 0x00000005 and is filed under 0x00020005. The pointer is copied out now because
        // the insertion below may rehash the table and invalidate `found`.
        PathPortal* partner = found == import->pairing.end() ? nullptr : found->second;
        import->pairing[mapIndex << 16 | pairing] = &portal;
        // The first portal of a pair ends here, filed for the second to find.
        if (!partner)
            continue;
        if (partner->pair) {
            LogMsg(2, "Path: Portal %u of path map %u finds its partner paired already", i, mapIndex);
            continue;
        }
        // Both directions are set together, so a pair is mutual or absent.
        portal.pair = partner;
        partner->pair = &portal;
    }
    return true;
}

bool ReadMap(Import* import, uint32_t mapIndex) {
    PathMap* map = &import->path->staticData->map[mapIndex];
    // These stay for maps the prop layers record does not reach; ReadPropLayers overwrites the
    // others.
    map->propIndex = 0;
    map->propLayer = 0;
    uint32_t mapCount = import->path->staticData->map.Count();
    TArray<Vec2> vertices;
    Reader* reader = &import->reader;
    // The order follows the chunk and also what depends on what: the counts allocate the arrays,
    // and the vertices must be there before the nodes.
    return ReadCounts(reader, map, &vertices) && ReadSeeds(reader, map) && ReadVertices(reader, &vertices) &&
           ReadTrapezoids(import, map) && ReadRoot(reader, map) && ReadXNodes(import, map, vertices) &&
           ReadYNodes(import, map, vertices) && ReadSinkNodes(import, map) && ReadPortalRefs(reader, map) &&
           ReadPortals(import, map, mapIndex, mapCount);
}

bool ReadHeader(Import* import) {
    Reader* reader = &import->reader;
    // The header is three bare 32-bit fields without a record header, hence Has and not Record.
    if (!reader->Has(3, 4))
        return false;
    uint32_t magic = reader->Next<uint32_t>();
    uint32_t version = reader->Next<uint32_t>();
    uint32_t sequence = reader->Next<uint32_t>();
    // A sequence of fast-save data is never written into a map file.
    return magic == PATH_MAGIC && version == PATH_VERSION && sequence != SEQUENCE_FAST_SAVE;
}

// The start points are not kept; stepping over them puts the cursor at the maps record.
bool SkipStartPoints(Import* import) {
    return MsChunkSkipRecord(MAP_STAGE_BLOAT, &import->reader.at, import->reader.end);
}

bool ReadMaps(Import* import) {
    Reader* reader = &import->reader;
    uint32_t mapCount;
    if (!reader->Record(PATH_TAG_MAPS) || !reader->Take(&mapCount))
        return false;
    // With 50 bytes required per map, a count of 1000 is refused unless 50000 bytes remain.
    if (!reader->Has(mapCount, MAP_RECORD_HEADERS_BYTES))
        return false;
    PathStaticData* data = import->path->staticData;
    data->map.SetCount(mapCount);
    // If map 1 of 3 is refused, map 2 holds zeros and not leftover memory when PathImport destroys
    // the path.
    std::memset(static_cast<void*>(data->map.Ptr()), 0, data->map.Bytes());
    for (uint32_t i = 0; i < mapCount; ++i) {
        if (!ReadMap(import, i))
            return false;
    }
    data->trapezoidTotal = import->trapezoidCounter;
    return true;
}

// The record lists one prop per map. The layer is not stored but follows from how often the same
// prop has just been repeated.
bool ReadPropLayers(Import* import) {
    Reader* reader = &import->reader;
    uint16_t propCount;
    if (!reader->Record(PATH_TAG_PROP_LAYERS) || !reader->Take(&propCount) || !reader->Has(propCount, 2))
        return false;
    PathStaticData* data = import->path->staticData;
    // Entry 0 is the ground's: the ground map must exist.
    if (propCount > data->map.Count() || data->map.Count() == 0)
        return false;
    data->map[0].propIndex = PATH_NO_PROP;
    data->map[0].propLayer = PATH_NO_PROP;
    uint32_t previous = PATH_NO_PROP;
    uint32_t run = 0;
    for (uint32_t i = 0; i < propCount; ++i) {
        // Entry 0 is taken as well, so that the cursor moves past it, and then ignored.
        uint32_t prop = reader->Next<uint16_t>();
        if (i == 0)
            continue;
        // Entries 1 to 3 holding props 4, 4, 7 get layers 0, 1, 0. As `run` starts at 0, the first
        // entry gets layer 0 even if its prop equals the initial `previous`.
        run = prop == previous ? run + 1 : 1;
        previous = prop;
        data->map[i].propIndex = prop;
        data->map[i].propLayer = run - 1;
        // The key holds the prop in the high half and the layer in the low one: prop 4, layer 1 is
        // 0x00040001, kept with its map index.
        data->propKeys.Add({prop << 16 | (run - 1), i});
    }
    return true;
}

bool ReadObstacles(Import* import) {
    Reader* reader = &import->reader;
    if (!reader->Record(PATH_TAG_OBSTACLES))
        return false;
    // The grid's reader is handed the cursor itself, so that it can move it on to the sync record.
    return PathObstacleGridRead(&import->path->staticData->obstacles, &reader->at, reader->end);
}

bool ReadSync(Import* import) {
    Reader* reader = &import->reader;
    // Read only to get to the byte behind it; the checksum is not kept.
    uint32_t checksum;
    uint8_t mismatch;
    if (!reader->Record(PATH_TAG_SYNC) || !reader->Take(&checksum) || !reader->Take(&mismatch))
        return false;
    import->path->staticData->outOfSync = mismatch != 0;
    return true;
}

bool ReadEnd(Import* import) {
    // The end record must stand right where ReadSync stopped, so a reader that took too few or too
    // many bytes shows here.
    return import->reader.Record(MSCHUNK_TAG_END);
}

}  // namespace

// Returns null when the chunk is refused; otherwise the finished path passes to the caller.
PathData* PathImport(const uint32_t keys[4], uint32_t bytes, const void* data, MsProgress* progress) {
    // Null data is fine with zero bytes: ReadHeader then finds too little and the import returns
    // null.
    ASSERT_MSG(data || !bytes, "bloatData || !bloatDataLength");
    Import import = {};
    import.reader = {static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + bytes};
    import.path = IPathAlloc(keys);
    // Each cost is the step's share of the progress: 0.9 for the maps and 0.1 for the prop layers
    // make up the whole.
    const struct {
        bool (*read)(Import*);
        float cost;
    } steps[] = {{ReadHeader, 0.0f},    {SkipStartPoints, 0.0f}, {ReadMaps, 0.9f}, {ReadPropLayers, 0.1f},
                 {ReadObstacles, 0.0f}, {ReadSync, 0.0f},        {ReadEnd, 0.0f}};
    for (const auto& step : steps) {
        MsProgressBegin(progress, step.cost);
        bool read = step.read(&import);
        // Ended before the result is looked at, so that Begin and End stay balanced on a refusal
        // too.
        MsProgressEnd(progress);
        if (!read) {
            PathDestroy(import.path);
            return nullptr;
        }
    }
    PathData* path = import.path;
    // One flag entry per map, so it can be sized only once the maps are read; all start at zero.
    path->mapFlags.SetCount(path->staticData->map.Count());
    if (path->mapFlags.Count())
        path->mapFlags.ZeroRange(0, path->mapFlags.Count());
    return path;
}
