// Composited models: a skeleton of its own copied from a shared one, rebuilt around the geometry
// files (body, equipment) combined into it.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/model/mdlcombine.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlload.h"
#include "engine/model/mdlseq.h"

namespace {

const uint32_t RENDER_GROUP_COMPOSITED = 1;
const uint32_t DETAIL_LEVELS_BELOW_FULL = 0x6;
const uint32_t STATE_REBUILT_BY_ANIMATION = 0x70000000;
const uint32_t GEOMETRY_FLAG_COMBINED_10 = 0x10;

// A new skeleton record whose body is that of `parent`, which it holds.
CMdlSkel* DeriveSkeleton(CMdlSkel* parent) {
    CMdlSkel* derived = MdlSkelRecordCreate(parent->m_fileName);
    derived->m_parent = parent;
    // This reference belongs to m_parent and keeps the shared skeleton alive as long as the
    // derived one needs to copy from it again.
    MdlRecordAcquire(parent);
    MdlSkelCopyBody(derived, parent);
    return derived;
}

// The skeleton's body and each lineage entry's again as their parents have them; the skeleton
// keeps its own lineage array.
void ResetFromParent(CMdlSkel* skel) {
    CMdlSkel* parent = skel->m_parent;
    for (uint32_t i = 0; skel->m_lineage && i < skel->m_lineageCount; ++i) {
        CMdlSkel* entry = skel->m_lineage[i];
        if (!entry || !entry->m_parent)
            continue;
        CMdlSkel* entryParent = entry->m_parent;
        // Taken ahead of the Reset so that the parent outlives it even if the entry's own hold is
        // dropped there. The link is then written again after the body copy.
        MdlRecordAcquire(entryParent);
        entry->Reset();
        MdlSkelCopyBody(entry, entryParent);
        entry->m_parent = entryParent;
    }
    CMdlSkel** lineage = skel->m_lineage;
    uint32_t lineageCount = skel->m_lineageCount;
    // The lineage array stays: the reset leaves alone what equals the parent's.
    skel->m_lineage = parent->m_lineage;
    MdlRecordAcquire(parent);
    skel->Reset();
    MdlSkelCopyBody(skel, parent);
    skel->m_lineage = lineage;
    skel->m_lineageCount = lineageCount;
    skel->m_parent = parent;
}

// Demands content in each file, and sequences in the skeleton and in each of its lineage entries.
// A refusal makes ModelAddGeometry build the model with empty geometry instead of stopping.
bool Combinable(const CMdlSkel* skel, const TArray<CMdlGeom*>& files) {
    if (!skel->m_seqCount)
        return false;
    for (const CMdlGeom* file : files) {
        if (!IMdlGeomHasContent(file))
            return false;
    }
    for (uint32_t i = 0; i < skel->m_lineageCount; ++i) {
        if (!skel->m_lineage || !skel->m_lineage[i] || !skel->m_lineage[i]->m_seqCount)
            return false;
    }
    return true;
}

// The new action points take the children of old ones with the same key; the rest go.
void MoveActionPoints(CMdlInstance* instance, MdlActionPoints* old) {
    // Created from the instance's current skeleton, so the rebuild has to be finished first. With
    // old keys 5 and 9 and new keys 9 and 12, the state of 9 moves over, 5 goes away with the old
    // set and 12 starts out fresh.
    MdlActionPoints* fresh = MdlActionPointsCreate(instance->m_skel);
    for (uint32_t i = 0; old && fresh && i < old->count; ++i) {
        MdlActionPointState& from = old->states[i];
        if (!from.key)
            continue;
        for (uint32_t j = 0; j < fresh->count; ++j) {
            if (fresh->states[j].key != from.key)
                continue;
            // The two children arrays trade places rather than being copied. Each then has one
            // owner, and destroying the old set does not take the moved children with it.
            TArray<CMdlInstance*>* children = fresh->states[j].children;
            fresh->states[j] = from;
            fresh->states[j].visible = 1;
            from.children = children;
            break;
        }
    }
    MdlActionPointsDestroy(old);
    instance->m_actionPoints = fresh;
}

}  // namespace

// Gives the model a private skeleton derived from the shared one, plus an empty geometry record,
// so that later combining changes only its own copies. The file must yield a skeleton that is not
// itself derived.
HModel ModelCreateFromSkeleton(const wchar_t* skelFileName, const float position[3], uint32_t flags,
                               const HGrTexture* blitTexs) {
    ASSERT_MSG(skelFileName, "skelFileName");
    flags |= MODEL_CREATE_NO_IMPOSTOR;
    CMdlSkel* parent = nullptr;
    MdlLoad(skelFileName, nullptr, &parent, nullptr);
    ASSERT_MSG(!parent->m_parent, "!m_parent");
    CMdlSkel* skel = DeriveSkeleton(parent);
    if (parent->m_lineage && parent->m_lineageCount) {
        skel->m_lineage =
            static_cast<CMdlSkel**>(MemAlloc(sizeof(CMdlSkel*) * parent->m_lineageCount, MEM_ZERO, __FILE__, __LINE__));
        for (uint32_t i = 0; i < parent->m_lineageCount; ++i) {
            CMdlSkel* entry = parent->m_lineage[i];
            // Skipped slots stay null from the zeroed allocation, and ResetFromParent steps over
            // them.
            if (!entry || entry->m_parent)
                continue;
            skel->m_lineage[i] = DeriveSkeleton(entry);
            MdlRecordAcquire(skel->m_lineage[i]);
        }
    }
    CMdlGeom* geom = MdlGeomRecordCreate(L"");
    auto* instance = MemNewObject<CMdlInstance>(__FILE__, __LINE__, skel, geom, flags, position);
    // The caller's array must have MODEL_NUM_TEX_BLITIDS entries, null where there is no texture.
    // The instance gets duplicated handles of its own.
    if (blitTexs) {
        for (uint32_t i = 0; i < MODEL_NUM_TEX_BLITIDS; ++i)
            instance->m_blitTexs[i] = blitTexs[i] ? HandleDuplicate(blitTexs[i]) : nullptr;
    }
    MdlBuild(instance);
    return HandleCreate(instance, "HModel", MODEL_KEY, nullptr, nullptr);
}

