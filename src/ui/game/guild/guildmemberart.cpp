// The painter of a guild member row's menu button and the entries of its menu (guildrosterint.h).
#include "engine/frame/frcontent.h"
#include "ui/game/guild/guildrosterint.h"
#include "ui/game/party/ptart.h"
#include "ui/uictldropmenu.h"

namespace {

// Provides the frame procedures for a member row's drop menu: one draws the button from an image
// list that all rows share, the other gives the entries a minimum height. Each names the matching
// drop menu procedure as its base and steps in only for measuring and, for the button, drawing.
const PtArtList GUILD_ART_MENU_BUTTON = {19, 7, 18, {32, 16}, {64, 32}, 151338, 3};
const uint32_t IMAGE_ENABLED = 0;
const uint32_t IMAGE_DISABLED = 2;
const Vec2 BUTTON_SIZE = {32, 16};
const float ENTRY_MIN_HEIGHT = 16;

HFrameImageList s_backgroundImageList;

const PtArtClassList MEMBER_ART_LISTS[] = {
    {&s_backgroundImageList, &GUILD_ART_MENU_BUTTON, "!s_backgroundImageList", "s_backgroundImageList"},
};

void DrawButton(uint32_t frameId, const FrameMsgDrawLayer& draw) {
    // Only the closed and open parts have art here; a request to draw another part adds nothing.
    if (draw.value1 != UI_CTL_DROP_MENU_PART_CLOSED && draw.value1 != UI_CTL_DROP_MENU_PART_OPEN)
        return;
    uint32_t image = FrameIsEnabled(frameId) ? IMAGE_ENABLED : IMAGE_DISABLED;
    FrameContentAddImageListImage(frameId, draw.rect, s_backgroundImageList, image, draw.layer, draw.outModel);
}

}  // namespace

uint32_t GuildMemberArtProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Runs before the switch because the shared image list is managed through it; a message it
    // takes goes no further.
    if (PtArtClassMessage(hdr->msgId, MEMBER_ART_LISTS))
        return 0;
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc; return 0;
    case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = BUTTON_SIZE; return 0;
    case FRAME_MSG_DRAW: DrawButton(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)); return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

uint32_t GuildMemberMenuEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuEntryProc; return 0;
    case FRAME_MSG_MEASURE: {
        // The base measures first and the height is then raised if needed: 12 becomes 16, while 20
        // stays 20. The width is left as measured.
        FrameDefProc(hdr, data, result);
        Vec2* size = static_cast<FrameMsgMeasure*>(data)->result;
        if (size->y < ENTRY_MIN_HEIGHT)
            size->y = ENTRY_MIN_HEIGHT;
        return 0;
    }
    default: return FrameDefProc(hdr, data, result);
    }
}
