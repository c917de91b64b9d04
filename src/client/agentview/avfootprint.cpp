// Implements avfootprint.h.
#include "client/agentview/avfootprint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/list.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "client/agentview/avfootgeom.h"
#include "client/agentview/avfootmatdata.h"
#include "client/agentview/avmanager.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/gr/grtransform.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

// Side of a square chunk. Floor division by it gives the cell that FindChunk and GetChunk look up.
const float CHUNK = 3072.0f;
const float FOOTPRINT_HALF_LENGTH = 7.0f;
// Three units, squared, so that the spacing test needs no square root.
const float MIN_SPACING_SQUARED = 9.0f;
// An offset within a cell is below 1, so times 63 it floors to 0..62 and fits the six bits it is
// stored in.
const uint32_t VISIT_STEPS = 63;
const float VISIT_NEAR_SQUARED = FOOTPRINT_VISIT_CELL * FOOTPRINT_VISIT_CELL;
// Keeps a visit at offset (0, 0) of its cell different from an unvisited cell, which is 0.
const uint16_t VISIT_MARKED = 0x8000;

const uint32_t TEXTURE_FILE_ID = 87548;
const uint32_t BUMP_TEXTURE_FILE_ID = 191423;
const uint32_t FOOTPRINT_TEXTURE_FLAGS = 16;
const uint32_t MATERIAL_TEX_OP = 14;
const uint32_t MATERIAL_LAYER = 0x180;
const uint32_t FOOTPRINT_MATERIAL_FLAGS = 0x40;
const uint32_t FOOTPRINT_MATERIAL_SORT = 4;
const uint32_t FOOTPRINT_VERTEX_FORMAT = 257;  // x, y, z, u, v
const uint32_t BUMP_VERTEX_FORMAT = 309;  // x, y, z, normal, tangent, binormal, u, v
const uint32_t FOOTPRINT_RENDER_GROUP = 2;
// Devices with both shader kinds and without material programs draw the bumped prints.
const uint32_t CAPS_BUMP_MASK = 0x808200;
// Bit 0x200 is in the mask but not here, so it must be clear: caps of 0x808001 pass, 0x808200
// fail.
const uint32_t CAPS_BUMP = 0x808000;

// A bumped print's vertex: the print's frame rides along for the material's lighting.
struct FootBumpVertex {
    // The fields are copied raw into the vertex buffer, so their order must stay that of
    // BUMP_VERTEX_FORMAT, with side as the tangent and back as the binormal.
    float x, y, z;
    Vec3 normal;
    Vec3 side;
    Vec3 back;
    float u, v;
};
// Fourteen floats of four bytes; padding or an added field would shift every vertex after the
// first.
static_assert(sizeof(FootBumpVertex) == 56, "the bumped vertex format's size");

struct FootFrame {
    Vec3 normal;
    Vec3 side;
    Vec3 back;
};

// Surfaces that take no footprint (water and props), and those whose print uses the upper row.
bool SurfaceTakesNoPrint(uint32_t surface) {
    return surface == 8 || surface == 12 || surface == 28 || surface == 40;
}
// Used for flat prints only. The bumped prints have another texture and take their row from
// BUMP_SURFACES: surface 48 has row 0 here but row 1 there.
uint32_t SurfaceRow(uint32_t surface) {
    return surface == 24 || surface == 44 || surface == 48 ? 0 : 1;
}

// Bumped prints, by surface kind / 4: how deep the dent looks (its frame's side and back vectors
// are scaled by it) and the texture row.
struct BumpSurface {
    float factor;
    uint32_t row;
};
// Surface 44 is entry 11: factor 0.15, row 0. A factor of 0 reduces the side and back vectors to
// zero.
const BumpSurface BUMP_SURFACES[] = {
    {0, 0}, {1, 0},    {1, 0}, {4, 0}, {4, 0},    {1, 0}, {0.1f, 0},
    {4, 0}, {1, 0},    {1, 0}, {2, 0}, {0.15f, 0}, {4, 1},
};
// Surfaces past the table's end, from 52 up, get an unscaled frame and row 0.
BumpSurface BumpSurfaceOf(uint32_t surface) {
    const uint32_t kind = surface / 4;
    return kind < sizeof(BUMP_SURFACES) / sizeof(BUMP_SURFACES[0]) ? BUMP_SURFACES[kind] : BumpSurface{1, 0};
}

