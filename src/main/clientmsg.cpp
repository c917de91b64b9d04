// The order in which the modules register the game server's catalogue (clientmsg.h).
#include "main/clientmsg.h"

#include <iterator>

#include "account/accountmsg.h"
#include "char/cli/chclimsg.h"
#include "cinematic/cinematicmsg.h"
#include "comm/commmsg.h"
#include "engine/agent/agentmsg.h"
#include "gadget/gadgetmsg.h"
#include "guild/guildmsg.h"
#include "item/itemmsg.h"
#include "mission/missionmsg.h"
#include "party/partymsg.h"
#include "trade/trademsg.h"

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
    static const MsgTables* const s_modules[] = {
        AgentMsgGetTables(),     CommMsgGetTables(),   AccountMsgGetTables(), CharMsgGetTables(),
        CinematicMsgGetTables(), GadgetMsgGetTables(), GuildMsgGetTables(),   ItemMsgGetTables(),
        MissionMsgGetTables(),   PartyMsgGetTables(),  TradeMsgGetTables(),
    };
    *count = uint32_t(std::size(s_modules));
    return s_modules;
}
