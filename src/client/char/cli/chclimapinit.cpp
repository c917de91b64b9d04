// The explored-map bitmap (chcliapi.h): sent compressed in chunks, one block of runs per band of
// 16 rows, then marked cell by cell; with the receive entries of messages 137 to 139 (chcliint.h).
#include <algorithm>
#include <cstring>

#include "base/rtl/log.h"
#include "client/char/cli/chcliint.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"
#include "engine/net/msg/msg.h"

namespace {

const uint32_t BAND_ROWS = 16;
const uint32_t RUN_MORE = 255;

// Writes runs of cells into a band's words, least significant bit first; a word is stored once
// all its bits are done, and bits past the band's last word are dropped.
class CBandWriter {
public:
    CBandWriter(uint32_t* words, uint32_t count) : m_next(words), m_end(words + count) {}

    bool Full() const { return m_next == m_end; }

    void Run(uint64_t cells, bool set) {
        while (cells && !Full()) {
            uint32_t take = uint32_t(std::min<uint64_t>(cells, 32 - m_bit));
            if (set)
                m_word |= (take == 32 ? 0xFFFFFFFFu : ((1u << take) - 1)) << m_bit;
            m_bit += take;
            cells -= take;
            if (m_bit == 32) {
                *m_next++ = m_word;
                m_word = 0;
                m_bit = 0;
            }
        }
    }

private:
    uint32_t* m_next;
    uint32_t* m_end;
    uint32_t m_word = 0;
    uint32_t m_bit = 0;
};

// Decodes the runs of one block from `data` to `end` into `writer`. A run whose bytes reach the
// block's end ends the block there.
void DecodeBlock(const uint8_t* data, const uint8_t* end, CBandWriter* writer) {
    bool set = false;
    bool first = true;
    while (data < end && !writer->Full()) {
        uint64_t run = 0;
        bool whole = false;
        while (data < end) {
            uint8_t byte = *data++;
            run += byte;
            if (byte != RUN_MORE) {
                whole = true;
                break;
            }
        }
        if (!whole)
            return;
        // Only the first run of a block can be empty.
        writer->Run(first ? run : run + 1, set);
        first = false;
        set = !set;
    }
}

void Apply(CharCliContext* context) {
    CharCliMapInit& init = context->mapInit;
    uint32_t x = init.x;
    uint32_t y = init.y;
    context->mapDims = {x, y};
    uint32_t words = uint32_t(uint64_t(x) * y / 32);
    context->mapBits.SetCount(words);
    context->mapBits.ZeroRange(0, words);
    const uint8_t* data = init.data.Ptr();
    const uint8_t* end = data + init.data.Count();
    uint32_t bandWords = x * BAND_ROWS / 32;
    for (uint32_t band = 0; band < y / BAND_ROWS && end - data >= 2; ++band) {
        uint16_t length;
        std::memcpy(&length, data, sizeof(length));
        data += sizeof(length);
        const uint8_t* blockEnd = data + std::min<ptrdiff_t>(length, end - data);
        CBandWriter writer(context->mapBits.Ptr() + band * bandWords, bandWords);
        DecodeBlock(data, blockEnd, &writer);
        data = blockEnd;
    }
}

void EndTransfer(CharCliMapInit* init) {
    init->data.Clear();
    init->offset = 0;
    init->open = false;
}

// Sets `count` cells of row `row` from column `column` on.
void MarkSpan(CharCliContext* context, uint32_t column, uint32_t row, uint32_t count) {
    uint64_t bit = uint64_t(row) * context->mapDims.x + column;
    for (uint32_t i = 0; i < count; ++i, ++bit)
        context->mapBits[uint32_t(bit / 32)] |= 1u << (bit % 32);
}

}  // namespace