// What one print takes up in its chunk. Overwrite adds these up to learn how many vertex slots and
// leading indices it gains by dropping a print.
struct FootQueued {
    uint32_t indices;
    uint32_t vertices;
};

// Prints of one map cell, drawn as one model. Append fills the vertices up to
// FOOTPRINT_CHUNK_VERTICES; a print that no longer fits goes to Overwrite, which reuses slots from
// `ring` on.
struct FootChunk {
    int32_t cx = 0, cy = 0;
    HGrDynaset vertices = nullptr;
    TArray<FootQueued> queue;  // oldest first
    // Slots freed by dropped prints but not yet reused. Dropping two prints of 4 vertices for one
    // of 6 leaves 2, which the next Overwrite counts first.
    uint32_t spare = 0;
    // Height range for the bounding box. It only widens after the first print; overwriting a print
    // does not shrink it.
    float zMin = 0, zMax = 0;
    // Indices of the queued prints, in queue order. The whole list is handed to the vertex set
    // again after each print.
    TArray<uint16_t> indices;
    HGrModel model = nullptr;
    // Grows only in Append and never passes 512, so 16-bit indices are enough.
    uint32_t vertexCount = 0;
    uint32_t ring = 0;
    TLink<FootChunk> useLink;
};

// Shared by all functions here. FootprintStartup picks flat or bumped prints once, and texture,
// material, vertex format and WriteVertex all follow `bump`, so it must not change while chunks
// exist.
struct FootState {
    bool bump = false;
    HGrTexture texture = nullptr;
    HGrMaterial material = nullptr;
    bool hasLast = false;
    Vec3 last = {};
    TArray<FootChunk*> chunks;
    // Holds the same chunks as `chunks`: GetChunk enters a chunk in both and DestroyChunk removes
    // it from both.
    TList<FootChunk> byUse{PriqLinkOffset(&FootChunk::useLink)};  // least recently used first
    FootBuild scratch;
    MapRect rect = {};
    uint32_t visitWidth = 0, visitHeight = 0;
    TArray<uint16_t> visits;
};

// The state is built on first use and outlives each map, so FootprintShutdown has to empty it and
// FootprintStartup has to reset what is left.
FootState& Feet() {
    static FootState s_state;
    return s_state;
}

// z grows downward, so subtracting 1 lifts the print one unit above the terrain instead of leaving
// both in the same plane.
float GroundOfTerrain(float x, float y, void*) {
    return MapGetAltitude({x, y, 0, nullptr}, 0) - 1.0f;
}

// Takes the chunk out of the use list and the array before freeing it, so neither keeps a dangling
// pointer. FootprintShutdown's loop ends only because the array shrinks here.
void DestroyChunk(FootChunk* chunk) {
    FootState& state = Feet();
    HandleCloseSafe(chunk->model);
    HandleCloseSafe(chunk->vertices);
    chunk->useLink.Unlink();
    for (uint32_t i = 0; i < state.chunks.Count(); ++i) {
        if (state.chunks[i] == chunk) {
            state.chunks.DeleteUnordered(i);
            break;
        }
    }
    MemDeleteObject(chunk);
}

// Leaves the order of use alone, so the test functions can look up a chunk without affecting which
// one is evicted next.
FootChunk* FindChunk(int32_t cx, int32_t cy) {
    for (FootChunk* chunk : Feet().chunks) {
        if (chunk->cx == cx && chunk->cy == cy)
            return chunk;
    }
    return nullptr;
}

void Touch(FootChunk* chunk) {
    chunk->useLink.Unlink();
    Feet().byUse.Link(chunk);
}

