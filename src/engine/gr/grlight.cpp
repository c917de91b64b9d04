// Lights and light zones of grlight.h.
#include "engine/gr/grlight.h"

#include <cstddef>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtransform.h"

namespace {

// One slot is one bit of a 32-bit mask, so valid slot numbers are 0 to 31. The count itself, 32,
// serves as AssignSlot's answer for "no slot".
const uint32_t BIT_COUNT = 32;

// A light holds a slot only when its m_slot names the slot and the slot's owner is that light.
// Either half alone can be out of date: a light that lost its slot keeps the old number, and the
// owner test tells it so.
struct LightSlot {
    uint32_t index;
    const CIGrLight* owner;  // compared with lights, never used to reach one
    TLink<LightSlot> link;
};

// Free slots towards the head, owned ones towards the tail, the most recently used last.
struct SlotTable {
    LightSlot slots[BIT_COUNT];
    TList<LightSlot> order{int32_t(offsetof(LightSlot, link))};
    SlotTable() {
        for (uint32_t i = 0; i < BIT_COUNT; ++i) {
            slots[i].index = i;
            slots[i].owner = nullptr;
            // Linking before the list's end appends, so the first order is 0, 1, ... 31 and slot 0
            // is the first to be given out.
            order.Link(&slots[i], LIST_LINK_BEFORE);
        }
    }
};

SlotTable& Slots() {
    static SlotTable table;
    return table;
}

CIGrLightZone* s_defaultZone = nullptr;  // not counted: lives while lights reference it
// Null only while there is no default zone either: making a default zone fills it in, and a
// current zone that is destroyed hands over to the default one.
CIGrLightZone* s_currentZone = nullptr;  // not counted
uint32_t s_ambient = 0;
// The largest number of lights a single zone gave to one selection since the last
// GrLightFrameStats.
uint32_t s_frameLightCount = 0;
TArray<CIGrLight*> s_found{64};  // the partition query's lights, reused by every selection


// The places of the partition record (for the zones' partitions) and of the zone link in every
// light; lights have one layout, so the offsets are fixed.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
int32_t PartitionOffset() {
    return int32_t(offsetof(CIGrLight, m_partitionRecord));
}

int32_t ZoneLinkOffset() {
    return int32_t(offsetof(CIGrLight, m_zoneLink));
}
#pragma GCC diagnostic pop

CIGrLight* LightOf(HGrLight light) {
    CIGrLight* ptr = static_cast<CIGrLight*>(HandleGet(light, GR_LIGHT_KEY));
    ASSERT_MSG(ptr, "ptr");
    return ptr;
}

// Reads three bytes and leaves the fourth alone. Nothing is clamped, so an intensity above 1 gives
// channels above 1: byte 0x80 at intensity 2 becomes 2 x 128 / 255, about 1.004.
void StoreColor(float* out, const uint8_t* color, float intensity) {
    for (int i = 0; i < 3; ++i)
        out[i] = intensity * float(color[i]) / 255.0f;
}

// Makes the next selection of the light upload it again. An upload carries the light's values as
// they were at that moment, so every setter that changes one has to call this. m_slot is kept, so
// the light takes the same slot back if it is still free.
void ReleaseSlot(CIGrLight* light) {
    ASSERT_MSG(light->m_slot < BIT_COUNT, "bit < BIT_COUNT");
    SlotTable& table = Slots();
    LightSlot* slot = &table.slots[light->m_slot];
    // Another light may have taken the slot since; its ownership must not be disturbed.
    if (slot->owner != light)
        return;
    slot->owner = nullptr;
    table.order.Link(slot, LIST_LINK_AFTER);  // reused first
}

bool IsUnattenuated(float farDist) {
    return farDist == UNATTENUATING_NEAR_DIST;
}

// Tries to keep the light in the zone's partition and returns whether it is there now. On false
// the caller has to put an enabled light into the zone's list, or no selection would find it.
bool ZonePlace(CIGrLightZone* zone, CIGrLight* light) {
    if (light->m_type == GR_LIGHT_DIRECTIONAL || !zone->m_partition)
        return false;
    // A circle of infinite radius has no place in the cells, so a light whose range was just
    // removed is taken out here and goes to the list.
    if (IsUnattenuated(light->m_far)) {
        PartitionRemove(zone->m_partition, light);
        return false;
    }
    PartitionInsertCircle(zone->m_partition, light, light->m_position.x, light->m_position.y, light->m_far);
    return true;
}

// A light already in the list keeps its place. Making sun A, a lamp and then sun B gives the order
// B, A, lamp.
void LinkIntoList(CIGrLightZone* zone, CIGrLight* light) {
    if (light->m_zoneLink.IsLinked())
        return;
    // Directional lights after the head, omni lights before the end: directional ones come first.
    zone->m_lights.Link(light, light->m_type == GR_LIGHT_DIRECTIONAL ? LIST_LINK_AFTER : LIST_LINK_BEFORE);
}

// Puts the light where its present state belongs: an enabled one in either the partition or the
// list, a disabled one in neither. It reads m_enabled, m_type, m_position and m_far, so it has to
// run after they are changed. A light left in both places would be counted twice by ZoneSelect.
void Relink(CIGrLight* light) {
    CIGrLightZone* zone = light->m_zone;
    if (light->m_enabled) {
        if (ZonePlace(zone, light))
            light->m_zoneLink.Unlink();
        else
            LinkIntoList(zone, light);
    } else {
        light->m_zoneLink.Unlink();
        if (zone->m_partition && light->IsOmni())
            PartitionRemove(zone->m_partition, light);
    }
}

// The new zone gets no reference here; the lights made in it bring theirs. When the last of them
// goes, the zone goes too and its destructor clears s_defaultZone, so the next call makes a fresh
// one.
CIGrLightZone* EnsureDefaultZone() {
    if (!s_defaultZone) {
        s_defaultZone = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
        if (!s_currentZone)
            s_currentZone = s_defaultZone;
    }
    return s_defaultZone;
}

CIGrLight* NewLight(CIGrLightZone* zone, uint32_t type) {
    CIGrLight* light = MemNewObject<CIGrLight>(__FILE__, __LINE__);
    light->m_type = type;
    light->m_zone = zone;
    // Balanced by the Release in the light's destructor, which is skipped only for lights marked
    // m_ownedByZone.
    zone->AddRef();
    return light;
}

HGrLight CreateIn(CIGrLightZone* zone, uint32_t type, const uint8_t* color, float intensity) {
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    ASSERT_MSG(type < GR_LIGHTTYPES, "type < GR_LIGHTTYPES");
    CIGrLight* light = NewLight(zone, type);
    StoreColor(light->m_color, color, intensity);
    // A new light holds no slot; slot 0 may still name a freed light at the same address.
    ReleaseSlot(light);
    // New lights start enabled and with infinite range, so this places them in the zone's list
    // even when the zone has a partition. An omni light moves to the partition once it is given a
    // finite far distance.
    Relink(light);
    return HandleCreate(light, "HGrLight", GR_LIGHT_KEY, nullptr, nullptr);
}

void CreatePartition(CIGrLightZone* zone, const PartitionRectF& rect, uint32_t tiles) {
    CPartition* partition = MemNewObject<CPartition>(__FILE__, __LINE__);
    // Tells the partition where each light keeps its PartitionRecord, so it must be set before any
    // light is inserted.
    partition->m_recordOffset = uint32_t(PartitionOffset());
    partition->m_queryStamp = 0;
    // The rectangle and tile count are kept so that GrLightZoneCopy can build an equal partition
    // for the copy.
    zone->m_partitionRect = rect;
    zone->m_partitionTiles = tiles;
    PartitionCreate(partition, rect, tiles);
    zone->m_partition = partition;
}

void DestroyPartition(CIGrLightZone* zone) {
    if (!zone->m_partition)
        return;
    PartitionClear(zone->m_partition);
    MemDeleteObject(zone->m_partition);
    // The null pointer is what ZonePlace, Relink and the light's destructor test before they touch
    // the partition.
    zone->m_partition = nullptr;
}

void SetPartition(CIGrLightZone* zone, const PartitionRectF& rect, uint32_t tiles) {
    DestroyPartition(zone);
    CreatePartition(zone, rect, tiles);
    CIGrLight* next = nullptr;
    for (CIGrLight* light = zone->m_lights.Head(); light; light = next) {
        // Taken before the light is unlinked below, since an unlinked light no longer leads to its
        // successor.
        next = zone->m_lights.Next(light);
        if (light->IsOmni() && !IsUnattenuated(light->m_far)) {
            PartitionInsertCircle(zone->m_partition, light, light->m_position.x, light->m_position.y, light->m_far);
            light->m_zoneLink.Unlink();
        }
    }
}

// Every light the partition's last query met, once each.
void GatherLights(CPartition* partition, TArray<CIGrLight*>* out) {
    // Must follow PartitionQueryRect on the same partition, whose m_results it reads. A light
    // whose circle spans several cells has a tag in each; the first tag met writes the new stamp
    // into the light and the others are then passed over. Lights are appended, so callers empty
    // the array first.
    ++partition->m_queryStamp;
    int32_t stamp = int32_t(partition->m_queryStamp);
    for (PartitionCell* cell : partition->m_results) {
        for (IPartition::Tag* tag = cell->tags.Head(); tag; tag = cell->tags.Next(tag)) {
            CIGrLight* light = static_cast<CIGrLight*>(tag->object);
            if (light->m_queryStamp != stamp) {
                light->m_queryStamp = stamp;
                out->Add(light);
            }
        }
    }
}

// Returns the light's slot, or BIT_COUNT when every slot it could take is in use by the batch. It
// has three outcomes: a slot still held is only marked as recently used, a former slot that is
// free is taken back, and otherwise a slot is searched for. Only the last two queue an upload.
uint32_t AssignSlot(CIGrLight* light, uint32_t deviceId, uint32_t batchMask) {
    SlotTable& table = Slots();
    LightSlot* slot = &table.slots[light->m_slot];
    if (slot->owner == light) {
        table.order.Link(slot, LIST_LINK_BEFORE);
        return slot->index;
    }
    // The former slot now belongs to another light. The search runs from the head, so free and
    // long unused slots come first, and passes over those in the batch, whose contents earlier
    // items still need. With order 0, 1, 2, 3 and batchMask 0x7 it takes slot 3.
    if (slot->owner) {
        slot = nullptr;
        for (LightSlot* s = table.order.Head(); s; s = table.order.Next(s)) {
            if (!(batchMask & (1u << s->index))) {
                slot = s;
                break;
            }
        }
        // Nothing has been changed at this point, so a failed call leaves owners and order as they
        // were.
        if (!slot)
            return BIT_COUNT;
    }
    // This also evicts a previous owner without telling it: that light finds a foreign owner at
    // its next selection and looks for a slot again.
    slot->owner = light;
    table.order.Link(slot, LIST_LINK_BEFORE);
    light->m_slot = slot->index;
    DdiCmdSetLight* cmd = static_cast<DdiCmdSetLight*>(IGrDeviceAllocCommandById(deviceId, 2, sizeof(DdiCmdSetLight)));
    cmd->hdr.type = DDI_CMD_SET_LIGHT;
    cmd->slot = slot->index;
    cmd->type = light->m_type;
    for (int i = 0; i < 3; ++i) {
        cmd->color[i] = light->m_color[i];
        cmd->secondColor[i] = light->m_colorSecondary[i];
    }
    cmd->position[0] = light->m_position.x;
    cmd->position[1] = light->m_position.y;
    cmd->position[2] = light->m_position.z;
    cmd->nearDist = light->m_near;
    cmd->farDist = light->m_far;
    return slot->index;
}

// Tests the cube of half size m_far around the light against the item's box, not the true sphere.
// A lamp at (100, 100, 0) with range 200 reaches x = 300, so a box from 380 to 420 is out of
// range.
bool InRange(const CIGrLight* light, const GrBound* bounds) {
    // Directional lights pass here too: their m_near stays at its infinite default because
    // GrLightSetRange refuses them. Their m_position is a direction and would mean nothing in the
    // box test.
    if (IsUnattenuated(light->m_near))
        return true;
    const float p[3] = {light->m_position.x, light->m_position.y, light->m_position.z};
    const float c[3] = {bounds->m_center.x, bounds->m_center.y, bounds->m_center.z};
    const float e[3] = {bounds->m_boxExtent.x, bounds->m_boxExtent.y, bounds->m_boxExtent.z};
    for (int i = 0; i < 3; ++i) {
        float low = p[i] - light->m_far > c[i] - e[i] ? p[i] - light->m_far : c[i] - e[i];
        float high = p[i] + light->m_far < c[i] + e[i] ? p[i] + light->m_far : c[i] + e[i];
        // The overlap has to have some extent on each axis, so boxes that merely touch do not
        // count. Written as a negation, it also rejects bounds that are NaN.
        if (!(low < high))
            return false;
    }
    return true;
}

// Slot and bits for one light; false when no slot is left outside the batch.
bool TakeLight(CIGrLight* light, uint32_t deviceId, const GrBound* bounds, uint32_t omniAllowed,
               uint32_t* slotMask, uint32_t* batchMask, uint32_t* count) {
    // A light that does not apply to the item is no failure, so the selection goes on with the
    // next one.
    if (!InRange(light, bounds))
        return true;
    if (light->IsOmni() && !omniAllowed)
        return true;
    uint32_t slot = AssignSlot(light, deviceId, *batchMask);
    if (slot == BIT_COUNT)
        return false;
    *slotMask |= 1u << slot;
    *batchMask |= 1u << slot;
    ++*count;
    return true;
}

// Takes the zone's listed lights first and those of its partition after. On false, the lights
// taken up to then stay in both masks and the frame's count is not updated.
bool ZoneSelect(CIGrLightZone* zone, uint32_t deviceId, const GrBound* bounds, uint32_t omniAllowed,
                uint32_t* slotMask, uint32_t* batchMask) {
    uint32_t count = 0;
    for (CIGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light)) {
        // With a partition present, a finite omni light in the list would mean that Relink was
        // missed after a change.
        if (zone->m_partition)
            ASSERT_MSG(!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST,
                       "!light->IsOmni() || light->GetFarDist() == UNATTENUATING_NEAR_DIST");
        if (!TakeLight(light, deviceId, bounds, omniAllowed, slotMask, batchMask, &count))
            return false;
    }
    // The partition holds omni lights only, so there is nothing to query when they are not
    // allowed.
    if (zone->m_partition && omniAllowed) {
        const float r = bounds->m_sphereRadius;
        const float x = bounds->m_center.x;
        const float y = bounds->m_center.y;
        // The query works on whole cells around the item's sphere and can return lights that do
        // not reach it; TakeLight sorts those out with the exact range test.
        PartitionQueryRect(zone->m_partition, PartitionGetCellRect(zone->m_partition, {x - r, y - r, x + r, y + r}));
        s_found.SetCount(0);
        GatherLights(zone->m_partition, &s_found);
        for (CIGrLight* light : s_found) {
            if (!TakeLight(light, deviceId, bounds, omniAllowed, slotMask, batchMask, &count))
                return false;
        }
    }
    // Keeps a maximum rather than a sum: zones giving 3 and 2 lights to an item leave 3.
    if (count > s_frameLightCount)
        s_frameLightCount = count;
    return true;
}

}  // namespace

