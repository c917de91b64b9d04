// The camera step, the live range, the budgeted task runner and rendering of terrainupdate.h.
#include "engine/map/terrain/terrainupdate.h"

#include "base/rtl/assertion.h"
#include "engine/map/mapvis.h"
#include "engine/map/terrain/chunkdebug.h"
#include "engine/map/terrain/chunklod.h"
#include "engine/map/terrain/terraintasks.h"
#include "engine/map/terrain/terraintexlight.h"

#include <algorithm>
#include <cstring>

namespace {

// 32 tiles of 96 units make a chunk of 3072, so half a cell is 1536 units. A camera step longer
// than that counts as a jump.
const float TERRAIN_HALF_CELL = TERRAIN_CHUNK_DIST / 2;
const float JUMP_DISTANCE_SQ = TERRAIN_HALF_CELL * TERRAIN_HALF_CELL;
const uint32_t BUDGET_UNIT = 1000;
const uint32_t BUDGET_VALUES[MAP_TERRAIN_BUDGETS] = {3000, 5000, 5000000};
// CellOf limits its results to about two million either way and so cannot return this value; the
// first camera step therefore sees a change of cell.
const int32_t NO_CELL = int32_t(0x80000000u);
// The range never reaches past the 25 x 25 chunks that the visibility rows cover.
const uint32_t VIS_WINDOW_RADIUS = 12;
const uint32_t VIS_CHUNK_LEVEL = 4;

// Shared by all terrains, as is the LOD scale below.
uint32_t s_detailFactor = 1;
float s_lodScaleRecip = 1.0f;

// The four chunks nearest a camera in each quarter of a chunk (quarter px + 2 py).
const int32_t NEAR_OFFSETS[4][4][2] = {
    {{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
    {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
    {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
    {{1, 0}, {0, 1}, {1, 1}, {0, 0}},
};

// Floors a camera cell; positions far beyond any terrain stay far outside it instead of
// overflowing the conversion.
int32_t CellOf(float offset, float cell) {
    // The last test catches NaN, which is unequal to itself, and sends it to the low limit.
    // Flooring matters for small negative offsets: -1 unit is cell -1, where truncation would give
    // cell 0.
    const float limit = float(0x1FFFFF);
    const float c = offset / cell;
    return MathFloorToInt(c > limit ? limit : c < -limit || c != c ? -limit : c);
}

// Rectangles are {x0, y0, x1, y1} in chunks, with the far edges exclusive.
bool RectEmpty(const uint32_t rect[4]) {
    return rect[0] >= rect[2] || rect[1] >= rect[3];
}

bool AnyNearPending(const Terrain* terrain, int32_t hx, int32_t hy) {
    // Halving truncates towards zero, so half cell -1 would otherwise pass for chunk 0.
    if (hx < 0 || hy < 0)
        return false;
    // The low bit of a half cell tells the half, the rest the chunk. For hx 5 and hy 2 that is
    // chunk (2, 1), quarter 1, so chunks (2, 0), (3, 0), (3, 1) and (2, 1) are tested.
    for (const auto& offset : NEAR_OFFSETS[(hx & 1) + 2 * (hy & 1)]) {
        const int64_t x = hx / 2 + offset[0];
        const int64_t y = hy / 2 + offset[1];
        if (x < 0 || y < 0 || x >= terrain->chunkDims[0] || y >= terrain->chunkDims[1])
            continue;
        const TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, uint32_t(x), uint32_t(y));
        if (chunk && chunk->FlagTest(CHUNK_FLAG_HI_PENDING))
            return true;
    }
    return false;
}

void PushChunkTasks(Terrain* terrain, TerrainChunk* chunk, uint32_t key) {
    // Flags and queues go together: ReleaseChunk searches only those queues whose flag is set. The
    // decimate task belongs to no single chunk, so callers push one after their last chunk.
    chunk->flags |= CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED;
    TaskQueuesPush(&terrain->tasks, TASK_BUILD, key, chunk->x, chunk->y);
    TaskQueuesPush(&terrain->tasks, TASK_PREDECIMATE, key, chunk->x, chunk->y);
    TaskQueuesPush(&terrain->tasks, TASK_TEXTURE, key, chunk->x, chunk->y);
}

void PushTexture(Terrain* terrain, TerrainChunk* chunk, uint32_t key) {
    chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
    TaskQueuesPush(&terrain->tasks, TASK_TEXTURE, key, chunk->x, chunk->y);
}

bool InRect(const uint32_t rect[4], int64_t x, int64_t y) {
    // The comparison is in 64 bits, so the -1 that marks an empty cache lies in no rectangle.
    return x >= rect[0] && x < rect[2] && y >= rect[1] && y < rect[3];
}

void ForgetBlendCodes(TerrainTexContext* textures, const uint32_t rect[4]) {
    if (InRect(rect, textures->codeChunk[0], textures->codeChunk[1]))
        textures->codeChunk[0] = textures->codeChunk[1] = -1;
}

// Takes the chunk out of everything that refers to it, started tasks, queued tasks, the install
// list and its neighbours, and then gives it back to the store.
void ReleaseChunk(TerrainUpdateState* update, Terrain* terrain, TerrainChunk* chunk) {
    TerrainTaskQueues* tasks = &terrain->tasks;
    // A task already started is taken to be at the head of its queue, so the head is popped
    // without a search. For a texture the work in progress is abandoned first.
    if (chunk->FlagTest(CHUNK_FLAG_MODELING)) {
        TaskQueuesPopHead(tasks, TASK_BUILD);
        chunk->flags &= ~CHUNK_FLAG_MODELING;
    } else if (chunk->FlagTest(CHUNK_FLAG_TEXTURING)) {
        TerrainTexAbandon(&terrain->textures);
        TaskQueuesPopHead(tasks, TASK_TEXTURE);
        chunk->flags &= ~CHUNK_FLAG_TEXTURING;
    }
    const struct {
        uint32_t flag, type;
    } queued[] = {{CHUNK_FLAG_BUILD_QUEUED, TASK_BUILD},
                  {CHUNK_FLAG_PREDECIMATE_QUEUED, TASK_PREDECIMATE},
                  {CHUNK_FLAG_LIGHT_QUEUED, TASK_LIGHT},
                  {CHUNK_FLAG_TEXTURE_QUEUED, TASK_TEXTURE}};
    for (const auto& q : queued) {
        if (chunk->FlagTest(q.flag))
            TaskQueuesRemoveChunk(tasks, q.type, chunk->x, chunk->y);
        chunk->flags &= ~q.flag;
    }
    // The list holds coordinates. One left behind would lead InstallFinished to a chunk that is
    // gone and trip its assertion.
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)) {
        TArray<TerrainChunkCoord>& list = update->installList;
        uint32_t i = 0;
        while (i < list.Count() && (list[i].x != chunk->x || list[i].y != chunk->y))
            ++i;
        ASSERT_MSG(i < list.Count(), "ptr != term");
        list.DeleteUnordered(i);
    }
    // The release comes last, since unlinking and the arguments of the release itself still read
    // the chunk.
    ChunkUnlinkNeighbours(chunk);
    ChunkStoreRelease(&terrain->chunkStore, chunk->x, chunk->y);
}

// The parts of `from` outside `other`: its columns left and right of the overlap, then its rows
// above and below it.
template <typename Visit>
void ForEachDifference(const uint32_t from[4], const uint32_t other[4], Visit visit) {
    const uint32_t overlap[4] = {std::max(from[0], other[0]), std::max(from[1], other[1]),
                                 std::min(from[2], other[2]), std::min(from[3], other[3])};
    // Without an overlap the whole of `from` is the difference, as after a long jump or on the
    // first range.
    if (RectEmpty(overlap)) {
        if (!RectEmpty(from))
            visit(from);
        return;
    }
    // The columns take the full height, so the rows are kept to the overlap's width and no chunk
    // is visited twice. From {0,0,5,5} against {1,0,6,5} only the column {0,0,1,5} remains; the
    // other three parts are empty.
    const uint32_t parts[4][4] = {{from[0], from[1], overlap[0], from[3]},
                                  {overlap[2], from[1], from[2], from[3]},
                                  {overlap[0], from[1], overlap[2], overlap[1]},
                                  {overlap[0], overlap[3], overlap[2], from[3]}};
    for (const auto& part : parts)
        if (!RectEmpty(part))
            visit(part);
}

// Moves the live range to the camera's chunk: chunks that drop out are released, new ones are
// created and queued, and those in both ranges are left alone.
void UpdateRange(TerrainUpdateState* update, Terrain* terrain, int32_t cx, int32_t cy) {
    // A radius of 8 at detail 1 gives 17 chunks a side; detail 2 would give 16 and is held to 12,
    // that is 25 a side.
    const int64_t a = std::min<int64_t>(int64_t(update->rangeRadius) * s_detailFactor, VIS_WINDOW_RADIUS);
    auto clamp = [](int64_t v, uint32_t limit) { return uint32_t(std::min<int64_t>(std::max<int64_t>(v, 0), limit)); };
    // The 1 makes the far edge exclusive. With the camera in column 3, radius 8 and 20 columns,
    // the range is 0 to 12.
    uint32_t range[4] = {clamp(cx - a, terrain->chunkDims[0]), clamp(cy - a, terrain->chunkDims[1]),
                         clamp(cx + a + 1, terrain->chunkDims[0]), clamp(cy + a + 1, terrain->chunkDims[1])};
    // A camera far outside clamps both edges to the same value. All empty ranges are stored as
    // zeros, so moving about out there compares equal and changes nothing.
    if (RectEmpty(range))
        std::memset(range, 0, sizeof(range));
    if (!std::memcmp(range, update->range, sizeof(range)))
        return;
    ForEachDifference(update->range, range,
                      [&](const uint32_t* part) { TerrainReleaseRect(update, terrain, part); });
    ForEachDifference(range, update->range,
                      [&](const uint32_t* part) { TerrainQueueRect(update, terrain, part, 0); });
    // Stored last, because both differences above need the old range.
    std::memcpy(update->range, range, sizeof(range));
}

void UpdateCamera(TerrainUpdateState* update, Terrain* terrain, const Vec3& eye, bool runTasks) {
    const MapRect& rect = terrain->worldRect;
    const int32_t hx = CellOf(eye.x - rect.x0, TERRAIN_HALF_CELL);
    // Rows count down from the top edge y1, against the world's y axis. A camera 4000 units below
    // that edge is in half cell 2 and chunk 1.
    const int32_t hy = CellOf(rect.y1 - eye.y, TERRAIN_HALF_CELL);
    if (AnyNearPending(terrain, hx, hy))
        update->flags |= TERRAIN_UPDATE_NEAR_PENDING;
    else
        update->flags &= ~TERRAIN_UPDATE_NEAR_PENDING;

    const float dx = eye.x - update->cameraPosition.x;
    const float dy = eye.y - update->cameraPosition.y;
    uint32_t boost = dx * dx + dy * dy > JUMP_DISTANCE_SQ ? TERRAIN_BOOST_JUMP
                     : (update->flags & TERRAIN_UPDATE_NEAR_PENDING) ? TERRAIN_BOOST_NEAR
                                                                      : TERRAIN_BOOST_IDLE;
    // The last step ran no tasks, so its boost was never spent; the larger of the two is kept.
    if (update->flags & TERRAIN_UPDATE_SKIPPED) {
        boost = std::max(boost, update->boost);
        update->flags &= ~TERRAIN_UPDATE_SKIPPED;
    }
    update->boost = boost;
    if (!runTasks)
        update->flags |= TERRAIN_UPDATE_SKIPPED;

    // Each chunk border is also a half-cell border, so a change of chunk needs testing only in
    // here.
    if (hx != update->cameraHalfCell[0] || hy != update->cameraHalfCell[1]) {
        // Raised before UpdateRange, so that the chunks it queues carry the new generation as
        // their key.
        ++update->generation;
        update->cameraHalfCell[0] = hx;
        update->cameraHalfCell[1] = hy;
        const int32_t cx = CellOf(eye.x - rect.x0, TERRAIN_CHUNK_DIST);
        const int32_t cy = CellOf(rect.y1 - eye.y, TERRAIN_CHUNK_DIST);
        if (cx != update->cameraChunk[0] || cy != update->cameraChunk[1]) {
            update->cameraChunk[0] = cx;
            update->cameraChunk[1] = cy;
            UpdateRange(update, terrain, cx, cy);
        }
        update->flags |= TERRAIN_UPDATE_LOD_DIRTY;
    }
    update->cameraPosition = eye;
}

// Asks each built chunk in range for its detail at the current camera position and queues what
// follows from the answer: a rebuild with all its tasks, a new texture, or nothing of the two.
void UpdateLod(TerrainUpdateState* update, Terrain* terrain) {
    update->flags &= ~TERRAIN_UPDATE_LOD_DIRTY;
    const uint32_t key = update->generation;
    bool anyBuilt = false;
    ChunkStoreIter it;
    for (bool more = ChunkStoreIterRect(&terrain->chunkStore, update->range, &it); more;
         more = ChunkStoreIterNext(&it)) {
        TerrainChunk* chunk = ChunkStoreIterChunk(&it);
        if (!chunk || !ChunkIsBuilt(chunk))
            continue;
        anyBuilt = true;
        const uint32_t result = ChunkUpdateLod(chunk, terrain, update->cameraPosition);
        if (result == CHUNK_LOD_REBUILD && !chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED))
            PushChunkTasks(terrain, chunk, key);
        else if (result == CHUNK_LOD_CHANGED && !chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED))
            PushTexture(terrain, chunk, key);
        // A chunk just pushed for a rebuild already has this flag and is not queued a second time.
        if (!chunk->FlagTest(CHUNK_FLAG_PREDECIMATE_QUEUED)) {
            chunk->flags |= CHUNK_FLAG_PREDECIMATE_QUEUED;
            TaskQueuesPush(&terrain->tasks, TASK_PREDECIMATE, key, chunk->x, chunk->y);
        }
    }
    // One decimate task serves the whole pass.
    if (anyBuilt)
        TaskQueuesPushDecimate(&terrain->tasks, TASK_DECIMATE, key);
}