FootChunk* GetChunk(int32_t cx, int32_t cy) {
    FootState& state = Feet();
    if (FootChunk* chunk = FindChunk(cx, cy)) {
        Touch(chunk);
        return chunk;
    }
    // Makes room before adding, so there are never more than FOOTPRINT_CHUNKS chunks. The evicted
    // chunk's prints are lost; walking there again starts an empty one.
    if (state.chunks.Count() >= FOOTPRINT_CHUNKS)
        DestroyChunk(state.byUse.Head());
    FootChunk* chunk = MemNewObject<FootChunk>(__FILE__, __LINE__);
    chunk->cx = cx;
    chunk->cy = cy;
    chunk->vertices = GrDynasetCreate(state.bump ? BUMP_VERTEX_FORMAT : FOOTPRINT_VERTEX_FORMAT, 0);
    HGrGeometry geometry = chunk->vertices;
    chunk->model = GrModelCreate(1, &geometry, &state.material, nullptr, nullptr);
    // The vertices are in world units: without a world matrix of its own the model draws nothing.
    GrTransformIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(chunk->model, 0);
    GrModelSetGroup(chunk->model, FOOTPRINT_RENDER_GROUP);
    state.chunks.Add(chunk);
    state.byUse.Link(chunk);
    return chunk;
}

// Writes `vertex` into slot `slot` of the locked vertices, with the print's frame when bumped.
void WriteVertex(void* vertices, uint32_t slot, const FootVertex& vertex, const FootFrame& frame) {
    // A slot is 20 bytes for flat prints and 56 for bumped ones, so the cast must match the format
    // GetChunk created the vertex set with.
    if (!Feet().bump) {
        std::memcpy(static_cast<FootVertex*>(vertices) + slot, &vertex, sizeof(FootVertex));
        return;
    }
    const FootBumpVertex bumped = {vertex.x,   vertex.y, vertex.z, frame.normal, frame.side,
                                   frame.back, vertex.u, vertex.v};
    std::memcpy(static_cast<FootBumpVertex*>(vertices) + slot, &bumped, sizeof(FootBumpVertex));
}

// Adds the print behind the existing vertices. The build's indices already start at the old
// vertexCount, so they are copied unchanged: with 8 vertices present, a print of 6 takes slots 8
// to 13.
void Append(FootChunk* chunk, const FootBuild& build, const FootFrame& frame) {
    uint32_t count = build.vertices.Count();
    // Only the new slots are written, so the earlier vertices must survive the lock. FootprintAdd
    // unlocks, here as after Overwrite.
    void* vertices = GrDynasetLockVertices(chunk->vertices, chunk->vertexCount + count);
    for (uint32_t i = 0; i < count; ++i)
        WriteVertex(vertices, chunk->vertexCount + i, build.vertices[i], frame);
    chunk->vertexCount += count;
    for (uint16_t index : build.indices)
        chunk->indices.Add(index);
}

// A full chunk: the oldest footprints give up their vertices, which the ring position hands to
// the new footprint in order.
void Overwrite(FootChunk* chunk, const FootBuild& build, const FootFrame& frame, uint32_t base) {
    uint32_t count = build.vertices.Count();
    ASSERT_MSG(chunk->ring < chunk->vertexCount, "chunk->vertexIndex < chunk->vertexCount");
    // A print with more vertices than the ring has slots would wrap onto slots it had just
    // written.
    ASSERT_MSG(count < chunk->vertexCount, "s_bufferVertex.Count() < chunk->vertexCount");
    // Drops prints from the front of the queue until the print fits. With 2 spare slots and 6
    // needed, dropping one print of 4 is enough.
    uint32_t reclaimed = chunk->spare, droppedIndices = 0, dropped = 0;
    while (reclaimed < count && dropped < chunk->queue.Count()) {
        reclaimed += chunk->queue[dropped].vertices;
        droppedIndices += chunk->queue[dropped].indices;
        ++dropped;
    }
    for (uint32_t i = dropped; i < chunk->queue.Count(); ++i)
        chunk->queue[i - dropped] = chunk->queue[i];
    chunk->queue.SetCount(chunk->queue.Count() - dropped);
    // The slot each build vertex lands in. A print can wrap around the end, so its slots need not
    // be consecutive: with 512 vertices and the ring at 510, four vertices go to 510, 511, 0 and
    // 1.
    TArray<uint16_t> slots;
    void* vertices = GrDynasetLockVertices(chunk->vertices, chunk->vertexCount);
    for (uint32_t i = 0; i < count; ++i) {
        WriteVertex(vertices, chunk->ring, build.vertices[i], frame);
        slots.Add(uint16_t(chunk->ring));
        chunk->ring = (chunk->ring + 1) % chunk->vertexCount;
    }
    // Indices lie in queue order, so those of the dropped prints are the first droppedIndices
    // entries, and the rest move down over them.
    uint32_t kept = chunk->indices.Count() - droppedIndices;
    for (uint32_t i = 0; i < kept; ++i)
        chunk->indices[i] = chunk->indices[droppedIndices + i];
    chunk->indices.SetCount(kept);
    // The build numbered its vertices from `base`, but they went into ring slots. With base 512,
    // index 514 is build vertex 2 and becomes slots[2].
    for (uint16_t index : build.indices)
        chunk->indices.Add(slots[index - base]);
    chunk->spare = reclaimed - count;
}

}  // namespace

