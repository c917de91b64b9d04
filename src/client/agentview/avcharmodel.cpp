// Implements the model of avcharview.h: the composite the character is shown by, its scale, and
// the animation data taken once the model is built.
#include <algorithm>
#include <cmath>

#include "base/rtl/log.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avfootprint.h"
#include "client/agentview/avmapinfo.h"
#include "client/agentview/avseq.h"
#include "client/agentview/avsound.h"
#include "client/char/cli/chcliapi.h"
#include "client/composite/composite.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/const/constitem.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

// The stand a portrait shows (animation 2 in stance 'u').
const uint32_t PORTRAIT_SEQUENCE_KEY = 0x8985FC38;
// The idle fidget a rebuilt model starts with, and what a transformed one starts with.
const uint32_t CHAR_ANIM_REBUILT = 6;
const uint32_t CHAR_ANIM_TRANSFORMED = 15;
// Preference flag: full-resolution textures for every character.
const uint32_t PREF_FLAG_FULL_TEXTURES = 82;
// Class record word of the appearance.
const uint32_t CLASS_INFO_APPEARANCE = 2;
// Map types whose players carry the map marker over their heads.
const uint32_t MAP_TYPE_MARKED_A = 3;
const uint32_t MAP_TYPE_MARKED_B = 19;
const int32_t LINK_KIND_MAP_MARKER = 2;
const uint32_t MAP_MARKER_FILE_ID = 14930;

// The action points of the feet.
const uint32_t FOOT_POINTS[2] = {0x932A411, 0x5F19F6F2};
// Footprint kinds: the body type's own pair, else the common pair.
const uint32_t PRINT_KIND_COMMON = 2;

// Footstep surfaces: water, deep water, and the defaults of an unknown surface off and on the
// ground plane; the map whose water takes no water steps.
const uint32_t SURFACE_WATER = 32;
const uint32_t SURFACE_DEEP_WATER = 36;
const uint32_t SURFACE_PLANE_DEFAULT = 12;
const uint32_t SURFACE_GROUND_DEFAULT = 4;
const uint32_t MAP_ID_DRY_WATER = 677;

// Equipment class or geometry flags to the sound flags of the struck equipment.
const uint32_t ITEM_SOUND_BITS[9][2] = {{0x1, 0x1},     {0x8, 0x40},   {0x10, 0x20},   {0x80, 0x80},  {0x400, 0x4},
                                        {0x800, 0x2},   {0x100, 0x100}, {0x2000, 0x10}, {0x4000, 0x200}};
const uint32_t ITEM_SOUND_NONE = 0x8;

// The scales a model may be shown at, both excluded.
const float SCALE_MIN = 0.05f;
const float SCALE_MAX = 20.0f;

}  // namespace

float CharModelScale(float scale) {
    if (scale > SCALE_MIN && scale < SCALE_MAX)
        return scale;
    // A monster's size byte comes from the server: a size outside the range is shown at its edge.
    LogMsg(2, "Character model scale %g is out of range", double(scale));
    return scale >= SCALE_MAX ? std::nextafter(SCALE_MAX, 0.0f) : std::nextafter(SCALE_MIN, SCALE_MAX);
}

void CCharView::BuildModel() {
    DetachLinkObjects(true, LINK_KIND_KEPT);
    bool own = (m_viewFlags & CHAR_VIEW_OWN_PLAYER) != 0;
    uint32_t resolution = own || AvMapGetKind() == MISSION_MAP_GAME || PrefGetFlag(PREF_FLAG_FULL_TEXTURES) ? 0 : 1;
    ReleaseAnimData();
    HandleCloseSafe(m_composite);
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    HModel model = nullptr;
    float scale = 1.0f;
    if (m_playerId) {
        m_composite = CompositeCreatePlayer(own ? COMPOSITE_FLAG_MODEL_FLAG : 0, resolution, RecordAppearance(),
                                            position, &model, &scale);
    } else {
        m_composite = CompositeCreateMonster(m_agentId, m_charId, position, &model, &scale);
    }
    // A transformation keeps showing its own model.
    if (model && !m_compositeOverride)
        SetModel(model);
    HandleCloseSafe(model);
    TakeAnimData();
    AttachMapMarker();
    if (own)
        CompositeSetControlledPlayer(m_composite);
    float shown = CharModelScale(scale);
    SetScale(shown, shown != scale);
}

void CCharView::AttachMapMarker() {
    uint32_t mapType = AvMapGetType();
    if (m_playerId && (mapType == MAP_TYPE_MARKED_A || mapType == MAP_TYPE_MARKED_B))
        AttachLinkObjectId(LINK_KIND_MAP_MARKER, 0, MAP_MARKER_FILE_ID, LINK_ONCE);
}

void CCharView::Transform(uint32_t modelId) {
    // The model id comes from the server.
    if (!modelId || !CharCliClassFindInfo(modelId)) {
        LogMsg(2, "(AgentId=%u) transformation into unknown model %u ignored", m_agentId, modelId);
        return;
    }
    m_transformModel = modelId;
    DetachLinkObjects(true, LINK_KIND_KEPT);
    ReleaseOverride();
    StopHitFlash();
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    HModel model = nullptr;
    float scale = 1.0f;
    m_compositeOverride = CompositeCreateMonster(m_agentId, modelId, position, &model, &scale);
    if (model) {
        SetModel(model);
        HandleClose(model);
    }
    float shown = CharModelScale(scale);
    SetScale(shown, shown != scale);
    CompositeSetSlotItem(m_compositeOverride, 0, m_itemId[0], 0);
    CompositeSetSlotItem(m_compositeOverride, 1, m_itemId[1], 0);
    TakeAnimData();
    uint32_t key = 0;
    int32_t index = -1;
    PlayAnim(ResolveAnimation(CHAR_ANIM_TRANSFORMED, &key, &index) ? CHAR_ANIM_TRANSFORMED : GetDefaultIdle());
    ShowHeldItems();
}

