// The task steps of terraintasks.h.
#include "engine/map/terrain/terraintasks.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "engine/gr/grfvf.h"
#include "engine/map/terrain/chunkgeom.h"
#include "engine/map/terrain/chunklod.h"
#include "engine/map/terrain/terrainblend.h"
#include "engine/map/terrain/terraingrid.h"
#include "engine/map/terrain/terraintexfinish.h"
#include "engine/map/terrain/terraintexlight.h"
#include "engine/map/terrain/terrainupdate.h"

#include <algorithm>

namespace {

// Runs the terrain's queued work one step at a time. A step looks up the head task of its queue,
// pays from the budget, does its work, and then either moves the task to its next phase or pops
// it. A false return for a short budget leaves the task at the head, so a later call takes up the
// same work. Predecimate steps fill a triangulation list in the update state. The decimate phases
// work through it and through the split and modeling lists they fill on the way, and cursors
// beside the lists keep the position between calls.
const int32_t FINISH_ALLOWANCE = 5000000;
const uint32_t DECIMATE_TRIANGULATE = 0;
const uint32_t DECIMATE_SPLITS = 1;
const uint32_t DECIMATE_MODEL = 2;

TerrainTask* Head(Terrain* terrain, uint32_t type) {
    TerrainTask* task = TaskQueuesHead(&terrain->tasks, type);
    ASSERT_MSG(task, "task");
    return task;
}

// Gives null both for a coordinate without a chunk and for a chunk not yet built, so callers can
// drop stale list entries and tasks with one test.
TerrainChunk* BuiltChunk(Terrain* terrain, uint32_t x, uint32_t y) {
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, x, y);
    return chunk && ChunkIsBuilt(chunk) ? chunk : nullptr;
}

// The flag and the list entry go together: a chunk that is triangulated and then also changed by
// several splits still gets one place in the modeling list.
void RequestModeling(TerrainUpdateState* update, TerrainChunk* chunk) {
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
    update->modelingList.Add({chunk->x, chunk->y});
}

// In 1024ths this is 200 units plus about 1.4 per leaf, rounded down. 100 leaves give (143300 +
// 204800) >> 10 = 339, and the cap of 1000 is reached at 572 leaves.
int32_t TriangulationCost(const TerrainChunk* chunk) {
    return int32_t(std::min<uint32_t>(1000, (chunk->current.leafCount * 1433 + 204800) >> 10));
}

// A base of 100 plus one unit per leaf: 250 leaves cost 350, and from 900 leaves on the cost stays
// at 1000.
int32_t IndexCost(const TerrainChunk* chunk) {
    return int32_t(std::min<uint32_t>(1000, chunk->current.leafCount + 100));
}

// When the budget runs short, the cursor stays on the unpaid entry, so the next call resumes there
// and repeats no finished chunk. The count is read again on every pass because ChunkTriangulate is
// handed the list being walked. Entries without a built chunk are passed over at no cost.
bool DecimateTriangulate(TerrainUpdateState* update, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    TArray<TerrainChunkCoord>& list = update->triangulationList;
    for (; update->triangulationCursor < list.Count(); ++update->triangulationCursor) {
        const TerrainChunkCoord at = list[update->triangulationCursor];
        TerrainChunk* chunk = BuiltChunk(terrain, at.x, at.y);
        if (!chunk)
            continue;
        if (!TerrainBudgetPay(budget, TriangulationCost(chunk)))
            return false;
        ChunkTriangulate(chunk, terrain->chunkDims, &list, &update->splitList);
        ChunkSendSplits(chunk, &update->splitList);
        RequestModeling(update, chunk);
        TerrainRequestInstall(update, chunk);
    }
    // Without split requests the split phase would have nothing to walk, so the task goes straight
    // to modeling and saves a step.
    task->phase = update->splitList.Count() ? DECIMATE_SPLITS : DECIMATE_MODEL;
    return true;
}