// The light leaves the list and the partition before it lets go of its zone, because that Release
// may destroy the zone and both structures with it.
CIGrLight::~CIGrLight() {
    m_zoneLink.Unlink();
    if (m_zone) {
        if (m_zone->m_partition && IsOmni())
            PartitionRemove(m_zone->m_partition, this);
        m_partitionRecord.tags.UnlinkAll();
        if (!m_ownedByZone)
            m_zone->Release();
    }
}

CIGrLightZone::CIGrLightZone() : m_lights(ZoneLinkOffset()) {}

CIGrLightZone::~CIGrLightZone() {
    // The default pointer is cleared first, so that a zone which is both default and current
    // leaves a null current zone and not a pointer to itself.
    if (s_defaultZone == this)
        s_defaultZone = nullptr;
    if (s_currentZone == this)
        s_currentZone = s_defaultZone;
    // Freed before the partition is destroyed, since each light's destructor still removes itself
    // from it. These lights hold no zone reference, so they do not release the zone that is being
    // destroyed.
    for (CIGrLight* light : m_ownedLights)
        MemDeleteObject(light);
    m_ownedLights.Clear();
    DestroyPartition(this);
    // Every light holds a reference, so none is left.
    m_lights.UnlinkAll();
}

HGrLight GrLightCreate(uint32_t type, const uint8_t* color, float intensity) {
    // Checked here as well as in CreateIn so that a bad type stops before a default zone is made
    // that no light would reference.
    ASSERT_MSG(type < GR_LIGHTTYPES, "type < GR_LIGHTTYPES");
    return CreateIn(EnsureDefaultZone(), type, color, intensity);
}

HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t* color, float intensity) {
    CIGrLightZone* zonePtr = IGrLightZoneGet(zone);
    ASSERT_MSG(zonePtr, "zonePtr");
    return CreateIn(zonePtr, type, color, intensity);
}

void GrLightSetColor(HGrLight light, const uint8_t* color, float intensity) {
    CIGrLight* ptr = LightOf(light);
    StoreColor(ptr->m_color, color, intensity);
    // Colour has no bearing on where the light is kept, so no Relink is needed.
    ReleaseSlot(ptr);
}

void GrLightSetColorSecondary(HGrLight light, const uint8_t* color, float intensity) {
    CIGrLight* ptr = LightOf(light);
    StoreColor(ptr->m_colorSecondary, color, intensity);
    ReleaseSlot(ptr);
}

void GrLightSetDirection(HGrLight light, const GrVec3& direction, uint32_t throughWorld) {
    CIGrLight* ptr = LightOf(light);
    ASSERT_MSG(ptr->m_type == GR_LIGHT_DIRECTIONAL, "m_type == GR_LIGHT_DIRECTIONAL");
    Vec3 d = direction;
    if (throughWorld) {
        // Only the 3 x 3 part of the matrix is used: a translation must not alter a direction.
        const GrMatrix* m = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
        d = {m->m[0][0] * direction.x + m->m[0][1] * direction.y + m->m[0][2] * direction.z,
             m->m[1][0] * direction.x + m->m[1][1] * direction.y + m->m[1][2] * direction.z,
             m->m[2][0] * direction.x + m->m[2][1] * direction.y + m->m[2][2] * direction.z};
    }
    // Directions come from map data: one without length has no direction to take.
    float lengthSq = d.x * d.x + d.y * d.y + d.z * d.z;
    // The negated comparison catches NaN as well as zero. The infinity test also catches finite
    // components whose squares overflow, such as 1e20. The light then keeps its earlier direction
    // and its slot.
    if (!(lengthSq > 0.0f) || lengthSq == INFINITY) {
        LogMsg(2, "GrLightSetDirection: direction (%g, %g, %g) ignored\n", double(d.x), double(d.y), double(d.z));
        return;
    }
    MathNormalizeFast3(&d);
    ptr->m_position = d;
    ReleaseSlot(ptr);
}

