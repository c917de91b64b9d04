// Lights and light zones, as far as the devices, models and draws need them. Interim: the light
// module is not built yet. Light zones exist as objects models hold, but no zone has lights, so
// every selection succeeds with no slot, nothing is uploaded and the ambient colour is 0.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/gr/grbound.h"

typedef HHandle HGrLightZone;

const uint32_t GR_LIGHT_ZONE_KEY = HandleKey("grlz");

class CIGrLightZone : public CHandleObject {
public:
    uint32_t m_flags = 0;
};

// A light zone of `flags`.
HGrLightZone GrLightZoneCreate(uint32_t flags);
// The zone of a handle, or null for a null handle.
CIGrLightZone* IGrLightZoneGet(HGrLightZone zone);
// The default light zone every model also sees; the module keeps it alive.
CIGrLightZone* GrLightZoneGetDefault();
// A new zone with copies of `zone`'s lights, one reference held for the caller.
CIGrLightZone* GrLightZoneCopy(CIGrLightZone* zone);
// What a draw batch's lights have taken so far.
struct GrLightBatch {
    uint32_t slotMask = 0;
};

// Chooses the lights of one draw item lit by its two zones within `bound`: its light selection
// into `*selection`, accumulated into `*batch`; false when they do not fit the batch, which then
// ends before the item. Interim: no zone has lights, so true with no selection.
bool IGrLightSelect(uint32_t deviceId, CIGrLightZone* zone, CIGrLightZone* ownZone, const GrBound* bound,
                    uint32_t omniAllowed, uint32_t* selection, GrLightBatch* batch, uint32_t* scratch);
// The ambient colour (ARGB) of every draw batch.
uint32_t IGrLightGetAmbient();
// The lights' per-sub-frame marks go (the device closed a sub-frame). Interim: no lights.
void IGrLightEndSubFrame();
// Adds the frame's light count to its performance counter. Interim: no lights.
void IGrLightEndFrame();