// A request names the sending chunk and a direction, but the chunk that changes is the neighbour
// on that side, so modeling and install are requested for the neighbour. ChunkApplySplits receives
// the same list, hence the count is reread here too and the phase ends only when the cursor has
// caught up with it.
bool DecimateApplySplits(TerrainUpdateState* update, Terrain* terrain, TerrainTask* task, int32_t* budget) {
    TArray<TerrainSplitRequest>& list = update->splitList;
    for (; update->splitCursor < list.Count(); ++update->splitCursor) {
        const TerrainSplitRequest request = list[update->splitCursor];
        TerrainChunk* chunk = BuiltChunk(terrain, request.x, request.y);
        // The direction is checked before it indexes the neighbour array. A bad direction, an
        // unbuilt sender and an absent neighbour all come out as null, and the request is then
        // skipped without payment.
        TerrainChunk* neighbour = chunk && request.direction < DIRECTIONS ? chunk->neighbours[request.direction] : nullptr;
        if (!neighbour || !ChunkIsBuilt(neighbour))
            continue;
        if (!TerrainBudgetPay(budget, TASK_COST_SPLIT))
            return false;
        ChunkApplySplits(chunk, terrain->chunkDims, neighbour, request.direction, &list);
        RequestModeling(update, neighbour);
        TerrainRequestInstall(update, neighbour);
    }
    task->phase = DECIMATE_MODEL;
    return true;
}

// Index lists are built last, after triangulation and splits have settled, so a chunk changed by
// both is indexed once from its final shape.
bool DecimateModel(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TArray<TerrainChunkCoord>& list = update->modelingList;
    for (; update->modelingCursor < list.Count(); ++update->modelingCursor) {
        TerrainChunk* chunk = BuiltChunk(terrain, list[update->modelingCursor].x, list[update->modelingCursor].y);
        if (!chunk)
            continue;
        if (!TerrainBudgetPay(budget, IndexCost(chunk)))
            return false;
        ChunkBuildIndices(chunk);
    }
    TaskQueuesPopHead(&terrain->tasks, TASK_DECIMATE);
    // Lists and cursors are reset together and only at the end of the task. A cursor left at 12
    // would make the next decimate task skip its first 12 entries.
    update->splitList.SetCount(0);
    update->triangulationList.SetCount(0);
    update->modelingList.SetCount(0);
    update->splitCursor = update->triangulationCursor = update->modelingCursor = 0;
    return true;
}

// The two kinds of chunk differ in ownership. A high-detail geoset takes over both its vertex and
// its index memory, while a base geoset is made from the update state's shared staging vertices,
// with no take flags and with no indices yet.
HGrGeoset CreateGeoset(TerrainUpdateState* update, TerrainChunk* chunk) {
    const uint32_t format = GR_FVF_POSITION | GR_FVF_NORMAL;
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)) {
        ASSERT_MSG(update->hiVertices, "vertex");
        uint16_t* indices =
            static_cast<uint16_t*>(MemAlloc(CHUNK_HI_INDICES * sizeof(uint16_t), 0, __FILE__, __LINE__));
        HiDetailIndicesFill(indices);
        void* vertices = update->hiVertices;
        // The geoset takes over this memory, so the update state must give up its pointer before
        // anything can fill or free it again. The next high-detail chunk needs new vertices from
        // its own build phase.
        update->hiVertices = nullptr;
        return GrGeosetCreate(CHUNK_HI_VERTICES, format | GR_FVF_TEXCOORDS(4), vertices, CHUNK_HI_INDICES, indices,
                              GR_GEOSET_TAKE_INDICES | GR_GEOSET_TAKE_VERTICES);
    }
    return GrGeosetCreate(TERRAIN_BASE_VERTICES, format | GR_FVF_TEXCOORDS(1), update->baseVertices, 0, nullptr, 0);
}

}  // namespace

// The chunk must already be in the store. A first build places the chunk, links it and picks its
// detail level; a repeated build skips that and only refills the vertices. The payment comes
// before any change, so a short budget leaves the chunk as it was.
bool TerrainTaskBuild(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TerrainTask* task = Head(terrain, TASK_BUILD);
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, task->x, task->y);
    ASSERT_MSG(chunk, "chunk");
    if (!TerrainBudgetPay(budget, chunk->FlagTest(CHUNK_FLAG_HI_DETAIL) ? TASK_COST_BUILD_HI : TASK_COST_BUILD))
        return false;
    if (!ChunkIsBuilt(chunk)) {
        ChunkSetCoord(chunk, task->x, task->y, terrain->worldRect);
        ChunkLinkNeighbours(&terrain->chunkStore, task->x, task->y);
        // Vertex coordinates of the chunk's first corner. The far corners lie CHUNK_SIZE further
        // on, which is the first vertex of the next chunk, so neighbours read the same height
        // along a common edge.
        const uint32_t x0 = CHUNK_SIZE * task->x, y0 = CHUNK_SIZE * task->y;
        const float corners[4] = {TerrainMapHeight(&terrain->mapMgr, x0, y0),
                                  TerrainMapHeight(&terrain->mapMgr, x0 + CHUNK_SIZE, y0),
                                  TerrainMapHeight(&terrain->mapMgr, x0, y0 + CHUNK_SIZE),
                                  TerrainMapHeight(&terrain->mapMgr, x0 + CHUNK_SIZE, y0 + CHUNK_SIZE)};
        ChunkSetCorners(chunk, corners);
        ChunkUpdateLod(chunk, terrain, update->cameraPosition);
        // Set only when position, neighbours, corners and detail level are in place, because other
        // steps work on any chunk that counts as built.
        chunk->flags |= CHUNK_FLAG_BUILT;
    }
    if (chunk->FlagTest(CHUNK_FLAG_HI_DETAIL))
        ChunkBuildHiVertices(update, terrain, chunk);
    else
        ChunkBuildBaseVertices(update, terrain, task->x, task->y);
    // The chunk goes from queued to modeling while the task stays at the head of the build queue.
    // Phase 1 marks it for TerrainTaskModel, which pops it.
    chunk->flags &= ~CHUNK_FLAG_BUILD_QUEUED;
    chunk->flags |= CHUNK_FLAG_MODELING;
    task->phase = 1;
    return true;
}