void GrLightSetPosition(HGrLight light, const GrVec3& position, uint32_t throughWorld) {
    CIGrLight* ptr = LightOf(light);
    ASSERT_MSG(ptr->m_type != GR_LIGHT_DIRECTIONAL, "m_type != GR_LIGHT_DIRECTIONAL");
    Vec3 p = position;
    if (throughWorld) {
        // Unlike a direction, a position also takes the translation in the fourth column.
        const GrMatrix* m = GrTransformGetCurrent(GR_TRANSFORM_WORLD);
        p = {m->m[0][0] * position.x + m->m[0][1] * position.y + m->m[0][2] * position.z + m->m[0][3],
             m->m[1][0] * position.x + m->m[1][1] * position.y + m->m[1][2] * position.z + m->m[1][3],
             m->m[2][0] * position.x + m->m[2][1] * position.y + m->m[2][2] * position.z + m->m[2][3]};
    }
    // Compared after the transform, so the same argument under another world matrix still counts
    // as a move. An unmoved light keeps its slot and costs no upload.
    if (p.x == ptr->m_position.x && p.y == ptr->m_position.y && p.z == ptr->m_position.z)
        return;
    ptr->m_position = p;
    ReleaseSlot(ptr);
    Relink(ptr);
}

// The far distance decides between partition and list, while an infinite near distance alone makes
// InRange accept the light everywhere. To remove the range fully, both have to be
// UNATTENUATING_NEAR_DIST.
void GrLightSetRange(HGrLight light, float nearDist, float farDist) {
    CIGrLight* ptr = LightOf(light);
    ASSERT_MSG(ptr->m_type != GR_LIGHT_DIRECTIONAL, "m_type != GR_LIGHT_DIRECTIONAL");
    if (nearDist == ptr->m_near && farDist == ptr->m_far)
        return;
    ptr->m_near = nearDist;
    ptr->m_far = farDist;
    ReleaseSlot(ptr);
    Relink(ptr);
}