// Replaces the model's geometry instead of extending it: the geometry record is reset, so
// fileNames has to list the complete set on each call. The results array is optional and gets one
// value per file.
void ModelAddGeometry(HModel model, uint32_t count, const wchar_t* const* fileNames, uint32_t* results) {
    CMdlInstance* instance = MdlInstanceGet(model);
    ASSERT_MSG(count, "geomCount");
    ASSERT_MSG(fileNames, "geomFileNames");
    CMdlSkel* skel = instance->m_skel;
    // Accepts a derived skeleton that is either flagged as composited or has no sequences. When
    // refused, the model is unchanged and results is not written.
    if (!skel->m_parent || !((skel->m_skeletonFlags & MODEL_SKELETON_FLAG_COMPOSITED) || !skel->m_seqCount)) {
        wchar_t* display = FileMakeDisplayName(skel->m_fileName);
        LogMsgUnicode(2, L"Model %s: geometry can be added to composited models only", display);
        MemFree(display);
        return;
    }
    // Everything the last build made goes, as the instance's end would give it back.
    MdlInstanceReleaseTables(instance);
    MdlInstanceReleaseEffects(instance);
    HandleCloseSafe(instance->m_grModel);
    instance->m_grModel = nullptr;
    // Action points and deformers are set aside before the teardown goes on, because the rebuilt
    // model takes them over at the end.
    MdlActionPoints* oldPoints = instance->m_actionPoints;
    instance->m_actionPoints = nullptr;
    TArray<ModelDeformerSlot> deformers(12);
    deformers.Set(instance->m_deformers.Ptr(), instance->m_deformers.Count());
    instance->m_deformers.Clear();

    // Combining drops nodes that no file uses, and this set of files may need ones the last set
    // did not. It therefore starts from the parent's full skeleton again.
    ResetFromParent(skel);
    CMdlGeom* geom = instance->m_geom;
    geom->Reset();
    if (instance->m_detail & MDL_DETAIL_FADE_PENDING)
        instance->m_state &= ~MDL_STATE_MATERIALS_READY;
    instance->m_detail = (instance->m_detail & ~DETAIL_LEVELS_BELOW_FULL) | 1;
    instance->m_state &= ~STATE_REBUILT_BY_ANIMATION;
    if (instance->m_state & MDL_STATE_COMBINE_FLAG_10)
        geom->m_geometryFlags |= GEOMETRY_FLAG_COMBINED_10;

    TArray<uint32_t> scratch;
    if (!results) {
        scratch.SetCount(count);
        results = scratch.Ptr();
    }
    // Cleared up front so that the caller reads zeros when Combinable refuses and the combine
    // never runs.
    std::memset(results, 0, sizeof(uint32_t) * count);
    TArray<CMdlGeom*> files;
    for (uint32_t i = 0; i < count; ++i) {
        CMdlGeom* file = nullptr;
        MdlLoad(fileNames[i], &file, nullptr, nullptr);
        // Held until the combine has finished reading the file; the matching release follows it,
        // whether or not the combine ran.
        MdlRecordAcquire(file);
        files.Add(file);
    }
    if (Combinable(skel, files))
        MdlCombineGeometry(geom, count, files.Ptr(), skel, instance->m_blitTexs, results);
    for (CMdlGeom* file : files)
        MdlRecordRelease(file, 0);

    // The build comes first since the new action points are made from the rebuilt skeleton and the
    // deformers are started on the rebuilt instance.
    MdlBuild(instance);
    ModelSetRenderGroup(model, RENDER_GROUP_COMPOSITED);
    MoveActionPoints(instance, oldPoints);
    for (const ModelDeformerSlot& slot : deformers)
        MdlSeqDeformerStart(instance, slot.slot.seq, 0, slot.weight, slot.slot.flags);
    instance->m_visibilityBits = 0xFFFFFFFFu;
    instance->m_state |= MDL_STATE_DIRTY;
    if (instance->m_appliedAlpha != 255)
        instance->m_state |= MDL_STATE_COLORS_DIRTY;
}

// Turns the ids into names and passes them on, with the same rules for count and results.
void ModelAddGeometryIds(HModel model, uint32_t count, const uint32_t* fileIds, uint32_t* results) {
    ASSERT_MSG(fileIds, "geomFileNames");
    TArray<wchar_t> names;
    // Sized in full before any pointer is taken, as growing it later could move the names. The
    // name of entry 2 starts at 2 * FILE_ID_NAME_CHARS.
    names.SetCount(count * FILE_ID_NAME_CHARS);
    TArray<const wchar_t*> pointers;
    for (uint32_t i = 0; i < count; ++i) {
        FileMakeIdName(fileIds[i], &names[i * FILE_ID_NAME_CHARS]);
        pointers.Add(&names[i * FILE_ID_NAME_CHARS]);
    }
    ModelAddGeometry(model, count, pointers.Ptr(), results);
}
