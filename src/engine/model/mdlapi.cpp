// Model instances: construction around the shared records, destruction, handles and the links of
// one instance to another's action points.
#include <cmath>
#include <cstring>
#include <limits>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/gr/grlight.h"
#include "engine/model/mdlanim.h"
#include "engine/model/mdlattach.h"
#include "engine/model/mdlimpostor.h"
#include "engine/model/mdlinst.h"
#include "engine/model/mdlmtl.h"
#include "engine/model/mdlpreload.h"
#include "engine/model/mdlseq.h"
#include "engine/model/mdltex.h"

namespace {

// Builds a model instance around shared skeleton and geometry records, takes it down again, and
// hangs child instances on a parent's action points. The constructor acquires both records and
// gives the instance its own action point table, whose entries hold the child lists that linking
// fills. A link is kept in three places that must change together: the child list, the child's
// state bits and the parent's child count. It also holds one reference on the child until an
// unlink or the parent's end. The live instance count decides when unused records are freed.
const float INFINITE_DISTANCE = std::numeric_limits<float>::infinity();
const uint32_t IMPOSTOR_BUILD_FLAG = 0x40;

// Gives back the reference MdlLink took. This may destroy the child, so callers finish their
// writes to its state first and do not touch it afterwards.
void DropLinkReference(CMdlInstance* child) {
    child->Release();
}

}  // namespace

// The key is the first four bytes of an entry, copied out because entries lie at a byte stride and
// need not be aligned. `index` must be below m_actionPointCount.
uint32_t MdlActionPointKey(const CMdlSkel* skel, uint32_t index) {
    uint32_t key;
    std::memcpy(&key, skel->m_actionPoints + size_t(MDL_ACTION_POINT_BYTES) * index, sizeof(key));
    return key;
}

MdlActionPoints* MdlActionPointsCreate(const CMdlSkel* skel) {
    uint32_t count = skel->m_actionPointCount;
    if (!count)
        return nullptr;
    // The header and its states share one block, so a single MemFree releases both. The zero fill
    // leaves each `children` null, which the link code reads as no list yet.
    size_t bytes = offsetof(MdlActionPoints, states) + sizeof(MdlActionPointState) * size_t(count);
    auto* points = static_cast<MdlActionPoints*>(MemAlloc(bytes, MEM_ZERO, __FILE__, __LINE__));
    points->count = count;
    for (uint32_t i = 0; i < count; ++i) {
        MdlActionPointState& state = points->states[i];
        // Infinity marks a position that no animation step has stored yet.
        for (float& c : state.position)
            c = INFINITE_DISTANCE;
        state.visible = 1;
        // The key is copied so that FindActionPoint can search without going back to the skeleton.
        state.key = MdlActionPointKey(skel, i);
    }
    return points;
}

void MdlActionPointsDestroy(MdlActionPoints* points) {
    if (!points)
        return;
    // The test comes before the decrement, so an unsigned index ends cleanly: a count of 3 visits
    // 2, 1, 0.
    for (uint32_t i = points->count; i-- > 0;) {
        TArray<CMdlInstance*>* children = points->states[i].children;
        if (!children)
            continue;
        for (CMdlInstance* child : *children) {
            // Cleared before the release, which may destroy the child. A child that someone else
            // holds lives on and can be linked again.
            child->m_state &= ~MDL_STATE_LINKED;
            DropLinkReference(child);
        }
        MemDeleteObject(children);
    }
    MemFree(points);
}

CMdlInstance::CMdlInstance(CMdlSkel* skel, CMdlGeom* geom, uint32_t flags, const float position[3]) {
    std::memcpy(m_position, position, sizeof(m_position));
    // Creation flags and state bits share this one word, so the flags can still be read from
    // m_state later.
    m_state = flags | MDL_STATE_DIRTY | MDL_STATE_ORIENTED;
    ++g_mdlLiveInstances;
    MdlRecordAcquire(geom);
    m_geom = geom;
    MdlRecordAcquire(skel);
    m_skel = skel;
    m_actionPoints = MdlActionPointsCreate(skel);
    // A skeleton may have no sequence; m_primary.seq is then left unset and MdlLink tests for
    // that. Time begins at the sequence's own start, which need not be 0.
    if (skel->m_seqCount) {
        m_primary.seq = &skel->m_seqs[0];
        m_primary.time = int32_t(skel->m_seqs[0].start);
    }
    m_impostorDistance = INFINITE_DISTANCE;
    if (!(flags & MODEL_CREATE_NO_IMPOSTOR) && (skel->m_skeletonFlags & MODEL_SKELETON_FLAG_IMPOSTOR)) {
        m_impostorId = IMdlImpostorCreate(skel, geom, MODEL_IMPOSTOR_ANGLES, m_position, m_forward, m_up,
                                          flags & IMPOSTOR_BUILD_FLAG);
        m_state |= MDL_STATE_IMPOSTOR;
        // Stored squared, so it must be compared with squared distances: 50 becomes 2500.
        m_impostorDistance = skel->m_impostorDistance * skel->m_impostorDistance;
    }
    const float color[4] = {0.4f, 0.4f, 0.5f, 1.0f};
    std::memcpy(m_materialParams[3], color, sizeof(color));
}

