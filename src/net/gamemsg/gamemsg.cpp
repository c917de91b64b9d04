// The registration of the game server's catalogue (gamemsg.h).
#include "net/gamemsg/gamemsg.h"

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

namespace {

// The elements are results of calls, so the array is filled while this file's globals are
// initialised; its order is the order of registration.
const MsgTables* const s_modules[] = {
    AgentMsgGetTables(),   CommMsgGetTables(),  AccountMsgGetTables(), CharMsgGetTables(),
    CinematicMsgGetTables(), GadgetMsgGetTables(), GuildMsgGetTables(), ItemMsgGetTables(),
    MissionMsgGetTables(), PartyMsgGetTables(), TradeMsgGetTables(),
};

}  // namespace

void GameMsgRegister() {
    // One call per module adds that module's send and receive definitions, with their counts, to
    // the same channel.
    for (const MsgTables* tables : s_modules)
        MsgChannelRegister(MSG_CHANNEL_GAME, nullptr, tables->sendDefs, tables->sendCount, tables->recvDefs,
                           tables->recvCount);
}

// Hands out the static array itself, which the caller must not free; the count comes from its
// size.
const MsgTables* const* GameMsgTestGetTables(uint32_t* count) {
    *count = uint32_t(std::size(s_modules));
    return s_modules;
}
