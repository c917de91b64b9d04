// The drawing helpers of ctl.h.
#include "engine/controls/ctl.h"

#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/gr/grsolid.h"

namespace {

// Fills a rectangle of a frame's content with one colour: makes a solid material, adds it to the
// given layer, then closes its own handle.
const uint32_t SOLID_MATERIAL_FLAGS = 992;

}  // namespace

void CtlContentAddSolid(uint32_t frameId, const MathRect& rect, uint32_t color, uint32_t layer, HGrModel* out) {
    HGrMaterial material = GrMaterialCreateSolid(color, SOLID_MATERIAL_FLAGS, 0);
    FrameContentAddMaterial(frameId, rect, material, Vec2{0, 0}, Vec2{1, 1}, layer, out);
    HandleClose(material);
}
