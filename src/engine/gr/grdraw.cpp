// GrDeviceDraw: queues the visible parts of models for the frame, sorts each sort order's parts by
// that order's rule and writes them as draw batches, with a shader or material change written only
// where neighbouring parts differ.
#include <algorithm>
#include <limits>

#include "base/rtl/assertion.h"
#include "engine/gr/grdebug.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grlight.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"

namespace {

// How each sort order's parts are ordered: 1 near shaders and materials first, 2 far parts first,
// 3 by shader and material alone.
const uint8_t s_sortType[GR_SORTS] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 2, 2};

// Keeps the nearest distances of earlier draws instead of measuring them again.
const uint32_t GR_DRAW_KEEP_NEAREST = 0x1;
const uint32_t GR_SHADER_FLAG_LIT = 0x80000;
const uint32_t GR_MATERIAL_FLAG_DOUBLE_BRIGHT = 0x2000;
const uint32_t GR_DRAW_QUEUE = 2;
// The starting value for a minimum: every finite distance is below it.
const float GR_FAR = std::numeric_limits<float>::infinity();

// One list of parts for each sort order, indexed by it.
struct Buckets {
    TArray<GrSubmodel*> bucket[GR_SORTS]{TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64),
                                         TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64),
                                         TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64),
                                         TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64),
                                         TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64),
                                         TArray<GrSubmodel*>(64), TArray<GrSubmodel*>(64)};
};

// Kept between draws, so a draw allocates nothing once they have grown to the frame's needs.
Buckets s_buckets;
// Both tables are indexed directly by id and hold the smallest view distance found among the parts
// using it. FillNearest must run before anything reads them.
TArray<float> s_nearestShader;
TArray<float> s_nearestMaterial;
// The parts of the current draw in their final order; a batch is a range of indices into it.
TArray<GrSubmodel*> s_sequence;
GrDrawLightSelectProc s_lightSelect = IGrLightSelect;

// Grows `table` to cover `id`, new entries `fill`.
void Cover(TArray<float>* table, uint32_t id, float fill) {
    // With 4 entries and id 6 the table grows to 7 and entries 4 to 6 get the fill value; entries
    // already there are left alone.
    uint32_t old = table->Count();
    if (id < old)
        return;
    table->SetCount(id + 1);
    for (uint32_t i = old; i <= id; ++i)
        (*table)[i] = fill;
}

// Without the keep flag, every entry is reset and measured again: a shader used at distances 12
// and 5 ends with 5. With it, old entries stay as they are and only ids new to the tables are
// added, at distance 0, so they sort as nearest.
void FillNearest(TArray<GrSubmodel*>* buckets, uint32_t drawFlags) {
    bool keep = (drawFlags & GR_DRAW_KEEP_NEAREST) != 0;
    if (!keep) {
        for (float& entry : s_nearestShader)
            entry = GR_FAR;
        for (float& entry : s_nearestMaterial)
            entry = GR_FAR;
    }
    // Ending at 1 leaves out bucket 0, which has no sort rule, and keeps the unsigned counter from
    // wrapping.
    for (uint32_t b = GR_SORTS - 1; b >= 1; --b) {
        for (GrSubmodel* part : buckets[b]) {
            if (keep) {
                Cover(&s_nearestShader, part->shaderId, 0);
                Cover(&s_nearestMaterial, part->materialId, 0);
                continue;
            }
            Cover(&s_nearestShader, part->shaderId, GR_FAR);
            Cover(&s_nearestMaterial, part->materialId, GR_FAR);
            // References are taken only after both tables cover the ids, since growing a table may
            // move its entries.
            float& shader = s_nearestShader[part->shaderId];
            float& material = s_nearestMaterial[part->materialId];
            shader = std::min(shader, part->viewDistance);
            material = std::min(material, part->viewDistance);
        }
    }
}

// Ids order as signed values.
bool IdsBefore(const GrSubmodel* a, const GrSubmodel* b) {
    if (a->shaderId != b->shaderId)
        return int32_t(a->shaderId) < int32_t(b->shaderId);
    if (a->materialId != b->materialId)
        return int32_t(a->materialId) < int32_t(b->materialId);
    // The frustum id is the last key. Parts equal in all three may come out in either order, as
    // std::sort is not stable.
    return a->frustumId < b->frustumId;
}

// Compares the nearest distance of the whole shader, not of the part. If shader 7 has a part at 3
// and shader 2 starts at 9, all parts of shader 7 go first, even one at 50. Materials within a
// shader follow the same rule.
bool NearFirst(const GrSubmodel* a, const GrSubmodel* b) {
    if (a->shaderId != b->shaderId) {
        float da = s_nearestShader[a->shaderId];
        float db = s_nearestShader[b->shaderId];
        if (da != db)
            return da < db;
        // Two shaders at the same distance must still be told apart by id; otherwise their parts
        // could mix and cost a shader record at each switch.
        return int32_t(a->shaderId) < int32_t(b->shaderId);
    }
    if (a->materialId != b->materialId) {
        float da = s_nearestMaterial[a->materialId];
        float db = s_nearestMaterial[b->materialId];
        if (da != db)
            return da < db;
        return int32_t(a->materialId) < int32_t(b->materialId);
    }
    return a->frustumId < b->frustumId;
}