// Installs all finished chunks in one go. The list is looked up by coordinates, which works
// because ReleaseChunk removes its chunk from the list.
void InstallFinished(TerrainUpdateState* update, Terrain* terrain) {
    for (uint32_t i = 0; i < update->installList.Count(); ++i) {
        TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, update->installList[i].x, update->installList[i].y);
        ASSERT_MSG(chunk && ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL),
                   "ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)");
        ChunkInstall(chunk, terrain);
    }
    update->installList.Clear();
}

bool RunStep(TerrainUpdateState* update, Terrain* terrain, uint32_t type, int32_t* budget) {
    switch (type) {
        case TASK_BUILD:
            // Both stages of a build use one queue; the phase of the task at its head tells which
            // is due.
            return TaskQueuesHead(&terrain->tasks, TASK_BUILD)->phase == 0 ? TerrainTaskBuild(update, terrain, budget)
                                                                            : TerrainTaskModel(update, terrain, budget);
        case TASK_PREDECIMATE:
            return TerrainTaskPredecimate(update, terrain, budget);
        case TASK_DECIMATE:
            return TerrainTaskDecimate(update, terrain, budget);
        case TASK_LIGHT:
            return TerrainTaskLight(update, terrain, budget);
        case TASK_TEXTURE:
            return TerrainTaskTexture(update, terrain, budget);
        case TASK_NONE:
            return false;
    }
    ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'taskType'");
    return false;
}

}  // namespace