void GrLightEnable(HGrLight light) {
    CIGrLight* ptr = LightOf(light);
    // A repeated call must not release the slot, which would cost an upload for an unchanged
    // light.
    if (ptr->m_enabled)
        return;
    ptr->m_enabled = 1;
    Relink(ptr);
    ReleaseSlot(ptr);
}

void GrLightDisable(HGrLight light) {
    CIGrLight* ptr = LightOf(light);
    if (!ptr->m_enabled)
        return;
    // Set before Relink, which reads it to take the light out of both the list and the partition.
    // The slot then goes to the head of the order for another light to use.
    ptr->m_enabled = 0;
    Relink(ptr);
    ReleaseSlot(ptr);
}

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    ASSERT_MSG(PropIsInteractive(), "PropIsInteractive()");
    CIGrLightZone* zone = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
    zone->m_flags = flags;
    return HandleCreate(zone, "HGrLightZone", GR_LIGHT_ZONE_KEY, nullptr, nullptr);
}

CIGrLightZone* IGrLightZoneGet(HGrLightZone zone) {
    return static_cast<CIGrLightZone*>(HandleGet(zone, GR_LIGHT_ZONE_KEY));
}

void GrLightZoneSetCurrent(HGrLightZone zone) {
    CIGrLightZone* ptr = IGrLightZoneGet(zone);
    ASSERT_MSG(ptr, "ptr");
    // Takes no reference; the zone's destructor replaces the pointer, so it does not outlive the
    // zone.
    s_currentZone = ptr;
}

