// The interim operations the gadget client calls (gadgetinterim.h).
#include "gadget/gadgetinterim.h"

#include "base/rtl/log.h"

void CompositePaintEmblem(HGrTexture, uint32_t, const uint32_t*, uint32_t color) {
    LogMsg(0, "CompositePaintEmblem (interim) %u", color);
}