void TerrainUpdateInit(TerrainUpdateState* update) {
    update->lastKey = 0;
    std::memset(update->range, 0, sizeof(update->range));
    update->generation = 0;
    update->boost = TERRAIN_BOOST_IDLE;
    update->budgetValue = TERRAIN_BOOST_IDLE;
    update->cachedVertexChunk[0] = update->cachedVertexChunk[1] = -1;
    // Far from where a camera is likely to start, so the first step normally counts as a jump and
    // gets that boost.
    update->cameraPosition = {-50000.0f, 50000.0f, 0};
    update->cameraChunk[0] = update->cameraChunk[1] = NO_CELL;
    update->cameraHalfCell[0] = update->cameraHalfCell[1] = NO_CELL;
    update->flags = 0;
    update->modelingCursor = update->splitCursor = update->triangulationCursor = 0;
    update->installList.SetChunk(32);
    update->modelingList.SetChunk(32);
    update->splitList.SetChunk(21);
    update->triangulationList.SetChunk(32);
    update->hiVertices = nullptr;
    update->rangeRadius = 8;
}

// Clears only this state's own lists; chunks and task queues are held by the terrain.
void TerrainUpdateFree(TerrainUpdateState* update) {
    update->installList.Clear();
    update->modelingList.Clear();
    update->splitList.Clear();
    update->triangulationList.Clear();
}