void GrLightZoneResetCurrent() {
    s_currentZone = s_defaultZone;
}

CIGrLightZone* GrLightZoneGetCurrent() {
    return s_currentZone;
}

CIGrLightZone* GrLightZoneGetDefault() {
    return EnsureDefaultZone();
}

void GrLightZoneSetPartition(HGrLightZone zone, const PartitionRectF& rect, uint32_t tilesXy) {
    // A null handle does not create the default zone. One must exist already, through a light made
    // without a zone or GrLightZoneGetDefault, or the assertion fails.
    CIGrLightZone* ptr = zone ? IGrLightZoneGet(zone) : s_defaultZone;
    ASSERT_MSG(ptr, "ptr");
    SetPartition(ptr, rect, tilesXy);
}

CIGrLightZone* GrLightZoneCopy(CIGrLightZone* zone) {
    CIGrLightZone* copy = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
    copy->AddRef();
    copy->m_flags = zone->m_flags;
    copy->m_partitionRect = zone->m_partitionRect;
    copy->m_partitionTiles = zone->m_partitionTiles;
    // Done before any light is copied, so that Relink can put finite omni copies straight into the
    // new partition.
    if (zone->m_partition)
        SetPartition(copy, zone->m_partitionRect, zone->m_partitionTiles);
    auto copyLight = [copy](const CIGrLight* source) {
        // Owned by the copy, without handles: a zone reference from each would keep it alive forever.
        CIGrLight* light = MemNewObject<CIGrLight>(__FILE__, __LINE__);
        light->m_type = source->m_type;
        light->m_zone = copy;
        // Tells the light's destructor not to release a zone reference, as none was taken here.
        // This is why NewLight, which adds one, is not used.
        light->m_ownedByZone = 1;
        copy->m_ownedLights.Add(light);
        for (int i = 0; i < 3; ++i) {
            light->m_color[i] = source->m_color[i];
            light->m_colorSecondary[i] = source->m_colorSecondary[i];
        }
        light->m_position = source->m_position;
        light->m_near = source->m_near;
        light->m_far = source->m_far;
        light->m_enabled = source->m_enabled;
        light->m_slot = source->m_slot;
        // Comes last because the place depends on the type, position, range and enabled state
        // copied above.
        Relink(light);
    };
    for (const CIGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light))
        copyLight(light);
    // Lights in the partition are not in the list, so they need a second pass: a query over the
    // zone's whole rectangle.
    if (zone->m_partition) {
        const PartitionRectF& r = zone->m_partitionRect;
        PartitionQueryRect(zone->m_partition, PartitionGetCellRect(zone->m_partition, r));
        s_found.SetCount(0);
        GatherLights(zone->m_partition, &s_found);
        for (const CIGrLight* light : s_found)
            copyLight(light);
    }
    return copy;
}