void FootprintStartup() {
    FootState& state = Feet();
    // The default device is checked first, so its caps are not queried when there is none.
    state.bump = GrDeviceHasDefault() && (GrDeviceGetMetric(nullptr, GR_METRIC_CAPS) & CAPS_BUMP_MASK) == CAPS_BUMP;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(state.bump ? BUMP_TEXTURE_FILE_ID : TEXTURE_FILE_ID, name);
    state.texture = GrTextureCreateFromFile(name, FOOTPRINT_TEXTURE_FLAGS);
    if (state.bump) {
        state.material = GrMaterialCreateFromData(FOOT_MAT_BUMP.bytes, FOOT_MAT_BUMP.data, 1, &state.texture, 0,
                                                  nullptr, 0);
    } else {
        const uint32_t op = MATERIAL_TEX_OP, layer = MATERIAL_LAYER;
        state.material = GrMaterialCreate(1, &state.texture, &op, &layer, nullptr, nullptr, FOOTPRINT_MATERIAL_FLAGS,
                                          FOOTPRINT_MATERIAL_SORT);
    }
    state.hasLast = false;
    // Without a map the rectangle stays empty, and both FootprintAdd and FootprintMarkVisit turn
    // every point away.
    state.rect = {};
    if (MapIsCreated())
        MapGetRect(&state.rect);
    // A negative extent must not reach the conversion to unsigned below.
    float width = std::max(state.rect.x1 - state.rect.x0, 0.0f), height = std::max(state.rect.y1 - state.rect.y0, 0.0f);
    // The extra cell covers the partial one at the edge: a map 3072 wide gives floor(2.67) + 1 = 3
    // columns.
    state.visitWidth = uint32_t(std::floor(width / FOOTPRINT_VISIT_CELL)) + 1;
    state.visitHeight = uint32_t(std::floor(height / FOOTPRINT_VISIT_CELL)) + 1;
    state.visits.SetCount(0);
    for (uint32_t i = 0; i < state.visitWidth * state.visitHeight; ++i)
        state.visits.Add(0);
}

void FootprintShutdown() {
    FootState& state = Feet();
    // Chunks go first, since their models were created with the material closed below.
    while (state.chunks.Count())
        DestroyChunk(state.chunks[0]);
    state.chunks.Clear();
    state.scratch.vertices.Clear();
    state.scratch.indices.Clear();
    state.visits.Clear();
    HandleCloseSafe(state.material);
    HandleCloseSafe(state.texture);
    // FootprintAdd returns at once while the material is null, so a late call lays nothing.
    state.material = nullptr;
    state.texture = nullptr;
}