// The tables are released through m_geom, so this must run before the geometry record is let go.
// Nulling the pointers makes a second call harmless.
void MdlInstanceReleaseTables(CMdlInstance* instance) {
    for (MdlMtlTable** table : {&instance->m_opaqueMtls, &instance->m_altMtls}) {
        if (*table)
            MdlMtlTableRelease(instance->m_geom, *table);
        *table = nullptr;
    }
}

void MdlInstanceReleaseEffects(CMdlInstance* instance) {
    MdlAttachRelease(instance);
    if (instance->m_lights) {
        // The length of m_lights is the geometry's light count, so m_geom must still be the
        // geometry the lights were made for.
        for (uint32_t i = 0; i < instance->m_geom->m_lightCount; ++i)
            HandleCloseSafe(instance->m_lights[i]);
        MemFree(instance->m_lights);
        instance->m_lights = nullptr;
    }
    for (MdlSoundEntry& entry : instance->m_playingSounds)
        HandleCloseSafe(entry.sound);
    instance->m_playingSounds.Clear();
    for (MdlSoundEntry& entry : instance->m_emitterSounds)
        HandleCloseSafe(entry.sound);
    instance->m_emitterSounds.Clear();
}

// Whatever needs the geometry goes before the records are released, and the live count falls last,
// so the sweep finds this instance's records already given up. A child destroyed along with the
// action points cannot start the sweep, because its parent is still counted.
CMdlInstance::~CMdlInstance() {
    IMdlImpostorRelease(m_impostorId);
    MdlInstanceReleaseTables(this);
    MdlInstanceReleaseEffects(this);
    for (HGrTexture& texture : m_blitTexs)
        HandleCloseSafe(texture);
    MdlActionPointsDestroy(m_actionPoints);
    m_actionPoints = nullptr;
    HandleCloseSafe(m_grModel);
    HandleCloseSafe(m_grEffectModel);
    MdlRecordRelease(m_geom, 0);
    MdlRecordRelease(m_skel, 0);
    ASSERT(g_mdlLiveInstances);
    if (!--g_mdlLiveInstances && !MdlGetKeepUnused()) {
        MdlRecordDestroyUnused();
        MdlTexShutdown();
    }
}

// A null handle skips the lookup and ends in the assertion like a failed one. Callers still test
// the result.
CMdlInstance* MdlInstanceGet(HModel model, const char* what) {
    auto* instance = static_cast<CMdlInstance*>(model ? HandleGet(model, MODEL_KEY) : nullptr);
    ASSERT_MSG(instance, what);
    return instance;
}

void ModelShutdown() {
    IMdlImpostorShutdown();
    ModelPreloadShutdown();
    MdlRecordDestroyUnused();
    MdlTexShutdown();
}

// --- Links ---

namespace {

// `format` must take exactly one wide string. The display name is owned here and freed after
// logging.
void LogFileProblem(const CMdlInstance* instance, const wchar_t* format) {
    wchar_t* display = FileMakeDisplayName(instance->m_skel->m_fileName);
    LogMsgUnicode(2, format, display);
    MemFree(display);
}

// Returns the first match only: with keys 7, 8, 7, key 7 gives index 0. Null also covers a
// skeleton without action points.
MdlActionPointState* FindActionPoint(CMdlInstance* parent, uint32_t key) {
    if (!parent->m_actionPoints)
        return nullptr;
    for (uint32_t i = 0; i < parent->m_actionPoints->count; ++i) {
        if (parent->m_actionPoints->states[i].key == key)
            return &parent->m_actionPoints->states[i];
    }
    return nullptr;
}

}  // namespace

