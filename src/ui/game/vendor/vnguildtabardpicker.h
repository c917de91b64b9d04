// What the tabard page's pickers share: their messages reach the picker object as calls.
#pragma once

#include "ui/game/vendor/vnguildtabard.h"
#include "ui/uictlbase.h"

// The frame procedure of picker class Picker (a UiCtlBase with Randomize, Write and Read).
template <class Picker>
uint32_t VnGuildTabardPickerProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId != FRAME_MSG_CREATE && hdr->param && *hdr->param) {
        auto* picker = UiCtlInstanceFromParam<Picker>(hdr);
        switch (hdr->msgId) {
        case VN_GUILD_TABARD_PICKER_MSG_RANDOMIZE: picker->Randomize(); return 0;
        case VN_GUILD_TABARD_PICKER_MSG_WRITE: picker->Write(static_cast<GuildCliEmblem*>(result)); return 0;
        case VN_GUILD_TABARD_PICKER_MSG_READ: picker->Read(*static_cast<const GuildCliEmblem*>(data)); return 0;
        default: break;
        }
    }
    return UiCtlInstance<Picker>(hdr, data, result);
}