// With `runTasks` false the camera, range and queues are still brought up to date; the work waits
// and the boost is carried over to the next step.
void TerrainUpdate(Terrain* terrain, const Vec3& eye, const Vec3& target, bool runTasks) {
    ASSERT_CLIENT_TERRAIN(terrain);
    (void)target;
    UpdateCamera(&terrain->update, terrain, eye, runTasks);
    if (runTasks)
        TerrainRunTasks(&terrain->update, terrain, 0);
}

void TerrainRender(Terrain* terrain, uint32_t view, TArray<HGrModel>* models) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(models, "models");
    const TerrainUpdateState& update = terrain->update;
    const uint32_t* range = update.range;
    ASSERT_MSG(range[2] >= range[0] && range[3] >= range[1], "MathRectIsValid(rect)");
    const uint32_t count = models->Count();
    // Each chunk can add two models, its own and the debug one. The models already in the array
    // are kept, since this function appends.
    const uint32_t room = count + 2 * (range[2] - range[0]) * (range[3] - range[1]);
    if (room > models->Alloc())
        models->SetAlloc(room, count);
    const uint32_t* rows = MapGetVisLevel(view, VIS_CHUNK_LEVEL, nullptr);
    ChunkStoreIter it;
    for (bool more = ChunkStoreIterRect(&terrain->chunkStore, range, &it); more; more = ChunkStoreIterNext(&it)) {
        // The visibility rows are centred on the camera's chunk, at row 12, bit 12. With the
        // camera in chunk (10, 4), chunk (13, 2) is row 10, bit 15. The sums are in 64 bits
        // because the camera chunk may still be NO_CELL.
        const int64_t row = int64_t(it.y) - update.cameraChunk[1] + VIS_WINDOW_RADIUS;
        const int64_t bit = int64_t(it.x) - update.cameraChunk[0] + VIS_WINDOW_RADIUS;
        // Has to come before the lookup: it keeps the row inside the 25 rows and the shift below
        // 32.
        if (row < 0 || row > 2 * VIS_WINDOW_RADIUS || bit < 0 || bit > 2 * VIS_WINDOW_RADIUS)
            continue;
        if (!(rows[row] & (1u << bit)))
            continue;
        TerrainChunk* chunk = ChunkStoreIterChunk(&it);
        if (!chunk || !ChunkIsBuilt(chunk))
            continue;
        ChunkUpdateDebugModel(chunk, terrain);
        if (chunk->model)
            models->Add(chunk->model);
        if (chunk->debugModel)
            models->Add(chunk->debugModel);
    }
}

