// The guild status page of guildstatus.h.
#include "engine/frame/frform.h"
#include "ui/game/guild/guildstatus.h"
#include "ui/uictlborder.h"
#include "ui/uiforms.h"

// On create, makes both panels under the names their form entries use, pushes a border class onto
// each, and loads the form last, when the children it places exist. Each message, create included,
// then goes to FrameDefProc.
uint32_t GuildStatusPageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        uint32_t page = hdr->frameId;
        uint32_t motd = FrameCreate(page, 0, GUILD_STATUS_PAGE_CHILD_MOTD, GuildMotdProc, nullptr, L"MOTD");
        FramePushClass(motd, UiCtlBorderProc, 0);
        uint32_t history = FrameCreate(page, 0, GUILD_STATUS_PAGE_CHILD_HISTORY, GuildHistoryProc, nullptr, L"History");
        FramePushClass(history, UiCtlBorderProc, 0);
        FrameLoadForm(page, UI_FORM_GUILD_STATUS);
    }
    return FrameDefProc(hdr, data, result);
}