// Visits the second zone, then the item's own, then the default one, and stops at the first that
// runs out of slots. `*slotMask` starts from zero for each item while `*batchMask` keeps growing,
// so the caller resets the latter to begin a new batch.
bool GrLightSelect(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* secondZone, const GrBound* bounds,
                   uint32_t omniAllowed, uint32_t* slotMask, uint32_t* batchMask) {
    *slotMask = 0;
    bool ok = true;
    if (secondZone)
        ok = ZoneSelect(secondZone, deviceId, bounds, omniAllowed, slotMask, batchMask);
    CIGrLightZone* own = zone ? zone : s_currentZone;
    // Without a current zone there is no default zone either, so returning here leaves out no
    // lights.
    if (!own)
        return ok;
    // When the item's own zone is the default one, a second visit would only repeat its lights.
    bool skipDefault = own == s_defaultZone || (own->m_flags & GR_LIGHT_ZONE_NO_DEFAULT);
    if (ok)
        ok = ZoneSelect(own, deviceId, bounds, omniAllowed, slotMask, batchMask);
    if (ok && !skipDefault && s_defaultZone)
        ok = ZoneSelect(s_defaultZone, deviceId, bounds, omniAllowed, slotMask, batchMask);
    return ok;
}

bool IGrLightSelect(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* ownZone, const GrBound* bound,
                    uint32_t omniAllowed, uint32_t* selection, GrLightBatch* batch, uint32_t*) {
    // The batch's mask is passed on directly, so slots taken by earlier items of the batch stay
    // protected from being given to other lights.
    return GrLightSelect(deviceId, zone, ownZone, bound, omniAllowed, selection, &batch->slotMask);
}

uint32_t GrLightGetAmbient() {
    return s_ambient;
}

// The use order and every light's m_slot stay as they are, so a light can return to its former
// slot if no other has taken it first, but with a new upload.
void GrLightReleaseSlots() {
    SlotTable& table = Slots();
    for (LightSlot& slot : table.slots)
        slot.owner = nullptr;
}

void GrLightFrameStats() {
    IGrPerfAdd(GR_COUNTER_LIGHTS, s_frameLightCount);
    // Cleared so that the next frame's maximum starts afresh.
    s_frameLightCount = 0;
}

// The index is not checked and must be below 32.
const CIGrLight* GrLightTestSlotOwner(uint32_t slot) {
    return Slots().slots[slot].owner;
}

void GrLightTestSlotOrder(uint32_t order[32]) {
    SlotTable& table = Slots();
    uint32_t i = 0;
    for (LightSlot* s = table.order.Head(); s && i < BIT_COUNT; s = table.order.Next(s))
        order[i++] = s->index;
}

CIGrLight* GrLightTestGet(HGrLight light) {
    return LightOf(light);
}