// Suspending stops only the running of tasks. Camera steps go on moving the range and filling the
// queues.
void TerrainEnableUpdates(Terrain* terrain, uint32_t enable) {
    ASSERT_CLIENT_TERRAIN(terrain);
    if (enable)
        terrain->update.flags &= ~TERRAIN_UPDATE_SUSPENDED;
    else
        terrain->update.flags |= TERRAIN_UPDATE_SUSPENDED;
}

void TerrainSetBudget(Terrain* terrain, uint32_t budget) {
    ASSERT_CLIENT_TERRAIN(terrain);
    ASSERT_MSG(budget < MAP_TERRAIN_BUDGETS, "budget < MAP_TERRAIN_BUDGETS");
    // Works as a lower limit: TerrainRunTasks takes the boost instead when that is larger.
    terrain->update.budgetValue = BUDGET_VALUES[budget];
}

// Zero counts as 1. The new factor shows only when the camera next enters another chunk, as that
// is when the range is computed.
void TerrainSetDetail(uint32_t factor) {
    s_detailFactor = factor ? factor : 1;
}

void TerrainSetLodScale(Terrain* terrain, float scale) {
    // The limit of 0.1 keeps the reciprocal at about 10 or below, also for a scale of zero or
    // less.
    s_lodScaleRecip = MathRecipFast(scale > 0.1f ? scale : 0.1f);
    // Without a terrain the scale is only stored, and no LOD pass is requested.
    if (terrain) {
        ASSERT_CLIENT_TERRAIN(terrain);
        terrain->update.flags |= TERRAIN_UPDATE_LOD_DIRTY;
    }
}

float TerrainLodScaleRecip() {
    return s_lodScaleRecip;
}

