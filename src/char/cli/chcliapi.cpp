// The character client's sender and its interim operations (chcliapi.h).
#include "char/cli/chcliapi.h"

#include "base/rtl/log.h"
#include "char/cli/chclimsg.h"
#include "net/msg/msg.h"
#include "net/gamelib/gc.h"

namespace {

const uint32_t CHAR_SEND_MOVE_TO_POINT = 70;

// Message 70 as its record: a map position and its plane.
struct MoveToPoint {
    uint32_t id;
    float x;
    float y;
    uint32_t plane;
};
// The struct is sent as raw bytes, so four 4-byte fields without padding are part of the message
// format.
static_assert(sizeof(MoveToPoint) == 16, "character message 70 is 16 bytes");

}  // namespace

void CharCliSetPrefs(uint32_t bytes, const void* data) {
    // Without a connection the block is dropped, not kept for a later one.
    if (GcGameGetConn())
        CharMsgSendCharPrefs(bytes, data);
}

bool CharCliMoveToPoint(float x, float y, uint32_t plane) {
    MsgConn* conn = GcGameGetConn();
    if (!conn)
        return false;
    MoveToPoint msg = {CHAR_SEND_MOVE_TO_POINT, x, y, plane};
    // With a connection, the result is whatever MsgSend reports.
    return MsgSend(conn, sizeof(msg), &msg);
}

const wchar_t* CharCliPlayerGetName(uint32_t playerId) {
    LogMsg(0, "CharCliPlayerGetName (interim) %u", playerId);
    // Null for every id, so callers always take their unknown-player path.
    return nullptr;
}

void CharCliReceive(const void* record) {
    // The message tables are passed along with the record for the logging call.
    MsgLogInterim("CharCliReceive", CharMsgGetTables(), record);
}
