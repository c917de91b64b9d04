// The selector pictures of uichselectorart.h.
#include "ui/char/uichselectorart.h"

#include "engine/const/constmission.h"

namespace {

// The index is the region number. The 27 entries cover regions 0 to 26, and several regions share
// a picture.
const uint32_t REGION_PICTURES[] = {
    164400, 164406, 164414, 164418, 164410, 164402, 164422, 164404, 164420,
    164408, 164416, 164412, 256676, 256674, 256670, 256672, 256678, 283980,
    283986, 283982, 283984, 293931, 256674, 283984, 164412, 164400, 164400,
};
const uint32_t REGION_PICTURE_COUNT = sizeof(REGION_PICTURES) / sizeof(REGION_PICTURES[0]);
const uint32_t FALLBACK_REGION = 7;

}  // namespace

const UiArtBand UI_CHAR_SELECTOR_BAND = {200570, 48, 402, 256, 502, 502.0f / 512, 512};

uint32_t UiCharSelectorRegionPicture(bool decoded, uint32_t map) {
    uint32_t region = FALLBACK_REGION;
    // MISSIONS bounds the map before its record is read. Region 5 gives 164402. Region 27 fails
    // the check below and takes entry 7, which is 164404.
    if (decoded && map < MISSIONS)
        region = ConstMissionGetClientData(map)->region;
    if (region >= REGION_PICTURE_COUNT)
        region = FALLBACK_REGION;
    return REGION_PICTURES[region];
}