// Needs the chunk as TerrainTaskBuild left it. The cost depends on two flags: a base chunk costs
// 100, or 970 when its fields are due, and a high-detail one 130 or 1000.
bool TerrainTaskModel(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TerrainTask* task = Head(terrain, TASK_BUILD);
    TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, task->x, task->y);
    ASSERT_MSG(chunk && ChunkIsBuilt(chunk), "ChunkIsBuilt(chunk)");
    const bool hi = chunk->FlagTest(CHUNK_FLAG_HI_DETAIL);
    const bool fields = chunk->FlagTest(CHUNK_FLAG_NEEDS_FIELDS);
    const int32_t cost = fields ? (hi ? TASK_COST_MODEL_FIELDS_HI : TASK_COST_MODEL_FIELDS)
                                : (hi ? TASK_COST_MODEL_HI : TASK_COST_MODEL);
    if (!TerrainBudgetPay(budget, cost))
        return false;
    // Clearing the flag lets later rebuilds pay the small cost until something asks for the fields
    // again.
    if (fields) {
        ChunkErrorField(terrain, task->x, task->y, chunk->m_errorField);
        ChunkPeakField(terrain, task->x, task->y, chunk->m_peakField, &chunk->greatestHeight);
        chunk->flags &= ~CHUNK_FLAG_NEEDS_FIELDS;
    }
    // The base staging may hold a neighbour's vertices by now: a build's two phases can be a frame apart.
    if (!hi)
        ChunkBuildBaseVertices(update, terrain, task->x, task->y);
    HGrGeoset geoset = CreateGeoset(update, chunk);
    ChunkSetGeoset(chunk, geoset);
    // The local handle is given up only after the chunk has received the geoset.
    HandleCloseSafe(geoset);
    chunk->flags &= ~CHUNK_FLAG_MODELING;
    chunk->flags |= CHUNK_FLAG_NEW_GEOMETRY;
    TerrainRequestInstall(update, chunk);
    TaskQueuesPopHead(&terrain->tasks, TASK_BUILD);
    return true;
}

// Adds to the triangulation list that the decimate task later walks. A task whose chunk is gone
// still pays its 45 units and is popped, so it cannot block the queue.
bool TerrainTaskPredecimate(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TerrainTask* task = Head(terrain, TASK_PREDECIMATE);
    if (!TerrainBudgetPay(budget, TASK_COST_PREDECIMATE))
        return false;
    if (TerrainChunk* chunk = BuiltChunk(terrain, task->x, task->y)) {
        chunk->flags &= ~CHUNK_FLAG_PREDECIMATE_QUEUED;
        ChunkPredecimate(chunk, update->cameraPosition, &update->triangulationList);
    }
    TaskQueuesPopHead(&terrain->tasks, TASK_PREDECIMATE);
    return true;
}

// Each call runs at most one phase. A task without splits therefore needs two successful calls and
// one with splits three, and a phase cut short by the budget needs more.
bool TerrainTaskDecimate(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TerrainTask* task = Head(terrain, TASK_DECIMATE);
    switch (task->phase) {
        case DECIMATE_TRIANGULATE:
            return DecimateTriangulate(update, terrain, task, budget);
        case DECIMATE_SPLITS:
            return DecimateApplySplits(update, terrain, task, budget);
        case DECIMATE_MODEL:
            return DecimateModel(update, terrain, budget);
    }
    ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'phase'");
    return false;
}

