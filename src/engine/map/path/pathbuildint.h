// Inside the path build: the segment BSP and the build context that decomposes one path map into
// trapezoids, cleans it up and writes it.
#pragma once

#include <algorithm>
#include <deque>
#include <unordered_map>
#include <vector>

#include "base/rtl/mem.h"
#include "engine/map/path/pathbuild.h"

// Two heights closer than this are one height.
const double PATH_BUILD_SAME_HEIGHT = 0.01;

inline bool PathSameHeight(double a, double b) {
    return a - b <= PATH_BUILD_SAME_HEIGHT && b - a <= PATH_BUILD_SAME_HEIGHT;
}

// The grid the build's points are cut to, and the slack of its comparisons along x.
const double PATH_BUILD_SNAP = 0.01;

inline bool PathSamePoint(const PathVec2d& a, const PathVec2d& b) {
    return a.x == b.x && a.y == b.y;
}

// A block pool of one record type. Records are carved in order from chunks that start on a cache
// line, so that a record no larger than a line sits in one, and freed records are taken again
// first. Chunks double up to a limit: a large map asks the heap a few hundred times, not once per
// record. Records are never destroyed, only their memory reused.
template <class T>
class TPathPool {
public:
    TPathPool() = default;
    ~TPathPool() {
        while (void* chunk = m_chunks) {
            m_chunks = Header(chunk)->previous;
            MemFree(chunk);
        }
    }
    TPathPool(const TPathPool&) = delete;
    TPathPool& operator=(const TPathPool&) = delete;
    T* New() {
        void* block = m_free;
        if (block) {
            m_free = *static_cast<void**>(block);
            // The next record to hand out may have left the cache since it was freed.
            __builtin_prefetch(m_free);
        } else {
            if (m_next == m_end)
                Grow();
            block = m_next;
            m_next += sizeof(T);
            // Fresh memory is fetched before it is written: the lines of the records a few
            // requests on are asked for now, so that making one never waits on memory.
            for (size_t line = 0; line < sizeof(T); line += LINE)
                __builtin_prefetch(m_next + AHEAD + line, 1);
        }
        return new (block) T();
    }
    void Delete(T* record) {
        *reinterpret_cast<void**>(record) = m_free;
        m_free = record;
    }
    // Calls `visit` on every record ever handed out, freed ones included, in memory order.
    template <class F>
    void ForEachCarved(F visit) {
        for (char* chunk = static_cast<char*>(m_chunks); chunk; chunk = static_cast<char*>(Header(chunk)->previous)) {
            char* end = chunk == m_chunks ? m_next : Header(chunk)->end;
            for (char* record = FirstRecord(chunk); record != end; record += sizeof(T))
                visit(reinterpret_cast<T*>(record));
        }
    }

private:
    static const size_t LINE = 64;
    static const size_t AHEAD = 8 * LINE;
    static const size_t FIRST_CHUNK = 4096;
    static const size_t LARGEST_CHUNK = 1 << 20;

    // A chunk starts with its header, then room to move the first record to a line.
    struct ChunkHeader {
        void* previous;
        char* end;  // past its last record, once the chunk is full
    };
    static ChunkHeader* Header(void* chunk) { return static_cast<ChunkHeader*>(chunk); }
    static char* FirstRecord(void* chunk) {
        uintptr_t first = (reinterpret_cast<uintptr_t>(chunk) + sizeof(ChunkHeader) + LINE - 1) & ~uintptr_t(LINE - 1);
        return reinterpret_cast<char*>(first);
    }

    void Grow() {
        if (m_chunks)
            Header(m_chunks)->end = m_next;
        m_chunkBytes = m_chunkBytes ? std::min(2 * m_chunkBytes, LARGEST_CHUNK) : FIRST_CHUNK;
        char* chunk = static_cast<char*>(MemAlloc(sizeof(ChunkHeader) + LINE + m_chunkBytes, 0, __FILE__, __LINE__));
        *Header(chunk) = {m_chunks, nullptr};
        m_chunks = chunk;
        m_next = FirstRecord(chunk);
        m_end = m_next + m_chunkBytes / sizeof(T) * sizeof(T);
    }

