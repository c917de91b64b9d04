// The order in which the modules register the game server's catalogue (clientmsg.h).
#include "main/clientmsg.h"

#include <iterator>

#include "client/account/accountmsg.h"
#include "client/agent/agentmsg.h"
#include "client/char/cli/chclimsg.h"
#include "client/cinematic/cinematicmsg.h"
#include "client/comm/commmsg.h"
#include "client/gadget/gadgetmsg.h"
#include "client/guild/guildmsg.h"
#include "client/item/itemmsg.h"
#include "client/mission/missionmsg.h"
#include "client/party/partymsg.h"
#include "client/trade/trademsg.h"

// The order does not follow the ids: trade holds the lowest, 0 to 7 sent and 0 to 9 received, yet
// registers last.
void ClientMsgRegister() {
    AgentMsgRegister();
    CommMsgRegister();
    AccountMsgRegister();
    CharMsgRegister();
    CinematicMsgRegister();
    GadgetMsgRegister();
    GuildMsgRegister();
    ItemMsgRegister();
    MissionMsgRegister();
    PartyMsgRegister();
    TradeMsgRegister();
}

const MsgTables* const* ClientMsgTestGetTables(uint32_t* count) {
    // This repeats the order of ClientMsgRegister by hand, so a module added or moved there must
    // be changed here too. The array is static because the caller keeps a pointer into it after
    // the return.
    static const MsgTables* const s_modules[] = {
        AgentMsgGetTables(),     CommMsgGetTables(),   AccountMsgGetTables(), CharMsgGetTables(),
        CinematicMsgGetTables(), GadgetMsgGetTables(), GuildMsgGetTables(),   ItemMsgGetTables(),
        MissionMsgGetTables(),   PartyMsgGetTables(),  TradeMsgGetTables(),
    };
    *count = uint32_t(std::size(s_modules));
    return s_modules;
}
