// The character summary record (missionsummary.h): every block is checked for its size and item
// count before anything is read from it, older versions converted step by step.
#include "client/mission/missionsummary.h"

#include <cstring>

namespace {

// The count is the byte at 32, so bytes 33 to 36 are the reserved ones, zero in a block written
// here, and the entries start at 37.
const uint32_t HEAD_BYTES = 37;      // version 4 to 6: the fixed part before the entries
const uint32_t HEAD_BYTES_V3 = 33;   // version 3: no bit field and no reserved bytes
const uint32_t ENTRY_BYTES = 5;      // version 6
const uint32_t ENTRY_BYTES_OLD = 4;  // versions 3 to 5
const uint32_t OFFSET_MAP = 2;
const uint32_t OFFSET_VALUE = 4;
const uint32_t OFFSET_APPEARANCE = 8;
const uint32_t OFFSET_GUILD = 12;
const uint32_t OFFSET_BITS = 28;
const uint32_t OFFSET_COUNT = 32;
const uint32_t BIT_VISIBILITY = 1u << 14;
// Professions whose version-3 summary value becomes 2.
const uint32_t V3_PROFESSION_SHIFT = 20;

uint32_t Read16(const uint8_t* at) {
    // Built byte by byte, low byte first, so it needs no alignment.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8;
}

uint32_t Read32(const uint8_t* at) {
    // Copied rather than read through a cast, because the block's address need not be aligned. The
    // value is taken in the machine's own byte order.
    uint32_t value;
    std::memcpy(&value, at, 4);
    return value;
}

void Write16(uint8_t* at, uint32_t value) {
    at[0] = uint8_t(value);
    at[1] = uint8_t(value >> 8);
}

void Write32(uint8_t* at, uint32_t value) {
    std::memcpy(at, &value, 4);
}

// A block of versions 4 or 5 (entries of 4 bytes) with its size and count checked.
bool CheckOld(const TArray<uint8_t>& in) {
    // The size is tested before the count is read from byte 32. With 5 entries the block needs 37
    // + 20 = 57 bytes; extra bytes at the end are accepted.
    if (in.Count() < HEAD_BYTES)
        return false;
    uint32_t count = in[OFFSET_COUNT];
    return count <= MISSION_SUMMARY_ITEMS_MAX && in.Count() >= HEAD_BYTES + ENTRY_BYTES_OLD * count;
}

bool Convert3To4(const TArray<uint8_t>& in, TArray<uint8_t>* out) {
    if (in.Count() < HEAD_BYTES || Read16(in.Ptr()) != 3)
        return false;
    uint32_t count = in[OFFSET_COUNT];
    if (count > MISSION_SUMMARY_ITEMS_MAX || in.Count() < HEAD_BYTES_V3 + ENTRY_BYTES_OLD * count)
        return false;
    out->SetCount(HEAD_BYTES + ENTRY_BYTES_OLD * count);
    // Zeroed because the fields written below do not cover the reserved bytes.
    out->ZeroRange(0, out->Count());
    uint8_t* o = out->Ptr();
    const uint8_t* i = in.Ptr();
    Write16(o, 4);
    // Six bytes take the 16-bit map and the 32-bit value after it in one copy.
    std::memcpy(o + OFFSET_MAP, i + OFFSET_MAP, 6);
    // The word at 12 goes; the words at 16 to 28 move up by one.
    Write32(o + 8, Read32(i + 8));
    for (uint32_t word = 0; word < 4; ++word)
        Write32(o + 12 + 4 * word, Read32(i + 16 + 4 * word));
    // The profession is in bits 20 to 23 of the appearance: 0x00700000 gives 7, and so 2 in the
    // new bit field. That value comes out of the decoding as word 1.
    uint32_t profession = Read32(i + OFFSET_APPEARANCE) >> V3_PROFESSION_SHIFT & 0xF;
    Write32(o + OFFSET_BITS, profession == 7 || profession == 8 ? 2 : 1);
    o[OFFSET_COUNT] = uint8_t(count);
    std::memcpy(o + HEAD_BYTES, i + HEAD_BYTES_V3, ENTRY_BYTES_OLD * count);
    return true;
}

bool Convert4To5(const TArray<uint8_t>& in, TArray<uint8_t>* out) {
    if (!CheckOld(in))
        return false;
    *out = in;
    // Versions 4 and 5 have the same size and layout, so the copy needs only a new version and bit
    // field.
    uint8_t* o = out->Ptr();
    Write16(o, 5);
    // Keeps the lower 14 bits and sets the visibility bit, which older blocks do not have: 2
    // becomes 0x4002, read later as word 1 = 2 and word 27 = 1.
    Write32(o + OFFSET_BITS, (Read32(o + OFFSET_BITS) & 0x3FFF) | BIT_VISIBILITY);
    return true;
}

bool Convert5To6(const TArray<uint8_t>& in, TArray<uint8_t>* out) {
    if (!CheckOld(in))
        return false;
    uint32_t count = in[OFFSET_COUNT];
    out->SetCount(HEAD_BYTES + ENTRY_BYTES * count);
    // Each entry grows by a fifth byte, which has no source in version 5 and must read as 0.
    out->ZeroRange(0, out->Count());
    std::memcpy(out->Ptr(), in.Ptr(), HEAD_BYTES);
    // Written after the head is copied, which brings along the old version number.
    Write16(out->Ptr(), 6);
    // Old entries lie 4 bytes apart and new ones 5, so entry 1 moves from byte 41 to byte 42.
    for (uint32_t entry = 0; entry < count; ++entry)
        std::memcpy(out->Ptr() + HEAD_BYTES + ENTRY_BYTES * entry, in.Ptr() + HEAD_BYTES + ENTRY_BYTES_OLD * entry,
                    ENTRY_BYTES_OLD);
    return true;
}

}  // namespace