    void* m_free = nullptr;
    void* m_chunks = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
    size_t m_chunkBytes = 0;
};

// --- Segment BSP ---

struct PathSplit {
    double t;
    int32_t makeVertex;
};

struct PathBsp;

PathBsp* PathBspCreate(uint32_t map);
void PathBspDestroy(PathBsp* bsp);

// The sorted parameters along `segment` at which it must be cut (its ends, crossings, touched end
// points and overlap ends) into `splits`, and the segment clipped to the first and last into
// `stored`. Empty when the segment lies wholly on earlier ones; it is then not stored.
void PathBspInsert(PathBsp* bsp, const PathSegment& segment, PathSegment* stored, std::vector<PathSplit>* splits);

// --- Decomposition ---

struct PathBuildTrap;

const uint8_t PATH_BUILD_FLOODED = 0x01;
const uint8_t PATH_BUILD_DELETE = 0x02;
const uint8_t PATH_BUILD_SLIVER_SEEN = 0x04;
const uint8_t PATH_BUILD_NUMBERED = 0x08;
const uint8_t PATH_BUILD_DELETE_SEEN = 0x10;
// Walk marks of the clean-up, kept on the nodes so that no walk needs a set of its own.
const uint8_t PATH_BUILD_SLIVER_QUEUED = 0x20;  // on a sliver's sink
const uint8_t PATH_BUILD_DELETE_WALKED = 0x40;

// A piece of an input segment between two of its cuts, with the file indices of the vertices at
// its ends: the written X nodes name them, and a look-up per node would cost a cache miss each.
struct PathSubsegment {
    PathSegment segment;
    int32_t upperVertex;
    int32_t lowerVertex;
};

// A query node: what the point location reads of it fits one cache line (64 bytes on x86_64).
struct PathBuildNode {
    uint8_t type;  // PATH_X_NODE, PATH_Y_NODE, PATH_SINK_NODE
    uint8_t flags;
    uint32_t number;          // the written node number
    PathBuildNode* child[2];  // Y: above, below; X: left, right
    union {
        PathBuildTrap* trap;  // sink
        // Y node: the point and the file index of its vertex.
        struct {
            PathVec2d point;
            int32_t vertex;
        } cut;
        // X node: the sub-segment's upper end and vector, which the location tests, and the
        // sub-segment itself for its vertices.
        struct {
            PathVec2d upper;
            PathVec2d vector;
            const PathSubsegment* piece;
        } split;
    };
};
static_assert(sizeof(void*) != 8 || sizeof(PathBuildNode) == 64, "a query node fills one cache line");

struct PathBuildTrap {
    int32_t id;
    int32_t fileIndex;
    PathBuildTrap* above[2];
    PathBuildTrap* below[2];
    uint16_t portalLeft;
    uint16_t portalRight;
    const PathSegment* left;
    const PathSegment* right;
    double xLeftTop;
    double xRightTop;
    PathVec2d top;
    double xLeftBottom;
    double xRightBottom;
    PathVec2d bottom;
    PathBuildNode* sink;  // null once the trapezoid is freed
    // The live trapezoids in creation order, linked once the insertion is over: during it the
    // links would cost two cache misses for every trapezoid freed.
    PathBuildTrap* prev;
    PathBuildTrap* next;
};

// One trapezoid a sub-segment crosses and the halves it is cut into.
struct PathBuildTriple {
    PathBuildTrap* orig;
    PathBuildTrap* left;
    PathBuildTrap* right;
};

struct PathVertexKey {
    double x;
    double y;
};

// A slot of the vertex set's table; index -1 when empty.
struct PathVertexSlot {
    PathVertexKey key;
    int32_t index;
};

