// The border art of the inventory's panels (invint.h).
#include "base/rtl/file.h"
#include "engine/frame/frcontent.h"
#include "ui/game/inventory/invbag.h"
#include "ui/game/inventory/invint.h"

namespace {

// A 3 x 3 border of 32 x 32 cells, our own art.
const uint32_t PANEL_BORDER_ART = 410120;
const uint32_t PANEL_BORDER_PASS = 0x20;
const uint32_t PANEL_BORDER_LAYER = 5;
const uint32_t PANEL_BORDER_TEX_OP = 7;

}  // namespace

void IInvDrawPanelBorder(uint32_t frameId, uint32_t style, const void* draw) {
    const auto& pass = *static_cast<const FrameMsgDraw*>(draw);
    if (!(pass.invalidLayers & PANEL_BORDER_PASS) || (style & INV_BAG_CONTINUOUS))
        return;
    wchar_t art[FILE_ID_NAME_CHARS];
    FileMakeIdName(PANEL_BORDER_ART, art);
    FrameContentAddArtBorder(frameId, pass.window, art, FrameArtDims{32, 32}, PANEL_BORDER_TEX_OP, 0,
                             PANEL_BORDER_LAYER, nullptr);
}