void MissionCliCharSummaryEncode(const MissionCliCharSummary& summary, TArray<uint8_t>* block) {
    const uint32_t* w = summary.words;
    // The count is limited before it sizes the block and the loop. The three item columns, at
    // words 7, 12 and 17, are five words apart, so a larger maximum would make them overlap.
    uint32_t count = w[6] < MISSION_SUMMARY_ITEMS_MAX ? w[6] : MISSION_SUMMARY_ITEMS_MAX;
    // The record is appended and what the block already holds is kept. The write pointer is taken
    // only after SetCount, which may move the data.
    uint32_t start = block->Count();
    block->SetCount(start + HEAD_BYTES + ENTRY_BYTES * count);
    block->ZeroRange(start, block->Count() - start);
    uint8_t* o = block->Ptr() + start;
    Write16(o, MISSION_SUMMARY_VERSION);
    Write16(o + OFFSET_MAP, w[23]);
    Write32(o + OFFSET_VALUE, w[24]);
    Write32(o + OFFSET_APPEARANCE, w[0]);
    for (uint32_t i = 0; i < 4; ++i)
        Write32(o + OFFSET_GUILD + 4 * i, w[2 + i]);
    // Bits 0 to 3 hold word 1, 4 to 8 word 22, 9 word 25, 10 to 13 word 26 and 14 word 27. Words 1
    // = 2, 22 = 3 and 27 = 1 with the others 0 give 0x4032. Larger values are cut, and the decoder
    // must use the same positions.
    Write32(o + OFFSET_BITS,
            (w[1] & 0xF) | (w[22] & 0x1F) << 4 | (w[25] & 1) << 9 | (w[26] & 0xF) << 10 | (w[27] & 1) << 14);
    o[OFFSET_COUNT] = uint8_t(count);
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t* entry = o + HEAD_BYTES + ENTRY_BYTES * i;
        // An entry is two 16-bit values and a byte, so higher bits of the three words are lost.
        Write16(entry, w[7 + i]);
        Write16(entry + 2, w[12 + i]);
        entry[4] = uint8_t(w[17 + i]);
    }
}

uint32_t MissionCliCharSummaryDecode(uint32_t bytes, const uint8_t* block, MissionCliCharSummary* summary,
                                     uint32_t* converted) {
    *converted = 0;
    // The version needs two bytes; every other field is read only after a size check of its own.
    if (bytes < 2)
        return 0;
    uint32_t version = Read16(block);
    if (version < 3 || version > MISSION_SUMMARY_VERSION)
        return 0;
    // The conversions work on copies, so the caller's block stays as it is.
    TArray<uint8_t> current;
    current.Set(block, bytes);
    TArray<uint8_t> next;
    // The steps run one after another, each raising the version so that the next applies: a
    // version 3 block goes through all three. Only version 3 sets the converted flag; versions 4
    // and 5 are converted without it.
    if (version == 3) {
        if (!Convert3To4(current, &next))
            return 0;
        *converted = 1;
        current = next;
        version = 4;
    }
    if (version == 4) {
        if (!Convert4To5(current, &next))
            return 0;
        current = next;
        version = 5;
    }
    if (version == 5) {
        if (!Convert5To6(current, &next))
            return 0;
        current = next;
    }
    // Size and count first: nothing is read beyond the block.
    if (current.Count() < HEAD_BYTES)
        return 0;
    // This point is reached by converted blocks and by version 6 ones, whose count has not been
    // checked before.
    const uint8_t* i = current.Ptr();
    uint32_t count = i[OFFSET_COUNT];
    if (count > MISSION_SUMMARY_ITEMS_MAX || current.Count() < HEAD_BYTES + ENTRY_BYTES * count)
        return 0;
    uint32_t* w = summary->words;
    // The summary is first touched here, after the last check, so a refused block leaves it
    // unchanged. Clearing it gives unused item slots the value 0.
    std::memset(w, 0, sizeof(summary->words));
    w[23] = Read16(i + OFFSET_MAP);
    w[24] = Read32(i + OFFSET_VALUE);
    w[0] = Read32(i + OFFSET_APPEARANCE);
    for (uint32_t word = 0; word < 4; ++word)
        w[2 + word] = Read32(i + OFFSET_GUILD + 4 * word);
    // Takes the fields apart at the positions the encoder uses: 0x4032 gives word 1 = 2, word 22 =
    // 3 and word 27 = 1.
    uint32_t bits = Read32(i + OFFSET_BITS);
    w[1] = bits & 0xF;
    w[22] = bits >> 4 & 0x1F;
    w[25] = bits >> 9 & 1;
    w[26] = bits >> 10 & 0xF;
    w[27] = bits >> 14 & 1;
    w[6] = count;
    for (uint32_t entry = 0; entry < count; ++entry) {
        const uint8_t* at = i + HEAD_BYTES + ENTRY_BYTES * entry;
        w[7 + entry] = Read16(at);
        w[12 + entry] = Read16(at + 2);
        w[17 + entry] = at[4];
    }
    return 1;
}