// Distance decides alone here, even if that splits up shaders and materials; ids only settle exact
// ties.
bool FarFirst(const GrSubmodel* a, const GrSubmodel* b) {
    if (a->viewDistance != b->viewDistance)
        return a->viewDistance > b->viewDistance;
    return IdsBefore(a, b);
}

// Sort orders 1 to 3 go near first, 12 to 14 by ids, and 4 to 11, 15 and 16 far first.
void SortBucket(uint32_t sortGroup, TArray<GrSubmodel*>* bucket) {
    if (bucket->Count() < 2)
        return;
    GrSubmodel** first = bucket->Ptr();
    GrSubmodel** last = first + bucket->Count();
    switch (s_sortType[sortGroup]) {
    case 1:
        std::sort(first, last, NearFirst);
        break;
    case 2:
        std::sort(first, last, FarFirst);
        break;
    case 3:
        std::sort(first, last, IdsBefore);
        break;
    default:
        ASSERT_FAIL("No valid case for switch variable 's_sortType[sortGroup]'");
        break;
    }
}

bool IsLit(const CIGrDevice* device, const GrSubmodel* part) {
    // With a debug object set the shader flag is not consulted, as WriteBatch may then draw the
    // part with other shader words.
    if (!device->m_debug && !(part->shaderFlags & GR_SHADER_FLAG_LIT))
        return false;
    // A part without a dynaset passes; one with a dynaset needs normals in its vertex format.
    return part->dynasetId == -1 || (DdiDynasetGetFormat(uint32_t(part->dynasetId)) & GR_FVF_NORMAL);
}

// The parts from `first` on that one batch's lights take: at least one.
uint32_t ChooseLights(CIGrDevice* device, uint32_t first) {
    // The batch starts empty on each call and gathers the lights of the parts accepted so far.
    GrLightBatch batch;
    uint32_t end = first;
    for (; end < s_sequence.Count(); ++end) {
        GrSubmodel* part = s_sequence[end];
        if (!IsLit(device, part)) {
            // Unlit parts fit into any batch, as they ask for no lights.
            part->lightSelection = 0;
            continue;
        }
        uint32_t scratch = 0;
        // A refused part ends the batch and is tried again as the first of the next one. The first
        // part is kept even when refused, so the caller always moves forward. If the third of five
        // parts is refused, the batch holds two.
        if (!s_lightSelect(device->GetId(), part->lightZone, part->ownLightZone, &part->bound, 1,
                           &part->lightSelection, &batch, &scratch) &&
            end != first)
            break;
    }
    return end;
}

// A record of `bytes` in the queue the batch goes to.
template <class T>
T* WriteCmd(CIGrDevice* device, uint32_t type, uint32_t bytes = sizeof(T)) {
    T* cmd = static_cast<T*>(IGrDeviceAllocCommand(device, GR_DRAW_QUEUE, bytes));
    cmd->hdr.type = type;
    return cmd;
}

