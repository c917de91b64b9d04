// The interim operations of guildinterim.h.
#include "ui/game/guild/guildinterim.h"

uint32_t GuildWindowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return FrameDefProc(hdr, data, result);
}