// The far end of a portal as an earlier path map built it: key (map << 16) | portal id.
struct PathPortalEnd {
    PathVec2d upper;
    PathVec2d lower;
};
typedef std::unordered_map<uint32_t, PathPortalEnd> PathPortalEnds;

struct PathPortalEntry {
    uint16_t otherMap;
    uint16_t portalId;
    uint8_t flags;
    // SIDE_LEFT: trapezoids whose right side is the portal; SIDE_RIGHT: whose left side is.
    std::vector<PathBuildTrap*> tagged[2];
    uint32_t count[2];
    uint32_t first[2];
};

const uint32_t PATH_SIDE_LEFT = 0;
const uint32_t PATH_SIDE_RIGHT = 1;

struct PathBuildContext {
    bool failed = false;
    uint32_t map = 0;
    PathBsp* bsp = nullptr;
    PathBuildNode* root = nullptr;
    int32_t trapIds = 0;
    // Sub-segments: a deque, so that growing it never moves those the trapezoids point at.
    std::deque<PathSubsegment> subsegments;
    std::vector<PathBuildTriple> triples;  // the threading of the current sub-segment
    bool trapsLinked = false;
    PathBuildTrap* firstTrap = nullptr;
    PathBuildTrap* lastTrap = nullptr;
    std::vector<PathVertexSlot> vertexSlots;  // a power of two of them, at most half used
    std::vector<PathVertexKey> vertices;      // creation order
    std::vector<PathPortalEntry> portals;
    std::vector<PathBuildTrap*> portalTraps;
    PathPortalEnds* portalEnds = nullptr;
    TPathPool<PathBuildNode> nodePool;
    TPathPool<PathBuildTrap> trapPool;
};

// The context's first trapezoid, its root and its BSP.
void PathBuildStart(PathBuildContext* context);

// Inserts the segments in order, reporting progress after each.
void PathBuildInsert(PathBuildContext* context, uint32_t count, const PathSegment* segments, MsProgress* progress);

PathBuildTrap* PathBuildLocate(const PathBuildContext* context, const PathVec2d& point);

// Splits `trap` at `point`, whose vertex has file index `vertex`, into an upper and a lower
// trapezoid; returns the lower one, the upper one into `*upper`.
PathBuildTrap* PathBuildSplit(PathBuildContext* context, PathBuildTrap* trap, const PathVec2d& point, int32_t vertex,
                              PathBuildTrap** upper);

// Adds the snapped point to the vertex set unless it is there; returns the file index of its vertex.
int32_t PathBuildAddVertex(PathBuildContext* context, const PathVec2d& point);
// Starts fetching the table slot where the snapped point would be looked up: a hint, no more.
void PathBuildFetchVertex(const PathBuildContext* context, const PathVec2d& point);

// Keeps a neighbour pair normalised: a single neighbour in slot 0, never the same one twice.
void PathBuildNormalise(PathBuildTrap* pair[2]);
// Replaces `from` by `to` (which may be null) in the pair and normalises it.
void PathBuildReplace(PathBuildTrap* pair[2], const PathBuildTrap* from, PathBuildTrap* to);

void PathBuildFreeTrap(PathBuildContext* context, PathBuildTrap* trap);
void PathBuildFreeNode(PathBuildContext* context, PathBuildNode* node);

// The x of a side at height y.
double PathBuildSideX(const PathSegment& side, double y, double levelX);

// Ends the insertion: frees the BSP and links the live trapezoids in creation order.
void PathBuildFinish(PathBuildContext* context);

// Builds one path map and appends its ten records to `buffer`. False (logged) when it fails.
bool PathBuildMap(uint32_t map, uint32_t segmentCount, const PathSegment* segments, uint32_t portalCount,
                  const PathPortalRecord* portals, uint32_t seedCount, const PathSeed* seeds, MsProgress* progress,
                  PathPortalEnds* portalEnds, TArray<uint8_t>* buffer);