void CharCliMapInitStart(uint32_t x, uint32_t y, uint32_t total) {
    CharCliContext* context = ICharCliGetContext();
    CharCliMapInit& init = context->mapInit;
    init.x = x;
    init.y = y;
    init.data.SetAlloc(total, total);
    init.offset = 0;
    init.open = true;
    if (!total) {
        Apply(context);
        EndTransfer(&init);
    }
}

void CharCliMapInitAppend(uint32_t bytes, const void* data) {
    CharCliContext* context = ICharCliGetContext();
    CharCliMapInit& init = context->mapInit;
    ASSERT_MSG(init.open && init.offset < init.data.Count(), "context->accumMapInitOffset < context->accumMapInitData.Count()");
    uint32_t take = std::min(bytes, init.data.Count() - init.offset);
    std::memcpy(init.data.Ptr() + init.offset, data, take);
    init.offset += take;
    if (init.offset < init.data.Count())
        return;
    Apply(context);
    EndTransfer(&init);
}

void CharCliMapMarkExplored(uint32_t x, uint32_t y) {
    CharCliContext* context = ICharCliGetContext();
    if (!context->mapBits.Count())
        return;
    ASSERT_MSG(x < context->mapDims.x && y < context->mapDims.y, "y < context->mapDims.y");
    uint32_t first = x ? x - 1 : 0;
    uint32_t count = std::min(x + 2, context->mapDims.x) - first;
    MarkSpan(context, first, y ? y - 1 : 0, count);
    MarkSpan(context, first, y, count);
    MarkSpan(context, first, std::min(y + 1, context->mapDims.y - 1), count);
    FrameBroadcast(UI_MSG_MAP_EXPLORED_CHANGED, nullptr, 0);
}

const CharCliMapDims* CharCliMapGetDims() {
    return &ICharCliGetContext()->mapDims;
}

const uint32_t* CharCliMapGetBits() {
    CharCliContext* context = ICharCliGetContext();
    return context->mapBits.Count() ? context->mapBits.Ptr() : nullptr;
}

// --- Receive entries ---

namespace {

struct MapWordsRecord {
    uint32_t id;
    uint32_t word[65];
};

}  // namespace

// Message 138: a map whose rows are whole words, and whose bitmap and data stay within bounds.
int ICharCliOnMapInitStart(const void* record, void*) {
    const MapWordsRecord* msg = static_cast<const MapWordsRecord*>(record);
    uint32_t x = msg->word[0];
    uint32_t y = msg->word[1];
    uint32_t total = msg->word[2];
    if (x % 32)
        return MsgWarnIgnored(msg->id, "map width", x);
    if (uint64_t(x) * y > CHAR_MAP_CELLS_MAX)
        return MsgWarnIgnored(msg->id, "map cells", double(uint64_t(x) * y));
    if (total > CHAR_MAP_INIT_BYTES_MAX)
        return MsgWarnIgnored(msg->id, "map data bytes", total);
    CharCliMapInitStart(x, y, total);
    return 1;
}

int ICharCliOnMapInitData(const void* record, void*) {
    const MapWordsRecord* msg = static_cast<const MapWordsRecord*>(record);
    const CharCliMapInit& init = ICharCliGetContext()->mapInit;
    if (!init.open)
        return MsgWarnIgnored(msg->id, "map data without a transfer", msg->word[0]);
    CharCliMapInitAppend(msg->word[0] * 4, msg->word + 1);
    return 1;
}

int ICharCliOnMapExplored(const void* record, void*) {
    const MapWordsRecord* msg = static_cast<const MapWordsRecord*>(record);
    const CharCliContext* context = ICharCliGetContext();
    if (context->mapBits.Count() && (msg->word[0] >= context->mapDims.x || msg->word[1] >= context->mapDims.y))
        return MsgWarnIgnored(msg->id, "explored cell", msg->word[0] >= context->mapDims.x ? msg->word[0] : msg->word[1]);
    CharCliMapMarkExplored(msg->word[0], msg->word[1]);
    return 1;
}