// Runs queued tasks step by step until the budget is used up or no task can run. Each step lowers
// the budget through the pointer, and it is tested only between steps, so the last one may
// overshoot.
void TerrainRunTasks(TerrainUpdateState* update, Terrain* terrain, uint32_t budgetValue) {
    if (update->flags & TERRAIN_UPDATE_SUSPENDED)
        return;
    TerrainTaskQueues* tasks = &terrain->tasks;
    // With empty queues an outstanding LOD pass is the one source of new work. If it finds none,
    // the boost is left unspent.
    if (!tasks->total && (update->flags & TERRAIN_UPDATE_LOD_DIRTY)) {
        UpdateLod(update, terrain);
        if (!tasks->total)
            return;
    }
    // A value given by the caller replaces both the set budget and the boost.
    const uint32_t value = budgetValue ? budgetValue : std::max(update->budgetValue, update->boost);
    int32_t budget = int32_t(BUDGET_UNIT * value);
    // The value for this run is already taken, so this affects later runs: a jump boost lasts for
    // one run, any other falls by one a run towards idle.
    if (update->boost == TERRAIN_BOOST_JUMP || update->boost - 1 <= TERRAIN_BOOST_IDLE)
        update->boost = TERRAIN_BOOST_IDLE;
    else
        --update->boost;
    if (budget <= 0)
        return;
    for (bool ran = true; ran && budget > 0;) {
        const uint32_t key = TaskQueuesCurrentKey(tasks);
        // A new key means the tasks of the previous generation are done. Their chunks are
        // installed together here, and a waiting LOD pass runs before the next generation starts.
        if (key != update->lastKey) {
            InstallFinished(update, terrain);
            update->lastKey = key;
            if (update->flags & TERRAIN_UPDATE_LOD_DIRTY)
                UpdateLod(update, terrain);
        }
        // UpdateLod may have pushed tasks that come first, so the active task is determined anew
        // before it is run.
        TaskQueuesCurrentKey(tasks);
        ran = RunStep(update, terrain, tasks->m_activeTask, &budget);
        // Keys can start over once nothing is queued. The last key becomes ~0 so that the next
        // task, even with key 0, counts as a new generation and triggers the install.
        if (!tasks->total) {
            update->generation = 0;
            update->lastKey = ~0u;
        }
    }
}

void TerrainFlushTasks(TerrainUpdateState* update, Terrain* terrain) {
    // A single run with the flush budget. On a suspended terrain it does nothing, and the tasks
    // stay queued.
    if (terrain->tasks.total)
        TerrainRunTasks(update, terrain, TERRAIN_FLUSH_BUDGET);
}

void TerrainCompleteChunk(TerrainUpdateState* update, Terrain* terrain, const TerrainChunk* chunk,
                          uint32_t budgetValue) {
    const uint32_t flags = update->flags;
    // TerrainRunTasks returns at once while suspended, and the loop below would then never end.
    // The caller's flags are put back afterwards.
    update->flags &= ~TERRAIN_UPDATE_SUSPENDED;
    if (update->boost == TERRAIN_BOOST_JUMP) {
        TerrainRunTasks(update, terrain, TERRAIN_FLUSH_BUDGET);
    } else {
        // Each run makes progress while tasks are pending; a chunk no task will triangulate ends the loop.
        while (chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED) && terrain->tasks.total)
            TerrainRunTasks(update, terrain, budgetValue);
    }
    update->flags = flags;
}

void TerrainQueueRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags) {
    const uint32_t key = update->generation;
    bool queued = false;
    for (uint32_t y = rect[1]; y < rect[3]; ++y) {
        for (uint32_t x = rect[0]; x < rect[2]; ++x) {
            TerrainChunk* chunk = ChunkStoreGetOrCreate(&terrain->chunkStore, x, y, terrain->worldRect);
            // Its tasks are still waiting, and pushing them again would queue the chunk twice.
            if (chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED))
                continue;
            chunk->flags |= CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED;
            if (flags & TERRAIN_QUEUE_LIGHT)
                chunk->flags |= CHUNK_FLAG_LIGHT_QUEUED;
            if (flags & TERRAIN_QUEUE_FIELDS)
                chunk->flags |= CHUNK_FLAG_NEEDS_FIELDS;
            TaskQueuesPush(&terrain->tasks, TASK_BUILD, key, x, y);
            TaskQueuesPush(&terrain->tasks, TASK_PREDECIMATE, key, x, y);
            TaskQueuesPush(&terrain->tasks, TASK_TEXTURE, key, x, y);
            if (flags & TERRAIN_QUEUE_LIGHT)
                TaskQueuesPush(&terrain->tasks, TASK_LIGHT, key, x, y);
            queued = true;
        }
    }
    // Decimation is not tied to a chunk, so one task follows the whole rectangle, and none if
    // every chunk was skipped.
    if (queued)
        TaskQueuesPushDecimate(&terrain->tasks, TASK_DECIMATE, key);
}

