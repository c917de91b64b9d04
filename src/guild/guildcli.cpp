// The guild client's interim operations (guildcli.h).
#include "guild/guildcli.h"

#include "base/rtl/log.h"
#include "guild/guildmsg.h"

void GuildCliReceive(const void* record) {
    // The record comes untyped, so the guild tables go along to describe its id and fields.
    MsgLogInterim("GuildCliReceive", GuildMsgGetTables(), record);
}

void GuildCliClearOwnGuild() {
    LogMsg(0, "GuildCliClearOwnGuild (interim)");
}

void GuildCliReleaseGuilds() {
    LogMsg(0, "GuildCliReleaseGuilds (interim)");
}