// Runs the cheap rejections first, then finds the chunk, builds the pieces in the scratch, writes
// them by Append or Overwrite, and finally unlocks, sets the indices and queues the print. The
// early returns all come before the lock, so none leaves the vertices locked.
void FootprintAdd(const AgentPoint& position, const Vec3& foot, const Vec2& facing, float size, uint32_t kind) {
    FootState& state = Feet();
    float h = FOOTPRINT_HALF_LENGTH * size;
    const MapRect& rect = state.rect;
    // The whole half-length must fit on the map: at size 1 a foot at x 3070 reaches 3077 and is
    // refused on a map ending at 3072. Because the condition is negated, NaN coordinates are
    // refused too.
    if (!state.material || !(foot.x - h >= rect.x0 && foot.x + h <= rect.x1 && foot.y - h >= rect.y0 &&
                             foot.y + h <= rect.y1))
        return;
    if (state.hasLast) {
        float dx = foot.x - state.last.x, dy = foot.y - state.last.y, dz = foot.z - state.last.z;
        // A print exactly 3 units away is laid, since 9 is not below 9.
        if (dx * dx + dy * dy + dz * dz < MIN_SPACING_SQUARED)
            return;
    }
    // Set before the plane and surface checks, so a step that leaves no print still counts for the
    // spacing of the next one. There is one last point for all callers.
    state.hasLast = true;
    state.last = foot;
    // Surface type and normal are read at the character's position, while the chunk and the quad
    // use the foot point.
    PathPosition where = {position.position.x, position.position.y, position.plane, nullptr};
    if (position.plane != 0)
        return;
    uint32_t surface = MapGetSurfaceType(where);
    if (SurfaceTakesNoPrint(surface))
        return;
    const BumpSurface look = state.bump ? BumpSurfaceOf(surface) : BumpSurface{1, SurfaceRow(surface)};
    // Floor, not truncation, puts x = -10 in cell -1 rather than 0. The chunk is created before
    // the build, so it can stay empty if the print is then skipped.
    FootChunk* chunk = GetChunk(int32_t(std::floor(foot.x / CHUNK)), int32_t(std::floor(foot.y / CHUNK)));
    Vec3 n = {0, 0, -1};
    MapGetSurfaceNormal(where, 0, &n);
    // The facing laid onto the ground: n x (facing x n).
    Vec3 f = {facing.x, facing.y, 0};
    Vec3 across = {f.y * n.z - f.z * n.y, f.z * n.x - f.x * n.z, f.x * n.y - f.y * n.x};
    Vec3 along = {n.y * across.z - n.z * across.y, n.z * across.x - n.x * across.z, n.x * across.y - n.y * across.x};
    // On a slope the projected facing is shorter than 1, which would otherwise carry into the
    // direction given to the build.
    MathNormalize3(&along);
    // Both writers rely on this being the vertex count before the print: Append copies the indices
    // as they are, Overwrite subtracts it again.
    uint32_t base = chunk->vertexCount;
    FootprintBuild(foot, along, n, size, kind, look.row, base, GroundOfTerrain, nullptr, &state.scratch);
    const FootBuild& build = state.scratch;
    if (!build.vertices.Count())
        return;
    // A print too large for a chunk's ring (a size the server chose) is not laid.
    if (build.vertices.Count() >= FOOTPRINT_CHUNK_VERTICES) {
        LogMsg(2, "Footprint of size %g has too many pieces", double(size));
        return;
    }
    FootFrame frame = {n, {}, {}};
    MathScale3(&frame.side, build.side, look.factor);
    MathScale3(&frame.back, build.back, look.factor);
    bool empty = !chunk->queue.Count() && !chunk->vertexCount;
    chunk->zMin = empty ? foot.z - FOOTPRINT_HALF_LENGTH : std::min(chunk->zMin, foot.z - FOOTPRINT_HALF_LENGTH);
    chunk->zMax = empty ? foot.z + FOOTPRINT_HALF_LENGTH : std::max(chunk->zMax, foot.z + FOOTPRINT_HALF_LENGTH);
    // With prints of 4 vertices, the 128th fills the chunk to exactly 512 and the 129th is the
    // first to overwrite.
    if (chunk->vertexCount + build.vertices.Count() <= FOOTPRINT_CHUNK_VERTICES)
        Append(chunk, build, frame);
    else
        Overwrite(chunk, build, frame, base);
    float x0 = float(chunk->cx) * CHUNK, y0 = float(chunk->cy) * CHUNK;
    GrDynasetUnlockVertices(chunk->vertices, {x0, y0, chunk->zMin}, {x0 + CHUNK, y0 + CHUNK, chunk->zMax});
    GrDynasetSetIndices(chunk->vertices, chunk->indices.Count(), chunk->indices.Ptr());
    // Queued last, so Overwrite cannot drop the print it is writing.
    chunk->queue.Add({build.indices.Count(), build.vertices.Count()});
}