// A chunk or split costs at most 1000 units, so the allowance pays for at least 5000 of them. The
// current key is taken anew after each step because the last phase pops the task and the loop
// tests m_activeTask.
void TerrainFinishDecimate(TerrainUpdateState* update, Terrain* terrain) {
    // One allowance covers the largest range; should it ever run out, the task waits for the runner.
    int32_t budget = FINISH_ALLOWANCE;
    while (terrain->tasks.m_activeTask == TASK_DECIMATE && TerrainTaskDecimate(update, terrain, &budget))
        TaskQueuesCurrentKey(&terrain->tasks);
}

// CHUNK_FLAG_LIGHTING is up only while the vertices are relit. As in the predecimate step, a task
// without a built chunk is paid for and popped.
bool TerrainTaskLight(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    (void)update;
    TerrainTask* task = Head(terrain, TASK_LIGHT);
    if (!TerrainBudgetPay(budget, TASK_COST_LIGHT))
        return false;
    if (TerrainChunk* chunk = BuiltChunk(terrain, task->x, task->y)) {
        chunk->flags &= ~CHUNK_FLAG_LIGHT_QUEUED;
        chunk->flags |= CHUNK_FLAG_LIGHTING;
        // The far bounds are CHUNK_SIZE + 1 past the near ones, to take in the edge vertices
        // shared with the next chunks. For x = 2 they run from 2 * CHUNK_SIZE to 3 * CHUNK_SIZE +
        // 1.
        const TerrainVertexRect rect = {CHUNK_SIZE * task->x, CHUNK_SIZE * task->y,
                                        CHUNK_SIZE * task->x + CHUNK_SIZE + 1, CHUNK_SIZE * task->y + CHUNK_SIZE + 1};
        TerrainRelightVertices(terrain, rect);
        chunk->flags &= ~CHUNK_FLAG_LIGHTING;
    }
    TaskQueuesPopHead(&terrain->tasks, TASK_LIGHT);
    return true;
}

// Phase 0 is free and fixes the settings for the rest. Phases 1 to 4 are handed the task itself,
// since nothing here moves it on from them, and phase 5 turns the results into textures and a
// material.
bool TerrainTaskTexture(TerrainUpdateState* update, Terrain* terrain, int32_t* budget) {
    TerrainTask* task = Head(terrain, TASK_TEXTURE);
    TerrainTexContext* textures = &terrain->textures;
    switch (task->phase) {
        case 0: {
            TerrainChunk* chunk = BuiltChunk(terrain, task->x, task->y);
            if (!chunk) {
                TaskQueuesPopHead(&terrain->tasks, TASK_TEXTURE);
                return true;
            }
            // The level is copied once at the start. The later phases size their images by
            // texLevel, so a change of lodLevel between two frames cannot mix sizes within one
            // task.
            chunk->texLevel = chunk->lodLevel;
            chunk->flags &= ~CHUNK_FLAG_TEXTURE_QUEUED;
            chunk->flags |= CHUNK_FLAG_TEXTURING;
            TerrainTexComputeBlendCodes(textures, terrain, chunk);
            task->phase = 1;
            return true;
        }
        case 1:
            return TerrainTexShadowStep(textures, terrain, task, budget);
        case 2:
            return TerrainTexLightStep(textures, terrain, task, budget);
        case 3:
            return TerrainTexBlendStep(textures, terrain, task, budget);
        case 4:
            return TerrainTexMipStep(textures, terrain, task, budget);
        case 5: {
            TerrainChunk* chunk = ChunkStoreGet(&terrain->chunkStore, task->x, task->y);
            // Phase 0 may drop a task whose chunk is gone, but from then on the chunk has to stay
            // in the store until its texture task ends.
            ASSERT_MSG(chunk, "chunk");
            const bool finished = chunk->FlagTest(CHUNK_FLAG_HI_DETAIL)
                                      ? TerrainTexFinishAtlas(textures, task, chunk, budget)
                                      : TerrainTexFinishBlended(textures, task, chunk, budget);
            if (!finished)
                return false;
            // The finished texture and material are on the chunk now, so it can be put up for
            // install. A short budget returned above and kept both the task and the texturing
            // flag.
            TerrainRequestInstall(update, chunk);
            chunk->flags &= ~CHUNK_FLAG_TEXTURING;
            TaskQueuesPopHead(&terrain->tasks, TASK_TEXTURE);
            return true;
        }
    }
    ASSERT_NO_SWITCH_CASE("No valid case for switch variable 'task->phase'");
    return false;
}
