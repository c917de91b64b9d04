// The senders of the character requests (chclimsg.h): the movement requests' points, and the
// records that need more than their fields copied: clamped and asserted counts, packed knots, the
// quantities of a transaction.
#include <cstring>

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chclimsg.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

namespace {

// Stands in for a missing quantity list in CharMsgSendVendorTransact. Sixteen ones are written
// out; raising CHAR_MAX_TRANSACT_ITEM_COUNT alone would leave zeros behind them.
const uint8_t QUANTITY_ONE[CHAR_MAX_TRANSACT_ITEM_COUNT] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

}  // namespace

// Without a game connection the answer is false and nothing is sent; the record is not queued for
// later.
bool CSendRecord::Send() const {
    MsgConn* conn = GcGameGetConn();
    return conn && MsgSend(conn, m_bytes.Count(), m_bytes.Ptr());
}

// Writes exactly chars units, whatever the text's length, so the fields behind it keep their
// place. The last unit is kept for the terminator: with chars 6, a text of 7 characters is cut to
// 5 and a zero, and one of 2 is followed by four zeros.
CSendRecord& CSendRecord::Text(const wchar_t* text, uint32_t chars) {
    uint32_t i = 0;
    for (; i + 1 < chars && text[i]; ++i)
        Word16(uint16_t(text[i]));
    for (; i < chars; ++i)
        Word16(0);
    return *this;
}

// Ids and levels are paired by position, so both lists go out with the same clamped count. Too
// many entries are cut off at the end rather than asserted.
bool CharMsgSendAttribSetAll(uint32_t agent, uint32_t count, const uint32_t* ids, const uint32_t* levels) {
    if (count > CHAR_MAX_ATTRIB_SET)
        count = CHAR_MAX_ATTRIB_SET;
    return CSendRecord(14)
        .Word(agent)
        .Words(count, ids, CHAR_MAX_ATTRIB_SET)
        .Words(count, levels, CHAR_MAX_ATTRIB_SET)
        .Send();
}

bool CharMsgSendCompassDraw(uint32_t value, uint32_t count, const CharKnot* knots) {
    ASSERT_MSG(count <= CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT, "knotCount <= arrsize(message.knotData)");
    uint32_t packed[CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT] = {};
    // Puts y in the upper and x in the lower 16 bits. The mask keeps the sign bits of a negative x
    // out of y's half: x -1 and y 2 give 0x0002FFFF.
    for (uint32_t i = 0; i < count; ++i)
        packed[i] = uint32_t(knots[i].y) << 16 | (uint32_t(knots[i].x) & 0xFFFF);
    return CSendRecord(41).Word(value).Words(count, packed, CHAR_MAX_DRAW_MINIMAP_KNOT_COUNT).Send();
}

bool CharMsgSendGuildBuyService(uint32_t service, uint32_t choice, uint32_t count, const uint32_t* words) {
    // Asserted and not clamped, unlike the attribute and skillbar lists: a longer list is a
    // caller's error.
    ASSERT(count <= CHAR_MAX_GUILD_SERVICE_WORDS);
    return CSendRecord(50).Word(service).Word(choice).Words(count, words, CHAR_MAX_GUILD_SERVICE_WORDS).Send();
}

bool CharMsgSendCharPrefs(uint32_t bytes, const void* data) {
    // The limit is that of the record's data field, whose size is passed along with the count
    // below.
    ASSERT_MSG(bytes <= CHAR_MAX_PREFS_BYTES, "bytes <= sizeof(message.data)");
    return CSendRecord(67).Bytes(bytes, static_cast<const uint8_t*>(data), CHAR_MAX_PREFS_BYTES).Send();
}

bool CharMsgSendVendorTransact(uint32_t kind, uint32_t giveValue, uint32_t giveCount, const uint32_t* giveItems,
                               const uint8_t* giveQuantities, uint32_t recvValue, uint32_t recvCount,
                               const uint32_t* recvItems, const uint8_t* recvQuantities) {
    ASSERT_MSG(giveCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    ASSERT_MSG(recvCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    const uint32_t max = CHAR_MAX_TRANSACT_ITEM_COUNT;
    // The short record has no place for quantities, so it is used only when neither side brings
    // any.
    if (!giveQuantities && !recvQuantities) {
        return CSendRecord(72)
            .Word(kind)
            .Word(giveValue)
            .Words(giveCount, giveItems, max)
            .Word(recvValue)
            .Words(recvCount, recvItems, max)
            .Send();
    }
    // One side with quantities is enough for this form, and the other is filled with ones: two
    // given items without a list go out as 1, 1. Each quantity list uses its item list's count, so
    // the pairs stay matched.
    return CSendRecord(75)
        .Word(kind)
        .Word(giveValue)
        .Words(giveCount, giveItems, max)
        .Bytes(giveCount, giveQuantities ? giveQuantities : QUANTITY_ONE, max)
        .Word(recvValue)
        .Words(recvCount, recvItems, max)
        .Bytes(recvCount, recvQuantities ? recvQuantities : QUANTITY_ONE, max)
        .Send();
}

bool CharMsgSendVendorTrade(uint32_t a, uint32_t flag, uint32_t value, uint32_t itemCount, const uint32_t* items,
                            uint32_t d, uint32_t wordCount, const uint32_t* words) {
    // Both lists share the item limit, though the second carries plain words.
    ASSERT_MSG(itemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "giveItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    ASSERT_MSG(wordCount <= CHAR_MAX_TRANSACT_ITEM_COUNT, "recvItemCount <= CHAR_MAX_TRANSACT_ITEM_COUNT");
    const uint32_t max = CHAR_MAX_TRANSACT_ITEM_COUNT;
    return CSendRecord(74)
        .Word(a)
        .Word(flag)
        .Word(value)
        .Words(itemCount, items, max)
        .Word(d)
        .Words(wordCount, words, max)
        .Send();
}

bool CharMsgSendSkillbarSetSkills(uint32_t agent, uint32_t count, const uint32_t* skills) {
    // A longer list loses its tail silently; the skills past the bar's size are not sent.
    if (count > CHAR_MAX_SKILLBAR_SKILLS)
        count = CHAR_MAX_SKILLBAR_SKILLS;
    return CSendRecord(91).Word(agent).Words(count, skills, CHAR_MAX_SKILLBAR_SKILLS).Send();
}

bool CharMsgSendMoveInDirection(const AgentPoint* position, const Vec2* move, uint32_t facingCode) {
    // The position goes ahead of the movement vector and the facing code. All three pointers'
    // contents are copied into the record at once, so nothing needs to outlive the call.
    return CSendRecord(59).Point(*position).Float(move->x).Float(move->y).Word(facingCode).Send();
}

bool CharMsgSendMoveToPointPath(const AgentPoint* point) {
    // Records 60, 69 and 70 all consist of a single point; the number alone tells a path move, a
    // position sync and a plain move apart.
    return CSendRecord(60).Point(*point).Send();
}

bool CharMsgSendFacing(float angle, float rate) {
    return CSendRecord(62).Float(angle).Float(rate).Send();
}

bool CharMsgSendSyncPosition(const AgentPoint* point) {
    return CSendRecord(69).Point(*point).Send();
}

bool CharMsgSendMoveToPoint(const AgentPoint* point) {
    return CSendRecord(70).Point(*point).Send();
}