// Looks at the 3 by 3 cells around the camera's. Touching the chunks found keeps those being drawn
// away from the eviction end of the list.
void FootprintCollect(TArray<HGrModel>* models) {
    Vec3 camera = AvGetCameraPosition();
    int32_t cx = int32_t(std::floor(camera.x / CHUNK)), cy = int32_t(std::floor(camera.y / CHUNK));
    for (int32_t y = cy - 1; y <= cy + 1; ++y) {
        for (int32_t x = cx - 1; x <= cx + 1; ++x) {
            if (FootChunk* chunk = FindChunk(x, y)) {
                models->Add(chunk->model);
                Touch(chunk);
            }
        }
    }
}

void FootprintMarkVisit(const Vec2& point) {
    FootState& state = Feet();
    const MapRect& rect = state.rect;
    if (!(point.x >= rect.x0 && point.x < rect.x1 && point.y >= rect.y0 && point.y < rect.y1))
        return;
    float fx = (point.x - rect.x0) / FOOTPRINT_VISIT_CELL, fy = (point.y - rect.y0) / FOOTPRINT_VISIT_CELL;
    uint32_t cx = uint32_t(std::floor(fx)), cy = uint32_t(std::floor(fy));
    // The first mark in a cell stays; later visits to that cell change nothing.
    if (cx >= state.visitWidth || cy >= state.visitHeight || state.visits[cy * state.visitWidth + cx])
        return;
    // At 2200 on a map starting at 0, fx is 1.91: cell 1, and 0.91 * 63 floors to step 57.
    uint32_t sx = uint32_t(std::floor((fx - float(cx)) * VISIT_STEPS));
    uint32_t sy = uint32_t(std::floor((fy - float(cy)) * VISIT_STEPS));
    // A mark nearer than one cell size can only lie in this cell or its eight neighbours. The test
    // for 0 keeps the unsigned subtraction from wrapping at the first row and column.
    for (uint32_t row = cy ? cy - 1 : 0; row <= cy + 1 && row < state.visitHeight; ++row) {
        for (uint32_t column = cx ? cx - 1 : 0; column <= cx + 1 && column < state.visitWidth; ++column) {
            uint16_t cell = state.visits[row * state.visitWidth + column];
            if (!cell)
                continue;
            // Rebuilds the neighbour's mark from its stored steps, each about 18.3 units, so the
            // distance is measured to the rounded-down point and not the exact visit.
            float x = rect.x0 + float(column) * FOOTPRINT_VISIT_CELL + float(cell & 0x3F) / VISIT_STEPS * FOOTPRINT_VISIT_CELL;
            float y = rect.y0 + float(row) * FOOTPRINT_VISIT_CELL + float(cell >> 6 & 0x3F) / VISIT_STEPS * FOOTPRINT_VISIT_CELL;
            float dx = x - point.x, dy = y - point.y;
            // The cell stays unmarked for now; a later visit farther from the neighbouring marks
            // can still mark it.
            if (dx * dx + dy * dy < VISIT_NEAR_SQUARED)
                return;
        }
    }
    state.visits[cy * state.visitWidth + cx] = uint16_t(VISIT_MARKED | sy << 6 | sx);
}

void FootprintGetVisitGrid(uint32_t* width, uint32_t* height, const uint16_t** cells) {
    FootState& state = Feet();
    *width = state.visitWidth;
    *height = state.visitHeight;
    *cells = state.visits.Ptr();
}

HGrDynaset FootprintTestChunkVertices(int32_t cx, int32_t cy) {
    FootChunk* chunk = FindChunk(cx, cy);
    return chunk ? chunk->vertices : nullptr;
}

HGrMaterial FootprintTestMaterial() {
    return Feet().material;
}

// Fills the array with the vertex count of each queued print. When the chunk does not exist, both
// outputs are left untouched.
bool FootprintTestChunk(int32_t cx, int32_t cy, TArray<uint32_t>* footprintVertices, uint32_t* vertexCount) {
    FootChunk* chunk = FindChunk(cx, cy);
    if (!chunk)
        return false;
    footprintVertices->SetCount(0);
    for (const FootQueued& queued : chunk->queue)
        footprintVertices->Add(queued.vertices);
    *vertexCount = chunk->vertexCount;
    return true;
}