// Unlike TerrainQueueRect it creates no chunks and passes over those not built yet.
void TerrainRequeueRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags) {
    const uint32_t key = update->generation;
    bool rebuilt = false;
    ChunkStoreIter it;
    for (bool more = ChunkStoreIterRect(&terrain->chunkStore, rect, &it); more; more = ChunkStoreIterNext(&it)) {
        TerrainChunk* chunk = ChunkStoreIterChunk(&it);
        if (!chunk || !ChunkIsBuilt(chunk))
            continue;
        if (flags & TERRAIN_QUEUE_LIGHT)
            TaskQueuesPush(&terrain->tasks, TASK_LIGHT, key, chunk->x, chunk->y);
        // Only high-detail chunks are rebuilt for changed fields. The others, and those whose
        // build is already waiting, get at most a new texture.
        if ((flags & TERRAIN_QUEUE_FIELDS) && chunk->FlagTest(CHUNK_FLAG_HI_DETAIL) &&
            !chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED)) {
            PushChunkTasks(terrain, chunk, key);
            rebuilt = true;
        } else if (!chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED)) {
            PushTexture(terrain, chunk, key);
        }
    }
    if (rebuilt)
        TaskQueuesPushDecimate(&terrain->tasks, TASK_DECIMATE, key);
}

void TerrainReleaseRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4]) {
    // Called for its side effect: it brings m_activeTask up to date for the test below.
    TaskQueuesCurrentKey(&terrain->tasks);
    // Decimate tasks carry no chunk coordinates, so ReleaseChunk cannot take them out of the
    // queue. One under way is finished while all its chunks still exist.
    if (terrain->tasks.m_activeTask == TASK_DECIMATE)
        TerrainFinishDecimate(update, terrain);
    // The cached vertices and blend codes are known by chunk coordinates; a chunk created later at
    // the same place must not find the old ones.
    if (InRect(rect, update->cachedVertexChunk[0], update->cachedVertexChunk[1]))
        update->cachedVertexChunk[0] = update->cachedVertexChunk[1] = -1;
    ForgetBlendCodes(&terrain->textures, rect);
    ChunkStoreIter it;
    for (bool more = ChunkStoreIterRect(&terrain->chunkStore, rect, &it); more; more = ChunkStoreIterNext(&it))
        if (TerrainChunk* chunk = ChunkStoreIterChunk(&it))
            ReleaseChunk(update, terrain, chunk);
}

void TerrainRebuildRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags) {
    ForgetBlendCodes(&terrain->textures, rect);
    // The new generation gives this rebuild a key of its own, so its chunks are installed as one
    // group.
    ++update->generation;
    TerrainQueueRect(update, terrain, rect, flags);
    if (rect[2] < update->range[2]) {
        // Also refreshes the two columns right of the rectangle, as far as they are in range. For
        // {4,3,6,5} in a range of 20 x 20 that is {6,3,8,5}.
        const uint32_t right[4] = {std::max(update->range[0], rect[2]), std::max(update->range[1], rect[1]),
                                   std::min(update->range[2], rect[2] + 2), std::min(update->range[3], rect[3])};
        if (!RectEmpty(right))
            TerrainRequeueRect(update, terrain, right, TERRAIN_QUEUE_FIELDS);
    }
}

void TerrainRelightRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t flags) {
    ++update->generation;
    TerrainRequeueRect(update, terrain, rect, flags);
}

void TerrainRequestInstall(TerrainUpdateState* update, TerrainChunk* chunk) {
    // The flag keeps a chunk from being listed twice; ReleaseChunk relies on this, as it deletes a
    // single entry.
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
    update->installList.Add({chunk->x, chunk->y});
}