void CCharView::Untransform() {
    if (!m_compositeOverride)
        return;
    DetachLinkObjects(true, LINK_KIND_KEPT);
    ReleaseOverride();
    ASSERT_MSG(m_composite, "m_composite");
    HModel model = CompositeGetModel(m_composite);
    SetModel(model);
    HandleClose(model);
    AttachMapMarker();
    SetScale(CharModelScale(ModelGetScale(m_model)), false);
    m_transformModel = 0;
    PlayAnim(GetDefaultIdle());
    ShowHeldItems();
}

void CCharView::ReleaseOverride() {
    if (m_animDataOverride)
        CharAnimDataRelease(m_animDataOverride);
    m_animDataOverride = nullptr;
    HandleCloseSafe(m_compositeOverride);
    m_compositeOverride = nullptr;
}

uint32_t CCharView::RecordAppearance() const {
    const CharCliClassInfo* info = m_charId ? CharCliClassFindInfo(m_charId) : nullptr;
    return info ? info->word[CLASS_INFO_APPEARANCE] : 0;
}

void CCharView::MakePortraitModel(HModel* model, HComposite* composite) const {
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    if (m_transformModel) {
        *composite = CompositeCreateMonster(m_agentId, m_transformModel, position, model, nullptr);
    } else if (m_playerId) {
        *composite = CompositeCreatePlayer(0, 0, RecordAppearance(), position, model, nullptr);
        for (uint32_t slot = 0; m_composite && slot < ITEM_EQUIP_SLOTS; ++slot)
            CompositeSetSlotItem(*composite, slot, CompositeGetSlotItem(m_composite, slot), 0);
    } else {
        *composite = CompositeCreateMonster(m_agentId, m_charId, position, model, nullptr);
    }
    if (*model)
        ModelSeqStart(*model, PORTRAIT_SEQUENCE_KEY, 0);
}

void CCharView::RebuildModel() {
    uint32_t items[ITEM_EQUIP_SLOTS] = {};
    for (uint32_t slot = 0; m_composite && slot < ITEM_EQUIP_SLOTS; ++slot)
        items[slot] = CompositeGetSlotItem(m_composite, slot);
    BuildModel();
    for (uint32_t slot = 0; m_composite && slot < ITEM_EQUIP_SLOTS; ++slot)
        CompositeSetSlotItem(m_composite, slot, items[slot], 0);
    RefreshTint();
    PlayAnim(CHAR_ANIM_REBUILT);
}

void CCharView::TakeAnimData() {
    // The record lists the sequences the model has when it is made: a model still being built
    // is asked again once it is.
    CharAnimData* taken = m_compositeOverride ? m_animDataOverride : m_animData;
    if (taken || !m_model || !ModelIsBuilt(m_model))
        return;
    if (m_compositeOverride)
        m_animDataOverride = CharAnimDataGet(m_model, false);
    else
        m_animData = CharAnimDataGet(m_model, (ClassFlags() & CLASS_FLAG_IDLE_KEYS) != 0);
    PlayAnim(m_animation < CHAR_ANIMATIONS ? m_animation : GetDefaultIdle());
}

void CCharView::ReleaseAnimData() {
    if (m_animData)
        CharAnimDataRelease(m_animData);
    m_animData = nullptr;
}

uint32_t CCharView::ItemSoundFlags(uint32_t slot) const {
    uint32_t source = m_playerId ? (m_composite ? CompositeGetItemClassFlags(m_composite, slot) : 0)
                                 : (m_model ? ModelGetGeometryFlags(m_model) : 0);
    uint32_t flags = 0;
    for (const auto& pair : ITEM_SOUND_BITS) {
        if (source & pair[0])
            flags |= pair[1];
    }
    return flags ? flags : ITEM_SOUND_NONE;
}

uint32_t CCharView::FootSurface() const {
    if ((m_viewFlags & CHAR_VIEW_IN_WATER) && MissionCliGetMapId() != MAP_ID_DRY_WATER)
        return (m_viewFlags & CHAR_VIEW_DEEP_WATER) ? SURFACE_DEEP_WATER : SURFACE_WATER;
    if (!MapIsCreated())
        return 0;
    return MapGetSurfaceType({m_position.x, m_position.y, m_plane, nullptr});
}

void CCharView::Footstep(uint32_t foot) {
    foot &= 1;
    uint32_t surface = FootSurface();
    if (!surface)
        surface = m_plane ? SURFACE_PLANE_DEFAULT : SURFACE_GROUND_DEFAULT;
    bool listener = (m_viewFlags & CHAR_VIEW_CONTROLLED) != 0;
    AvSoundPlayFootstep(m_model, foot, Profession(), surface / 4, m_position, listener);
    AvSoundPlayArmorFoley(0, ItemSoundFlags(3) | ItemSoundFlags(2), m_position, listener);
    Vec3 point = m_position;
    Vec3 found;
    if (m_model && !(m_flags & VIEW_FLAG_GROUND_FAILED) && AvModelGetActionPoint(m_model, FOOT_POINTS[foot], &found))
        point = found;
    uint32_t kind = (m_viewFlags & CHAR_VIEW_BODY_TYPE_6) ? foot : foot + PRINT_KIND_COMMON;
    FootprintAdd({{m_position.x, m_position.y}, m_plane, 0}, point, m_facing, m_scale, kind);
}
