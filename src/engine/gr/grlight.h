// Lights and light zones. Lights are directional or omni (point) lights owned by a zone; models are
// lit by their zone's lights and, unless the zone says otherwise, by the default zone's, which takes
// every light made without a zone. Omni lights with a range sit in the zone's spatial partition, so
// that a draw considers only the lights near it. The back end holds 32 light slots per device: a
// light is uploaded (DDI_CMD_SET_LIGHT) only when it takes a slot it did not hold, slots going least
// recently used first, and every draw item gets the mask of the slots that light it.
#pragma once

#include <cmath>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "base/rtl/list.h"
#include "engine/gr/grbound.h"
#include "engine/gr/grmatrix.h"
#include "engine/services/partition.h"

enum EGrLightType : uint32_t {
    GR_LIGHT_DIRECTIONAL = 0,
    GR_LIGHT_OMNI = 1,
    GR_LIGHTTYPES = 2,
};

// The near and far distance of a light without range.
const float UNATTENUATING_NEAR_DIST = INFINITY;

// Bit 0 of a zone's flags: its models do not also see the default zone's lights.
const uint32_t GR_LIGHT_ZONE_NO_DEFAULT = 0x1;

typedef HHandle HGrLight;
typedef HHandle HGrLightZone;

const uint32_t GR_LIGHT_KEY = HandleKey("grlt");
const uint32_t GR_LIGHT_ZONE_KEY = HandleKey("grlz");

class CIGrLightZone;

class CIGrLight : public CHandleObject {
public:
    ~CIGrLight() override;

    bool IsOmni() const { return m_type != GR_LIGHT_DIRECTIONAL; }
    float GetFarDist() const { return m_far; }

    CIGrLightZone* m_zone = nullptr;  // holds a reference
    uint32_t m_type = 0;
    float m_color[3] = {};  // blue, green, red
    float m_colorSecondary[3] = {};
    GrVec3 m_position = {};  // the direction of a directional light
    float m_near = UNATTENUATING_NEAR_DIST;
    float m_far = UNATTENUATING_NEAR_DIST;
    uint32_t m_enabled = 1;
    uint32_t m_slot = 0;  // the back-end slot it last held
    TLink<CIGrLight> m_zoneLink;
    PartitionRecord m_partitionRecord;
    int32_t m_queryStamp = -1;
    uint32_t m_ownedByZone = 0;  // a copy's light: the zone frees it and it holds no zone reference
};

class CIGrLightZone : public CHandleObject {
public:
    CIGrLightZone();
    ~CIGrLightZone() override;

    TList<CIGrLight> m_lights;  // enabled lights not in the partition: directional first, omni after
    uint32_t m_flags = 0;
    CPartition* m_partition = nullptr;  // enabled omni lights of finite range
    PartitionRectF m_partitionRect = {0, 0, 0, 0};
    uint32_t m_partitionTiles = 0;
    TArray<CIGrLight*> m_ownedLights;  // a copy's lights, freed with it
};

// `color`: four bytes in the memory order of an A8R8G8B8 value (blue, green, red, alpha; alpha is
// ignored), each channel stored as intensity x byte / 255.
HGrLight GrLightCreate(uint32_t type, const uint8_t* color, float intensity);
HGrLight GrLightCreateInZone(HGrLightZone zone, uint32_t type, const uint8_t* color, float intensity);
void GrLightSetColor(HGrLight light, const uint8_t* color, float intensity);
void GrLightSetColorSecondary(HGrLight light, const uint8_t* color, float intensity);
// A directional light's direction, normalised; `throughWorld` first turns it by the world transform.
void GrLightSetDirection(HGrLight light, const GrVec3& direction, uint32_t throughWorld);
// An omni light's position; `throughWorld` first transforms it by the world transform.
void GrLightSetPosition(HGrLight light, const GrVec3& position, uint32_t throughWorld);
// An omni light's near and far distance (UNATTENUATING_NEAR_DIST: no range).
void GrLightSetRange(HGrLight light, float nearDist, float farDist);
void GrLightEnable(HGrLight light);
void GrLightDisable(HGrLight light);

HGrLightZone GrLightZoneCreate(uint32_t flags);
// The zone of a handle, or null for a null handle.
CIGrLightZone* IGrLightZoneGet(HGrLightZone zone);
void GrLightZoneSetCurrent(HGrLightZone zone);
// The current zone becomes the default zone.
void GrLightZoneResetCurrent();
CIGrLightZone* GrLightZoneGetCurrent();
// The default zone, made (flags 0, and current when there is none) when it does not exist yet.
CIGrLightZone* GrLightZoneGetDefault();
// Gives `zone` (null: the default zone) a spatial partition over `rect` with cells of `tilesXy`
// tiles; its omni lights of finite range move into it.
void GrLightZoneSetPartition(HGrLightZone zone, const PartitionRectF& rect, uint32_t tilesXy);
// A new zone with copies of all of `zone`'s lights, one reference held for the caller.
CIGrLightZone* GrLightZoneCopy(CIGrLightZone* zone);

// The lights of one draw item within `bounds`: of `secondZone`, of `zone` (null: the current
// zone) and of the default zone unless skipped. Sets `*slotMask` to the item's slots and adds them
// to `*batchMask`; false when a light found no slot outside the batch, the batch then ending
// before the item.
bool GrLightSelect(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* secondZone, const GrBound* bounds,
                   uint32_t omniAllowed, uint32_t* slotMask, uint32_t* batchMask);
// The ambient colour (ARGB) of every draw batch.
uint32_t GrLightGetAmbient();
// Every slot loses its owner, so that every light is uploaded again at its next use: at the end of
// a frame, on validation, read-back and render-target changes.
void GrLightReleaseSlots();
// Once at the end of each frame: the frame's largest per-zone light count to GR_COUNTER_LIGHTS.
void GrLightFrameStats();

// What a draw batch's lights have taken so far.
struct GrLightBatch {
    uint32_t slotMask = 0;
};

// The draw's form of GrLightSelect: `zone` the model's zone, `ownZone` its private zone.
bool IGrLightSelect(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* ownZone, const GrBound* bound,
                    uint32_t omniAllowed, uint32_t* selection, GrLightBatch* batch, uint32_t* scratch);

// For tests: slot `slot`'s owner (null when free) and the slots in use order, head first.
const CIGrLight* GrLightTestSlotOwner(uint32_t slot);
void GrLightTestSlotOrder(uint32_t order[32]);
// For tests: the light object of a handle.
CIGrLight* GrLightTestGet(HGrLight light);
