// The mission client's message definitions and tables of channel 0 (missionmsg.h); maps, missions,
// manifest types and phases out of range never reach the mission client.
#include <iterator>

#include "base/rtl/log.h"
#include "const/constmission.h"
#include "mission/missioncli.h"
#include "mission/missionmsg.h"

namespace {

// --- Client to server ---
const uint32_t s_send134[] = {134};
// A definition opens with the message's own id, then lists its fields in order. An array that
// holds the id alone, such as 136, describes a message without fields.
const uint32_t s_send135[] = {135};
const uint32_t s_send136[] = {136};
const uint32_t s_send137[] = {137, MSG_S(20), MSG_B(8)};
const uint32_t s_send138[] = {138};
const uint32_t s_send139[] = {139, MSG_U16, MSG_U8};
const uint32_t s_send140[] = {140, MSG_U32};
const uint32_t s_send141[] = {141};
const uint32_t s_send142[] = {142, MSG_B(16)};
const uint32_t s_send143[] = {143, MSG_U8, MSG_U8};
const uint32_t s_send144[] = {144, MSG_U8_ARRAY(112)};
const uint32_t s_send145[] = {145, MSG_U16};
const uint32_t s_send146[] = {146, MSG_U8};
const uint32_t s_send147[] = {147, MSG_U8};
const uint32_t s_send148[] = {148, MSG_U32, MSG_U16, MSG_U8};

// --- Server to client ---
const uint32_t s_recv365[] = {365, MSG_U8};
const uint32_t s_recv366[] = {366};
const uint32_t s_recv367[] = {367};
// Messages 368 and 371 list the same fields in the same order and differ in the id alone.
const uint32_t s_recv368[] = {368, MSG_U32, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U32,
    MSG_U8};
const uint32_t s_recv369[] = {369, MSG_U32};
const uint32_t s_recv370[] = {370, MSG_U32};
const uint32_t s_recv371[] = {371, MSG_U32, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U32,
    MSG_U8};
const uint32_t s_recv372[] = {372, MSG_U32, MSG_U16, MSG_U8, MSG_S(64)};
const uint32_t s_recv373[] = {373, MSG_U32, MSG_U16};
const uint32_t s_recv374[] = {374, MSG_U32, MSG_U16, MSG_U8, MSG_S(64)};
const uint32_t s_recv375[] = {375, MSG_U16, MSG_S(64), MSG_S(6), MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16,
    MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U16, MSG_U32, MSG_U32, MSG_U32, MSG_U8};
const uint32_t s_recv376[] = {376, MSG_U32, MSG_U16, MSG_U8};
const uint32_t s_recv377[] = {377, MSG_U8};
const uint32_t s_recv378[] = {378};
const uint32_t s_recv379[] = {379, MSG_U8, MSG_U8, MSG_U8, MSG_U8};
const uint32_t s_recv380[] = {380, MSG_S(20)};
const uint32_t s_recv381[] = {381};
const uint32_t s_recv382[] = {382, MSG_U32};
const uint32_t s_recv383[] = {383, MSG_S(122), MSG_U8, MSG_U32, MSG_U32};
const uint32_t s_recv384[] = {384, MSG_U32};
const uint32_t s_recv385[] = {385, MSG_S(122), MSG_U8};
const uint32_t s_recv386[] = {386, MSG_S(128), MSG_U32};
const uint32_t s_recv387[] = {387, MSG_S(128), MSG_S(256)};
const uint32_t s_recv388[] = {388, MSG_S(128), MSG_U32};
const uint32_t s_recv389[] = {389};
const uint32_t s_recv390[] = {390, MSG_U32};
const uint32_t s_recv391[] = {391, MSG_B(16), MSG_S(20), MSG_U16, MSG_U8_ARRAY(1024)};
const uint32_t s_recv392[] = {392};
const uint32_t s_recv393[] = {393};
const uint32_t s_recv394[] = {394, MSG_U32};
const uint32_t s_recv395[] = {395, MSG_U8};
// This message is ignored on arrival, yet it keeps its definition because its row in `s_recvDefs`
// needs one.
const uint32_t s_recv396[] = {396, MSG_U16};
const uint32_t s_recv397[] = {397};
const uint32_t s_recv398[] = {398, MSG_U16, MSG_U16, MSG_U32};
const uint32_t s_recv399[] = {399, MSG_U8, MSG_U32};
// The field is declared MSG_U16, but OnRedirect reads it from the record as a full 32-bit word and
// compares that with MISSIONS.
const uint32_t s_recv400[] = {400, MSG_U16};
const uint32_t s_recv401[] = {401, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U32, MSG_S(64), MSG_STRUCT(8), MSG_S(20)};
const uint32_t s_recv402[] = {402, MSG_U16, MSG_U8};
const uint32_t s_recv403[] = {403, MSG_U8};
const uint32_t s_recv404[] = {404, MSG_U32, MSG_V2_1, MSG_U16, MSG_U8, MSG_U8, MSG_B(8)};
const uint32_t s_recv405[] = {405, MSG_U8_ARRAY(1024)};
// The first field has to stay the manifest type, since OnManifest finds it by position through
// FirstField and looks at none of the others.
const uint32_t s_recv406[] = {406, MSG_U8, MSG_U16, MSG_U32};
const uint32_t s_recv407[] = {407, MSG_U8};
const uint32_t s_recv408[] = {408, MSG_W32_5, MSG_U16, MSG_U8, MSG_U32, MSG_U8, MSG_U8};
const uint32_t s_recv409[] = {409, MSG_U32, MSG_U32};
const uint32_t s_recv410[] = {410, MSG_U16};
const uint32_t s_recv411[] = {411, MSG_S(122)};
const uint32_t s_recv412[] = {412, MSG_U32, MSG_U16, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_STRUCT(2), MSG_U8, MSG_U8,
    MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_S(48)};
const uint32_t s_recv413[] = {413};
// After the id come a count of at most 16 and, for each entry, a mission and its value, which
// MissionList mirrors. The loop in OnMissionList runs to `count` with no limit of its own, so this
// 16 and the length of `entries` must change together.
const uint32_t s_recv414[] = {414, MSG_STRUCT(16), MSG_U16, MSG_U32};
const uint32_t s_recv415[] = {415, MSG_U8, MSG_S(122), MSG_S(122), MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv416[] = {416, MSG_U8};
const uint32_t s_recv417[] = {417, MSG_U8, MSG_U8, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv418[] = {418, MSG_U8, MSG_S(122), MSG_S(122)};
const uint32_t s_recv419[] = {419, MSG_W32_5, MSG_U16, MSG_U8, MSG_U32, MSG_U8, MSG_U8, MSG_U32, MSG_V2_1, MSG_U16,
    MSG_U8, MSG_U8, MSG_S(20), MSG_B(8)};
const uint32_t s_recv420[] = {420, MSG_B(24), MSG_U32, MSG_U8, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv421[] = {421, MSG_U8, MSG_U8, MSG_U32, MSG_S(122), MSG_U32, MSG_S(122), MSG_U32, MSG_U8, MSG_U8};
const uint32_t s_recv422[] = {422, MSG_U8};
const uint32_t s_recv423[] = {423, MSG_U8, MSG_U32};
const uint32_t s_recv424[] = {424, MSG_U8, MSG_U32};
const uint32_t s_recv425[] = {425, MSG_U8};
const uint32_t s_recv426[] = {426, MSG_U32};
const uint32_t s_recv427[] = {427, MSG_U16, MSG_U32, MSG_U32, MSG_S(20)};
const uint32_t s_recv428[] = {428, MSG_U16, MSG_U32, MSG_U8, MSG_U8, MSG_U8, MSG_S(20)};
const uint32_t s_recv429[] = {429, MSG_U16, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U8, MSG_U16, MSG_U8, MSG_U32, MSG_U32,
    MSG_S(32), MSG_S(6)};
const uint32_t s_recv430[] = {430, MSG_S(122)};
const uint32_t s_recv431[] = {431, MSG_U32};
const uint32_t s_recv432[] = {432, MSG_U16, MSG_U8, MSG_U32};

// The handler for messages whose values need no range check here: it hands the record on unchanged
// and answers 1, as the checking handlers do once their checks pass.
int OnMessage(const void* record, void*) {
    MissionCliReceive(record);
    return 1;
}

// The first field of a message, which the checks below read.
struct FirstField {
    // The id sits at the start of the record, which lets one struct serve messages 400, 406 and
    // 407 and lets the warnings name the message they drop.
    uint32_t id;
    // A 32-bit word although the definitions declare MSG_U16 for 400 and MSG_U8 for 406 and 407.
    // It is meaningful only for messages that have at least one field.
    uint32_t value;
};

// Message 400: a redirect to the map of the first field.
int OnRedirect(const void* record, void*) {
    const FirstField* msg = static_cast<const FirstField*>(record);
    // MISSIONS itself is already out of range; the last map let through is MISSIONS - 1. On a bad
    // map the handler's result is whatever MsgWarnIgnored returns, and the mission client never
    // sees the record.
    if (msg->value >= MISSIONS)
        return MsgWarnIgnored(msg->id, "map", msg->value);
    MissionCliReceive(record);
    return 1;
}

// Message 406: a map's download manifest of the type of the first field.
int OnManifest(const void* record, void*) {
    const FirstField* msg = static_cast<const FirstField*>(record);
    // With MANIFEST_TYPES at 4, types 0 to 3 go on to the mission client and type 4 is dropped
    // with a warning.
    if (msg->value >= MANIFEST_TYPES)
        return MsgWarnIgnored(msg->id, "manifest type", msg->value);
    MissionCliReceive(record);
    return 1;
}

// Message 407: the manifest phase.
int OnManifestPhase(const void* record, void*) {
    const FirstField* msg = static_cast<const FirstField*>(record);
    // With two phases, 0 and 1 pass and 2 is the first value refused.
    if (msg->value >= MISSION_MANIFEST_PHASES) {
        // A bad phase leaves a line of its own at level 2 in addition to the warning, which the
        // other range checks do not do.
        LogMsg(2, "Invalid manifest phase");
        return MsgWarnIgnored(msg->id, "manifest phase", msg->value);
    }
    MissionCliReceive(record);
    return 1;
}

// Message 414: a list of missions, each with a value.
struct MissionList {
    uint32_t id;
    // The number of entries in use, not the capacity; entries from this index up to 15 are not
    // looked at.
    uint32_t count;
    struct {
        // Each entry takes two 32-bit words, 8 bytes, though the mission is declared MSG_U16. With
        // the id and the count that gives 4 + 4 + 16 * 8 = 136 bytes, the size asserted below.
        uint32_t mission;
        uint32_t value;
    } entries[16];
};
static_assert(sizeof(MissionList) == 136, "mission message 414 is 136 bytes");

int OnMissionList(const void* record, void*) {
    const MissionList* msg = static_cast<const MissionList*>(record);
    // The whole list is checked before any of it is handed on, so the mission client gets either a
    // complete valid list or nothing. An empty list has nothing to check and is passed on as it
    // is.
    for (uint32_t i = 0; i < msg->count; ++i) {
        // One bad entry rejects the message. With a count of 3 and a bad mission in entry 1, entry
        // 0 passes, entry 1 returns with the warning, and entry 2 is never examined. Only the
        // mission is checked, not the value beside it.
        if (msg->entries[i].mission >= MISSIONS)
            return MsgWarnIgnored(msg->id, "mission", msg->entries[i].mission);
    }
    MissionCliReceive(record);
    return 1;
}

// Message 396 is taken and ignored: the mission client has no use for it.
int OnIgnored(const void*, void*) {
    // The same answer as for a message that was handed on, and no warning is written, so the
    // message disappears silently.
    return 1;
}

// Holds one row for each id from 134 to 148. A new definition has no effect until it is listed
// here, because only this array goes into `s_tables`.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send134), MSG_SEND_DEF(s_send135), MSG_SEND_DEF(s_send136), MSG_SEND_DEF(s_send137),
    MSG_SEND_DEF(s_send138), MSG_SEND_DEF(s_send139), MSG_SEND_DEF(s_send140), MSG_SEND_DEF(s_send141),
    MSG_SEND_DEF(s_send142), MSG_SEND_DEF(s_send143), MSG_SEND_DEF(s_send144), MSG_SEND_DEF(s_send145),
    MSG_SEND_DEF(s_send146), MSG_SEND_DEF(s_send147), MSG_SEND_DEF(s_send148),
};
// Pairs each server message with its handler, and this choice alone decides whether values are
// checked. 400, 406, 407 and 414 have checking handlers and 396 is dropped; the rest go through
// OnMessage. A message that gains a field with a limited range needs its handler changed in its
// row.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv365, OnMessage), MSG_RECV_DEF(s_recv366, OnMessage), MSG_RECV_DEF(s_recv367, OnMessage),
    MSG_RECV_DEF(s_recv368, OnMessage), MSG_RECV_DEF(s_recv369, OnMessage), MSG_RECV_DEF(s_recv370, OnMessage),
    MSG_RECV_DEF(s_recv371, OnMessage), MSG_RECV_DEF(s_recv372, OnMessage), MSG_RECV_DEF(s_recv373, OnMessage),
    MSG_RECV_DEF(s_recv374, OnMessage), MSG_RECV_DEF(s_recv375, OnMessage), MSG_RECV_DEF(s_recv376, OnMessage),
    MSG_RECV_DEF(s_recv377, OnMessage), MSG_RECV_DEF(s_recv378, OnMessage), MSG_RECV_DEF(s_recv379, OnMessage),
    MSG_RECV_DEF(s_recv380, OnMessage), MSG_RECV_DEF(s_recv381, OnMessage), MSG_RECV_DEF(s_recv382, OnMessage),
    MSG_RECV_DEF(s_recv383, OnMessage), MSG_RECV_DEF(s_recv384, OnMessage), MSG_RECV_DEF(s_recv385, OnMessage),
    MSG_RECV_DEF(s_recv386, OnMessage), MSG_RECV_DEF(s_recv387, OnMessage), MSG_RECV_DEF(s_recv388, OnMessage),
    MSG_RECV_DEF(s_recv389, OnMessage), MSG_RECV_DEF(s_recv390, OnMessage), MSG_RECV_DEF(s_recv391, OnMessage),
    MSG_RECV_DEF(s_recv392, OnMessage), MSG_RECV_DEF(s_recv393, OnMessage), MSG_RECV_DEF(s_recv394, OnMessage),
    MSG_RECV_DEF(s_recv395, OnMessage), MSG_RECV_DEF(s_recv396, OnIgnored), MSG_RECV_DEF(s_recv397, OnMessage),
    MSG_RECV_DEF(s_recv398, OnMessage), MSG_RECV_DEF(s_recv399, OnMessage), MSG_RECV_DEF(s_recv400, OnRedirect),
    MSG_RECV_DEF(s_recv401, OnMessage), MSG_RECV_DEF(s_recv402, OnMessage), MSG_RECV_DEF(s_recv403, OnMessage),
    MSG_RECV_DEF(s_recv404, OnMessage), MSG_RECV_DEF(s_recv405, OnMessage), MSG_RECV_DEF(s_recv406, OnManifest),
    MSG_RECV_DEF(s_recv407, OnManifestPhase), MSG_RECV_DEF(s_recv408, OnMessage), MSG_RECV_DEF(s_recv409, OnMessage),
    MSG_RECV_DEF(s_recv410, OnMessage), MSG_RECV_DEF(s_recv411, OnMessage), MSG_RECV_DEF(s_recv412, OnMessage),
    MSG_RECV_DEF(s_recv413, OnMessage), MSG_RECV_DEF(s_recv414, OnMissionList), MSG_RECV_DEF(s_recv415, OnMessage),
    MSG_RECV_DEF(s_recv416, OnMessage), MSG_RECV_DEF(s_recv417, OnMessage), MSG_RECV_DEF(s_recv418, OnMessage),
    MSG_RECV_DEF(s_recv419, OnMessage), MSG_RECV_DEF(s_recv420, OnMessage), MSG_RECV_DEF(s_recv421, OnMessage),
    MSG_RECV_DEF(s_recv422, OnMessage), MSG_RECV_DEF(s_recv423, OnMessage), MSG_RECV_DEF(s_recv424, OnMessage),
    MSG_RECV_DEF(s_recv425, OnMessage), MSG_RECV_DEF(s_recv426, OnMessage), MSG_RECV_DEF(s_recv427, OnMessage),
    MSG_RECV_DEF(s_recv428, OnMessage), MSG_RECV_DEF(s_recv429, OnMessage), MSG_RECV_DEF(s_recv430, OnMessage),
    MSG_RECV_DEF(s_recv431, OnMessage), MSG_RECV_DEF(s_recv432, OnMessage),
};
// The counts are taken from the arrays, so adding or removing a row needs no change here. The
// tables point into the static arrays above, which last as long as the program.
const MsgTables s_tables = {s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

// Gives out the same static object on each call, so the caller must not free it. Besides the
// registration below, MissionCliReceive uses it to log a record with its definitions.
const MsgTables* MissionMsgGetTables() {
    return &s_tables;
}

// Registers the tables by pointer; from these rows the handlers above are reached, and through
// them MissionCliReceive.
void MissionMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, MissionMsgGetTables());
}