void WriteBatch(CIGrDevice* device, uint32_t first, uint32_t end, uint32_t ambient) {
    // The queue being read takes nothing; a draw during its flush goes to the next one.
    uint32_t queue = device->m_queueFlushing == GR_DRAW_QUEUE ? 0 : GR_DRAW_QUEUE;
    // An offset is kept because the queue's storage may move while records are added. The queue
    // chosen above must match the one the allocation falls back to, or the size would be patched
    // into the wrong queue.
    uint32_t headerOffset = device->m_queues[queue].Count();
    DdiCmdDrawBatch* header = WriteCmd<DdiCmdDrawBatch>(device, DDI_CMD_DRAW_BATCH);
    header->ambient = ambient;
    header->batchBytes = 0;

    // Starting values that make the first part write its shader and material records, as long as
    // its ids differ from them.
    uint32_t lastShader = 0xFFFFFFFF;
    uint32_t lastMaterial = 0xFFFFFFFF;
    uint32_t lastBucket = 0;
    uint32_t stateGroup = 0;
    // The batch size includes the header, so each record written below must add its own size here.
    uint32_t bytes = sizeof(DdiCmdDrawBatch);
    for (uint32_t i = first; i < end; ++i) {
        const GrSubmodel* part = s_sequence[i];
        // A debug mode draws the part with its substitute material: copies of the words change,
        // the part keeps its own.
        uint32_t shaderId = part->shaderId;
        uint32_t shaderFlags = part->shaderFlags;
        uint32_t materialId = part->materialId;
        uint32_t materialFlags = part->materialFlags;
        if (device->m_debug)
            device->m_debug->SelectMaterial(&shaderId, &shaderFlags, &materialId, &materialFlags);
        // Compared after any debug substitution, so parts sharing a substitute shader need one
        // record. Parts with shader and material 4/9, 4/9 and 4/11 give shader, material, part,
        // part, material, part.
        if (shaderId != lastShader) {
            DdiCmdDrawShader* cmd = WriteCmd<DdiCmdDrawShader>(device, DDI_CMD_DRAW_SHADER);
            cmd->shaderId = shaderId;
            cmd->shaderFlags = shaderFlags;
            bytes += sizeof(*cmd);
            lastShader = shaderId;
        }
        if (materialId != lastMaterial) {
            DdiCmdDrawMaterial* cmd = WriteCmd<DdiCmdDrawMaterial>(device, DDI_CMD_DRAW_MATERIAL);
            cmd->materialId = materialId;
            // A substitute material's id may lie beyond the table; the distance of the part's own
            // material, which FillNearest has covered, is used then.
            cmd->nearestDistance = materialId < s_nearestMaterial.Count() ? s_nearestMaterial[materialId]
                                                                          : s_nearestMaterial[part->materialId];
            bytes += sizeof(*cmd);
            lastMaterial = materialId;
        }
        uint32_t bucket = uint32_t(part->sortOrder);
        // In far-first sort orders each part gets a group of its own; elsewhere neighbours of one
        // sort order share it. Sort orders 1, 1, 4, 4, 12 give groups 1, 1, 2, 3, 4. Numbering
        // starts again with each batch.
        if (bucket != lastBucket || s_sortType[bucket] == 2)
            ++stateGroup;
        lastBucket = bucket;

        bool dynamic = part->dynasetId != -1;
        DdiCmdDrawPart* cmd = WriteCmd<DdiCmdDrawPart>(device, dynamic ? DDI_CMD_DRAW_DYNASET : DDI_CMD_DRAW_GEOSET);
        cmd->modelId = part->modelId;
        cmd->partIndex = part->partIndex;
        cmd->geometryId = dynamic ? part->dynasetId : part->geosetId;
        cmd->frustumId = part->frustumId;
        cmd->materialFlags = materialFlags;
        // Halves all four channels at once; the mask removes the bit each channel shifts into the
        // one below. 0xFF8040FF becomes 0x7F40207F.
        cmd->color = (materialFlags & GR_MATERIAL_FLAG_DOUBLE_BRIGHT) ? (part->color >> 1) & 0x7F7F7F7F
                                                                             : part->color;
        cmd->stateGroup = stateGroup;
        cmd->lightSelection = part->lightSelection;
        // Only the pointer is stored, so the part's params must stay in place until the queue is
        // flushed.
        cmd->params = part->params.Ptr();
        cmd->paramCount = part->params.Count();
        bytes += sizeof(*cmd);
    }
    // The queue may have moved while it grew.
    header = reinterpret_cast<DdiCmdDrawBatch*>(device->m_queues[queue].Ptr() + headerOffset);
    // Found again through the offset, since the pointer from the first allocation may be stale.
    header->batchBytes = bytes;
}

}  // namespace

void GrDeviceDraw(HGrDevice device, uint32_t count, const HGrModel* models, uint32_t flags) {
    CIGrDevice* ptr = IGrDeviceResolve(device);
    IGrDeviceOpenSubFrame(ptr);
    IGrPerfAdd(GR_COUNTER_DRAW_CALLS_CORE, 1);
    IGrPerfAdd(GR_COUNTER_MODELS, count);

    TArray<GrSubmodel*>* buckets = s_buckets.bucket;
    for (uint32_t b = 0; b < GR_SORTS; ++b)
        buckets[b].SetCount(0);
    // Only the low eight flag bits reach the render queue and FillNearest.
    uint32_t drawFlags = flags & 0xFF;
    for (uint32_t i = 0; i < count; ++i) {
        CIGrModel* model = IGrModelGet(models[i]);
        ASSERT(model);
        if (!model)
            continue;
        IGrModelRenderQueueAdd(ptr->GetId(), model, ptr->m_groupTriangles, 0xFFFFFFFF, drawFlags, buckets);
    }

    // Must come before the sorting, because NearFirst looks up its distances in these tables.
    FillNearest(buckets, drawFlags);
    ASSERT_MSG(!buckets[GR_SORT_DEFAULT].Count(), "!array[GR_SORT_DEFAULT].Count()");
    s_sequence.SetCount(0);
    // Lower sort orders are drawn first. Sorting never moves a part from one bucket to another.
    for (uint32_t b = 1; b < GR_SORTS; ++b) {
        SortBucket(b, &buckets[b]);
        for (GrSubmodel* part : buckets[b])
            s_sequence.Add(part);
    }
    // A draw with no visible parts writes no batch, but the sub-frame is open and the counters
    // have been raised.
    if (!s_sequence.Count())
        return;

    uint32_t ambient = GrLightGetAmbient();
    // There is no step in the loop header: ChooseLights returns at least first + 1, which ends the
    // loop and puts each part in exactly one batch.
    for (uint32_t first = 0; first < s_sequence.Count();) {
        uint32_t end = ChooseLights(ptr, first);
        WriteBatch(ptr, first, end, ambient);
        first = end;
    }
}

// Null brings back the normal light selection.
void GrDrawTestSetLightSelect(GrDrawLightSelectProc select) {
    s_lightSelect = select ? select : IGrLightSelect;
}
