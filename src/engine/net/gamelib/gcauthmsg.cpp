// The login server's message catalogue (channel 3): the definitions of every message in both
// directions, registered with the login link's handlers (gcint.h).
#include <iterator>

#include "base/rtl/assertion.h"
#include "engine/net/gamelib/gcauthmsg.h"
#include "engine/net/msg/msg.h"

namespace {

// --- Client to server ---
const uint32_t s_send0[] = {0, MSG_U32};
// In each definition the first word is the message id and the rest describe the fields in the
// order they are sent. Both strings here have 32 characters, the size of the buffers that
// SendHello fills.
const uint32_t s_send1[] = {1, MSG_S(32), MSG_S(32)};
// SendHello supplies the build number and the 16 bytes of the machine id.
const uint32_t s_send2[] = {2, MSG_U32, MSG_B(16)};
const uint32_t s_send3[] = {3, MSG_U32, MSG_S(64), MSG_B9(20), MSG_S(26)};
// The ids have gaps: 4, 18, 19 and 47 are not defined for sending.
const uint32_t s_send5[] = {5, MSG_U32, MSG_U32, MSG_B9(20), MSG_B9(20), MSG_S(64)};
const uint32_t s_send6[] = {6, MSG_U32, MSG_U32};
const uint32_t s_send7[] = {7, MSG_U32, MSG_S(20)};
const uint32_t s_send8[] = {8, MSG_U32, MSG_S(20)};
const uint32_t s_send9[] = {9, MSG_U32, MSG_S(20), MSG_U8_ARRAY(64)};
const uint32_t s_send10[] = {10, MSG_U32, MSG_S(20)};
const uint32_t s_send11[] = {11, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send12[] = {12, MSG_U32, MSG_U32, MSG_B(16)};
const uint32_t s_send13[] = {13, MSG_U32};
const uint32_t s_send14[] = {14, MSG_U32};
// A byte array takes two argument words, its length and its address, while the fixed block after
// it takes one. OnAccepted therefore passes four words for this message: the id, the size, the
// system information and the machine id. The size of that structure must not exceed 92 bytes.
const uint32_t s_send15[] = {15, MSG_U8_ARRAY(92), MSG_B(16)};
const uint32_t s_send16[] = {16, MSG_U32};
const uint32_t s_send17[] = {17, MSG_S(256)};
const uint32_t s_send20[] = {20, MSG_U32, MSG_U32, MSG_S(64), MSG_S(64), MSG_S(256)};
const uint32_t s_send21[] = {21, MSG_U32};
const uint32_t s_send22[] = {22, MSG_U32};
const uint32_t s_send23[] = {23, MSG_U32};
const uint32_t s_send24[] = {24, MSG_U32, MSG_S(64)};
const uint32_t s_send25[] = {25, MSG_U32, MSG_U32, MSG_B9(20), MSG_B9(20)};
const uint32_t s_send26[] = {26, MSG_U32, MSG_U32, MSG_S(20), MSG_S(20)};
const uint32_t s_send27[] = {27, MSG_U32, MSG_B(16), MSG_S(20)};
const uint32_t s_send28[] = {28, MSG_U32, MSG_S(26)};
const uint32_t s_send29[] = {29, MSG_U32, MSG_U32};
const uint32_t s_send30[] = {30, MSG_U32, MSG_U32, MSG_S(26)};
const uint32_t s_send31[] = {31, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(64), MSG_S(16),
    MSG_S(256), MSG_S(32), MSG_S(28), MSG_S(28), MSG_S(32), MSG_S(32), MSG_S(28), MSG_S(4), MSG_S(32), MSG_S(4),
    MSG_S(28), MSG_S(12), MSG_S(20), MSG_S(64)};
const uint32_t s_send32[] = {32, MSG_U32, MSG_U8_ARRAY(512)};
const uint32_t s_send33[] = {33, MSG_U32, MSG_U32};
const uint32_t s_send34[] = {34, MSG_U32};
// Carries the profile checksum that OnGreeting sends.
const uint32_t s_send35[] = {35, MSG_U32};
const uint32_t s_send36[] = {36, MSG_U32, MSG_S(64), MSG_S(16)};
const uint32_t s_send37[] = {37, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_B(16)};
const uint32_t s_send38[] = {38, MSG_U8};
const uint32_t s_send39[] = {39, MSG_U32};
const uint32_t s_send40[] = {40, MSG_U32, MSG_S(28), MSG_S(28), MSG_S(32), MSG_S(32), MSG_S(12), MSG_S(28),
    MSG_S(28)};
const uint32_t s_send41[] = {41, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send42[] = {42, MSG_U32, MSG_S(20), MSG_S(20)};
const uint32_t s_send43[] = {43, MSG_U32, MSG_U32_ARRAY(128), MSG_U32_ARRAY(128)};
const uint32_t s_send44[] = {44, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(32), MSG_S(64),
    MSG_S(64), MSG_S(28), MSG_S(4), MSG_S(4), MSG_S(12), MSG_S(8), MSG_S(32), MSG_S(28), MSG_S(64), MSG_S(64),
    MSG_S(10), MSG_S(6), MSG_U32_ARRAY(128), MSG_U32_ARRAY(128)};
const uint32_t s_send45[] = {45, MSG_U32};
// A definition of the id alone: the message has no fields.
const uint32_t s_send46[] = {46};
const uint32_t s_send48[] = {48, MSG_U32};
const uint32_t s_send49[] = {49, MSG_U32};
const uint32_t s_send50[] = {50, MSG_U32, MSG_S(10)};
const uint32_t s_send51[] = {51, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_S(18)};
const uint32_t s_send52[] = {52, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_send53[] = {53, MSG_U32};
// The same strings as message 44, but with a 256-byte block ahead of them and without the
// 6-character string before the arrays. A change to the shared fields has to be made in both.
const uint32_t s_send54[] = {54, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_B(256), MSG_S(32),
    MSG_S(64), MSG_S(64), MSG_S(28), MSG_S(4), MSG_S(4), MSG_S(12), MSG_S(8), MSG_S(32), MSG_S(28), MSG_S(64),
    MSG_S(64), MSG_S(10), MSG_U32_ARRAY(128), MSG_U32_ARRAY(128)};
const uint32_t s_send55[] = {55, MSG_U32, MSG_S(20), MSG_S(20)};
const uint32_t s_send56[] = {56, MSG_U32, MSG_B(16), MSG_B(16), MSG_S(20)};

// --- Server to client ---
const uint32_t s_recv0[] = {0, MSG_U32};
// A handler gets the decoded fields as a record and casts it to the message's own type. Changing a
// field here means changing that type as well, since nothing compares the two.
const uint32_t s_recv1[] = {1, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv2[] = {2, MSG_U32, MSG_U32};
const uint32_t s_recv3[] = {3, MSG_U32, MSG_U32};
// The text goes with the transaction whose serial stands before it.
const uint32_t s_recv4[] = {4, MSG_U32, MSG_S(2048)};
const uint32_t s_recv6[] = {6, MSG_U32, MSG_B(8), MSG_B(8), MSG_B(8), MSG_B(8), MSG_U32};
// The last field is the character summary, at most 64 bytes. OnCharacter stores it together with
// its length.
const uint32_t s_recv7[] = {7, MSG_U32, MSG_B(16), MSG_U32, MSG_S(20), MSG_U8_ARRAY(64)};
// The 24-byte block is a socket address, the size of ExeSockAddr; OnAddress copies it out
// unchanged.
const uint32_t s_recv8[] = {8, MSG_U32, MSG_U32, MSG_B(24), MSG_U32};
const uint32_t s_recv9[] = {9, MSG_U32, MSG_U32, MSG_U32, MSG_B(24), MSG_U32};
const uint32_t s_recv10[] = {10, MSG_U32, MSG_U32, MSG_B(16), MSG_S(20)};
// The 16-byte id and the two 20-character names make up most of the 100-byte event that
// OnContactNames posts.
const uint32_t s_recv11[] = {11, MSG_U32, MSG_B(16), MSG_S(20), MSG_S(20)};
const uint32_t s_recv12[] = {12, MSG_U32, MSG_S(20), MSG_S(256)};
const uint32_t s_recv13[] = {13, MSG_U32, MSG_U32, MSG_S(256), MSG_S(256)};
const uint32_t s_recv14[] = {14, MSG_U32, MSG_U32, MSG_U8_ARRAY(32)};
// Must stay the same as message 18 apart from the id, because both are read as one record type by
// AddContact.
const uint32_t s_recv16[] = {16, MSG_U32, MSG_U32, MSG_B(16), MSG_S(20), MSG_S(20), MSG_S(256)};
const uint32_t s_recv17[] = {17, MSG_U32, MSG_U32, MSG_U32, MSG_B(8), MSG_B(8), MSG_B(16), MSG_B(16), MSG_U32,
    MSG_U8_ARRAY(200), MSG_U8, MSG_U32};
const uint32_t s_recv18[] = {18, MSG_U32, MSG_U32, MSG_B(16), MSG_S(20), MSG_S(20), MSG_S(256)};
const uint32_t s_recv19[] = {19, MSG_U32};
// A serial and the status, which OnAccountStatus passes to the waiting transaction and then keeps.
const uint32_t s_recv20[] = {20, MSG_U32, MSG_U32};
const uint32_t s_recv21[] = {21, MSG_U32, MSG_B(8), MSG_B(8), MSG_U32, MSG_U32, MSG_U32};
// The array brings its own length, and OnAuthData copies just that many bytes.
const uint32_t s_recv22[] = {22, MSG_U32, MSG_U8_ARRAY(2048)};
// Has no serial, because a profile belongs to the link and not to a transaction. One message holds
// up to 4096 bytes, so the largest transfer of 32776 bytes takes nine messages and an empty one to
// end it.
const uint32_t s_recv23[] = {23, MSG_U8_ARRAY(4096)};
const uint32_t s_recv24[] = {24, MSG_U32, MSG_B(8), MSG_B(8), MSG_U8_ARRAY(200)};
// A serial, then up to 11 entries of two bytes each. OnDistricts checks the index in each entry,
// since the definition limits how many there are but not what they contain.
const uint32_t s_recv26[] = {26, MSG_U32, MSG_STRUCT(11), MSG_U8, MSG_U8};
// OnFinal reads the serial and the error from here and gives the whole record to the transaction.
const uint32_t s_recv27[] = {27, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv28[] = {28, MSG_U32, MSG_U32};
const uint32_t s_recv29[] = {29, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv30[] = {30, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32, MSG_U32};
const uint32_t s_recv31[] = {31, MSG_U32, MSG_U32_ARRAY(16), MSG_U32_ARRAY(16)};
// Must stay the same as message 33 apart from the id; OnNotice reads both and tells them apart by
// the id.
const uint32_t s_recv32[] = {32, MSG_U32, MSG_U16, MSG_U8, MSG_U8, MSG_S(20)};
const uint32_t s_recv33[] = {33, MSG_U32, MSG_U16, MSG_U8, MSG_U8, MSG_S(20)};
const uint32_t s_recv34[] = {34, MSG_U32, MSG_B(12)};
const uint32_t s_recv35[] = {35, MSG_U32, MSG_U32, MSG_B(16), MSG_B(16), MSG_B(16), MSG_S(16)};
const uint32_t s_recv36[] = {36, MSG_U32, MSG_U32, MSG_U32, MSG_S(4), MSG_S(20), MSG_S(16)};
const uint32_t s_recv38[] = {38, MSG_U32, MSG_U32};

// Ordered by id but without room for the gaps, so a position is not an id: message 5 stands at
// index 4. The id is taken from the first word of each definition.
const MsgSendDef s_sendDefs[] = {
    MSG_SEND_DEF(s_send0), MSG_SEND_DEF(s_send1), MSG_SEND_DEF(s_send2), MSG_SEND_DEF(s_send3),
    MSG_SEND_DEF(s_send5), MSG_SEND_DEF(s_send6), MSG_SEND_DEF(s_send7), MSG_SEND_DEF(s_send8),
    MSG_SEND_DEF(s_send9), MSG_SEND_DEF(s_send10), MSG_SEND_DEF(s_send11), MSG_SEND_DEF(s_send12),
    MSG_SEND_DEF(s_send13), MSG_SEND_DEF(s_send14), MSG_SEND_DEF(s_send15), MSG_SEND_DEF(s_send16),
    MSG_SEND_DEF(s_send17), MSG_SEND_DEF(s_send20), MSG_SEND_DEF(s_send21), MSG_SEND_DEF(s_send22),
    MSG_SEND_DEF(s_send23), MSG_SEND_DEF(s_send24), MSG_SEND_DEF(s_send25), MSG_SEND_DEF(s_send26),
    MSG_SEND_DEF(s_send27), MSG_SEND_DEF(s_send28), MSG_SEND_DEF(s_send29), MSG_SEND_DEF(s_send30),
    MSG_SEND_DEF(s_send31), MSG_SEND_DEF(s_send32), MSG_SEND_DEF(s_send33), MSG_SEND_DEF(s_send34),
    MSG_SEND_DEF(s_send35), MSG_SEND_DEF(s_send36), MSG_SEND_DEF(s_send37), MSG_SEND_DEF(s_send38),
    MSG_SEND_DEF(s_send39), MSG_SEND_DEF(s_send40), MSG_SEND_DEF(s_send41), MSG_SEND_DEF(s_send42),
    MSG_SEND_DEF(s_send43), MSG_SEND_DEF(s_send44), MSG_SEND_DEF(s_send45), MSG_SEND_DEF(s_send46),
    MSG_SEND_DEF(s_send48), MSG_SEND_DEF(s_send49), MSG_SEND_DEF(s_send50), MSG_SEND_DEF(s_send51),
    MSG_SEND_DEF(s_send52), MSG_SEND_DEF(s_send53), MSG_SEND_DEF(s_send54), MSG_SEND_DEF(s_send55),
    MSG_SEND_DEF(s_send56),
};

// The receive definitions by id, as {words, word count}; the handlers are the login link's.
const MsgSendDef s_recvFields[GC_AUTH_RECV_IDS] = {
    MSG_SEND_DEF(s_recv0), MSG_SEND_DEF(s_recv1), MSG_SEND_DEF(s_recv2), MSG_SEND_DEF(s_recv3),
    MSG_SEND_DEF(s_recv4), {nullptr, 0}, MSG_SEND_DEF(s_recv6), MSG_SEND_DEF(s_recv7),
    MSG_SEND_DEF(s_recv8), MSG_SEND_DEF(s_recv9), MSG_SEND_DEF(s_recv10), MSG_SEND_DEF(s_recv11),
    MSG_SEND_DEF(s_recv12), MSG_SEND_DEF(s_recv13), MSG_SEND_DEF(s_recv14), {nullptr, 0},
    MSG_SEND_DEF(s_recv16), MSG_SEND_DEF(s_recv17), MSG_SEND_DEF(s_recv18), MSG_SEND_DEF(s_recv19),
    MSG_SEND_DEF(s_recv20), MSG_SEND_DEF(s_recv21), MSG_SEND_DEF(s_recv22), MSG_SEND_DEF(s_recv23),
    MSG_SEND_DEF(s_recv24), {nullptr, 0}, MSG_SEND_DEF(s_recv26), MSG_SEND_DEF(s_recv27),
    MSG_SEND_DEF(s_recv28), MSG_SEND_DEF(s_recv29), MSG_SEND_DEF(s_recv30), MSG_SEND_DEF(s_recv31),
    MSG_SEND_DEF(s_recv32), MSG_SEND_DEF(s_recv33), MSG_SEND_DEF(s_recv34), MSG_SEND_DEF(s_recv35),
    MSG_SEND_DEF(s_recv36), {nullptr, 0}, MSG_SEND_DEF(s_recv38),
};

// The receive definitions joined with their handlers, packed without gaps. It is filled at
// registration, because the handlers belong to the login link and arrive as a parameter.
MsgRecvDef s_recvDefs[GC_AUTH_RECV_IDS];
// How many entries at the front of s_recvDefs are filled.
uint32_t s_recvCount = 0;

}  // namespace

// Pairs each definition with the handler of the same id and registers both directions for the
// channel. The handler table must be indexed by id, just as s_recvFields is.
void GcAuthTablesRegister(const MsgRecvHandler handlers[GC_AUTH_RECV_IDS]) {
    // Starts over, so registering again after an unregister refills the table instead of running
    // past its end.
    s_recvCount = 0;
    for (uint32_t id = 0; id < GC_AUTH_RECV_IDS; ++id) {
        // An undefined id takes no place: ids 0 to 4 fill slots 0 to 4, and id 6 goes to slot 5.
        // With four ids left out of 0 to 38, 35 definitions are registered.
        if (!s_recvFields[id].count)
            continue;
        // Joins the field words, their count and the handler; for a skipped id the null handler is
        // not looked at.
        s_recvDefs[s_recvCount++] = {s_recvFields[id].fields, s_recvFields[id].count, handlers[id]};
    }
    // Both counts are passed explicitly: the send table is full, while the receive table has
    // unused entries at its end.
    MsgChannelRegister(MSG_CHANNEL_AUTH, nullptr, s_sendDefs, uint32_t(std::size(s_sendDefs)), s_recvDefs,
                       s_recvCount);
}

// Removes the channel's registration; the packed table keeps its contents until the next
// registration overwrites them.
void GcAuthTablesUnregister() {
    MsgChannelUnregister(MSG_CHANNEL_AUTH, nullptr);
}

// Gives out the send table itself, so it must not be freed. Look a message up by the first word of
// its fields, not by its index.
const MsgSendDef* GcAuthTestSendDefs(uint32_t* count) {
    *count = uint32_t(std::size(s_sendDefs));
    return s_sendDefs;
}

// Takes the id directly, since the receive table has a place for each one. An id without a
// definition gives null and a count of 0.
const uint32_t* GcAuthTestRecvFields(uint32_t id, uint32_t* count) {
    // The id is used as an index, so it has to be below GC_AUTH_RECV_IDS.
    ASSERT(id < GC_AUTH_RECV_IDS);
    *count = s_recvFields[id].count;
    return s_recvFields[id].fields;
}