// Every refusal comes before the first change, so a refused link leaves both instances as they
// were. An unknown key is ignored without a log line.
void MdlLink(CMdlInstance* parent, uint32_t key, CMdlInstance* child, uint32_t options) {
    if (child->m_state & MDL_STATE_LINKED) {
        LogMsg(2, "ModelLink(): Trying to link model that is already linked");
        return;
    }
    MdlActionPointState* point = FindActionPoint(parent, key);
    if (!point)
        return;
    if ((options & MODEL_LINK_FOLLOWER) && !(child->m_state & MDL_STATE_BUILT)) {
        LogFileProblem(child, L"Model %s: invalid model file cannot be linked");
        return;
    }
    if (!point->children)
        point->children = MemNewObject<TArray<CMdlInstance*>>(__FILE__, __LINE__, 64u);
    point->children->Add(child);
    child->m_state |= MDL_STATE_LINKED;
    uint32_t seqFlags = MDL_SEQ_NO_CROSSFADE;
    if (options & MODEL_LINK_FOLLOWER) {
        child->m_state |= MDL_STATE_FOLLOWER;
        seqFlags = MDL_SEQ_NO_CROSSFADE | MDL_SEQ_ONCE;
    }
    ++parent->m_linkedChildCount;
    child->AddRef();
    if (options & MODEL_LINK_ALWAYS_UPDATED)
        child->m_state |= MDL_STATE_ALWAYS_UPDATED;
    // This option and MODEL_LINK_NO_SEQUENCE opt out, so options of 0 make the child inherit both
    // alpha and sequence.
    if (!(options & MODEL_LINK_OWN_ALPHA)) {
        child->m_state |= MDL_STATE_ALPHA_FROM_PARENT;
        MdlSetAlpha(child, parent->m_targetAlpha, 1);
    }
    if (!(options & MODEL_LINK_NO_SEQUENCE)) {
        child->m_state |= MDL_STATE_FOLLOWS_SEQUENCE;
        if (parent->m_primary.seq)
            MdlSeqStartByKey(child, parent->m_primary.seq->key, seqFlags);
    }
    if (options & MODEL_LINK_WORLD)
        child->m_state |= MDL_STATE_WORLD_ATTACHED;
    MdlCloudBind(parent, child, true);
    parent->m_state |= MDL_STATE_DIRTY;
    if (parent->m_state & MDL_STATE_FULL_DETAIL)
        child->m_state |= MDL_STATE_FULL_DETAIL;
}

// Searches the same first point of the key that MdlLink fills; a wrong key changes nothing.
void MdlUnlink(CMdlInstance* parent, uint32_t key, CMdlInstance* child) {
    if (!(child->m_state & MDL_STATE_LINKED))
        return;
    MdlActionPointState* point = FindActionPoint(parent, key);
    if (!point || !point->children)
        return;
    TArray<CMdlInstance*>& children = *point->children;
    for (uint32_t i = 0; i < children.Count(); ++i) {
        if (children[i] != child)
            continue;
        MdlCloudBind(parent, child, false);
        // The last child fills the gap, so [a, b, c] without a becomes [c, b]. The loop must not
        // go on over the changed list, and a child is in it only once.
        children.DeleteUnordered(i);
        child->m_state &= ~(MDL_STATE_LINKED | MDL_STATE_FOLLOWER | MDL_STATE_WORLD_ATTACHED |
                            MDL_STATE_FOLLOWS_SEQUENCE | MDL_STATE_ALPHA_FROM_PARENT);
        child->m_state |= MDL_STATE_DIRTY;
        DropLinkReference(child);
        --parent->m_linkedChildCount;
        return;
    }
}

void ModelLink(HModel parent, uint32_t key, HModel child, uint32_t options) {
    CMdlInstance* parentInstance = MdlInstanceGet(parent);
    CMdlInstance* childInstance = MdlInstanceGet(child, "iLink");
    if (parentInstance && childInstance)
        MdlLink(parentInstance, key, childInstance, options);
}

void ModelUnlink(HModel parent, uint32_t key, HModel child) {
    CMdlInstance* parentInstance = MdlInstanceGet(parent);
    CMdlInstance* childInstance = MdlInstanceGet(child, "iLink");
    if (parentInstance && childInstance)
        MdlUnlink(parentInstance, key, childInstance);
}
