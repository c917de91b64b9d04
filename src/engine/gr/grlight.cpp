// Lights of grlight.h (interim).
#include "engine/gr/grlight.h"

#include "base/rtl/mem.h"
#include "base/rtl/prop.h"

namespace {

struct DefaultZone {
    CIGrLightZone* zone = nullptr;
    ~DefaultZone() {
        if (zone)
            zone->Release();
    }
};

DefaultZone s_default;

}  // namespace

HGrLightZone GrLightZoneCreate(uint32_t flags) {
    CIGrLightZone* zone = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
    zone->m_flags = flags;
    return HandleCreate(zone, "HGrLightZone", GR_LIGHT_ZONE_KEY, nullptr, nullptr);
}

CIGrLightZone* IGrLightZoneGet(HGrLightZone zone) {
    return static_cast<CIGrLightZone*>(HandleGet(zone, GR_LIGHT_ZONE_KEY));
}

CIGrLightZone* GrLightZoneGetDefault() {
    if (!s_default.zone) {
        s_default.zone = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
        s_default.zone->AddRef();
    }
    return s_default.zone;
}

CIGrLightZone* GrLightZoneCopy(CIGrLightZone* zone) {
    CIGrLightZone* copy = MemNewObject<CIGrLightZone>(__FILE__, __LINE__);
    copy->AddRef();
    copy->m_flags = zone->m_flags;
    return copy;
}

bool IGrLightSelect(uint32_t, CIGrLightZone*, CIGrLightZone*, const GrBound*, uint32_t, uint32_t* selection,
                    GrLightBatch*, uint32_t*) {
    *selection = 0;
    return true;
}

uint32_t IGrLightGetAmbient() {
    return 0;
}

void IGrLightEndSubFrame() {
}

void IGrLightEndFrame() {
}
