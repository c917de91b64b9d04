// The guild client's interim operations (guildcli.h).
#include "guild/guildcli.h"

#include "guild/guildmsg.h"

void GuildCliReceive(const void* record) {
    MsgLogInterim("GuildCliReceive", GuildMsgGetTables(), record);
}
