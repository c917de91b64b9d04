// The party tags of gmviewint.h: in outposts, each group's leader among the other players carries
// a tag with the group's size, so that a player looking for a party sees who leads one.
#include "base/rtl/array.h"
#include "client/agentview/avapi.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/agenttext/atparty.h"
#include "ui/game/gmviewint.h"

namespace {

// Outposts of the first world map, and of these types or flags, show no tags.
const uint32_t WORLD_WITHOUT_TAGS = 1;
const uint32_t TYPE_WITHOUT_TAGS_A = 19;
const uint32_t TYPE_WITHOUT_TAGS_B = 13;
const uint32_t FLAGS_WITHOUT_TAGS = 0x80010;

// The players' characters in view; a player's own agent is left out of its list.
const uint32_t KINDS_PLAYERS_OBSERVER = 0x100;
const uint32_t KINDS_PLAYERS = 0x2000100;

const uint32_t TAG_STYLE = 0x100;
const int32_t TAG_DEPTH = -7;
// A group of one is its leader alone.
const uint32_t GROUP_ALONE = 1;
const uint32_t COLOR_ALONE = 0xFFFFFFFF;
const uint32_t COLOR_GROUP = 0xFF00FFFF;

bool ShowsPartyTags(const GmViewMap& map) {
    return map.record && map.Outpost() && map.World() != WORLD_WITHOUT_TAGS && map.Type() != TYPE_WITHOUT_TAGS_A &&
           map.Type() != TYPE_WITHOUT_TAGS_B && !(map.Flags() & FLAGS_WITHOUT_TAGS);
}

void TagPlayer(uint32_t view, uint32_t player) {
    const AgentId agent = CharCliPlayerGetAgent(player);
    // A player out of view has no agent, and so no tag to renew.
    if (!agent || !AtCheckAgent(agent, "GmView: party tag"))
        return;
    const uint32_t code = AT_PARTY_CHILD_BASE + agent;
    IGmViewDestroyChildren(view, code);
    uint32_t leader = 0;
    uint32_t size = 0;
    CharCliPlayerGetGroup(player, &leader, &size);
    if (!AvValidate(agent) || leader != player || player == MissionCliGetPlayerId())
        return;
    AtPartyInfo info = {player, size, size == GROUP_ALONE ? COLOR_ALONE : COLOR_GROUP};
    FrameSetDepth(FrameCreate(view, TAG_STYLE, code, AtPartyProc, &info, nullptr), TAG_DEPTH);
}

}  // namespace

void IGmViewCreatePartyTags(uint32_t view, const GmViewMap& map) {
    if (!ShowsPartyTags(map))
        return;
    TArray<AgentId> agents;
    AvEnumAgents(map.observer ? KINDS_PLAYERS_OBSERVER : KINDS_PLAYERS, &agents);
    for (AgentId agent : agents) {
        if (const uint32_t player = AvCharGetPlayerId(agent))
            TagPlayer(view, player);
    }
}

void IGmViewTagPlayer(uint32_t view, const GmViewMap& map, uint32_t player) {
    if (player && ShowsPartyTags(map))
        TagPlayer(view, player);
}
