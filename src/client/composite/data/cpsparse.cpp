/*
 * Walks the file's bytes once, front to back, with one cursor that both stages share: the type
 * lists leave it where the item records begin. Procedures are called as values are met, so a parse
 * that returns false may already have handed some over, and the caller has to drop them.
 */
#include "client/composite/data/cpsparse.h"

#include "base/rtl/assertion.h"

const uint8_t* CompositeDataReadWord(const uint8_t** cursor, const uint8_t* end) {
    // Compares the bytes left, so no pointer past the end is formed; on null the cursor stays put.
    if (end - *cursor < 4)
        return nullptr;
    const uint8_t* word = *cursor;
    *cursor += 4;
    return word;
}

// Joins single bytes, so odd addresses work: 34 12 gives 0x1234.
uint32_t CompositeDataLoad16(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8;
}

uint32_t CompositeDataLoad32(const uint8_t* bytes) {
    return CompositeDataLoad16(bytes) | CompositeDataLoad16(bytes + 2) << 16;
}

namespace {

// Needs at least one byte at the cursor, which CompositeDataParse has checked.
bool ParseTypeLists(const uint8_t** cursor, const uint8_t* end, CompositeDataTypeListProc onTypeList,
                    void* context) {
    uint32_t races = **cursor;
    ++*cursor;
    for (uint32_t race = 0; race < races; ++race)
        for (uint32_t profession = 0; profession < COMPOSITE_DATA_PROFESSIONS; ++profession)
            for (uint32_t type = 0; type < COMPOSITE_DATA_TYPES; ++type) {
                if (end - *cursor < 2)
                    return false;
                uint32_t count = CompositeDataLoad16(*cursor);
                *cursor += 2;
                if (end - *cursor < ptrdiff_t(count) * 2)
                    return false;
                if (onTypeList)
                    onTypeList(race, profession, type, count, *cursor, context);
                *cursor += ptrdiff_t(count) * 2;
            }
    return true;
}

bool ParseItems(const uint8_t** cursor, const uint8_t* end, CompositeDataReadProc read,
                CompositeDataItemWordProc onItemWord, CompositeDataItemFileProc onItemFile, void* context) {
    // Too few bytes for a word end the records normally; too few for a file id fail the parse.
    while (const uint8_t* wordBytes = read(cursor, end)) {
        uint32_t word = CompositeDataLoad32(wordBytes);
        if (onItemWord)
            onItemWord(word, context);
        for (uint32_t slot = 0; slot < COMPOSITE_DATA_FILE_SLOTS; ++slot) {
            // The shift binds before the mask. Word 0x23 takes three ids, for slots 0, 1 and 5.
            if (!(word & 1u << slot))
                continue;
            const uint8_t* fileBytes = read(cursor, end);
            if (!fileBytes)
                return false;
            if (onItemFile)
                onItemFile(CompositeDataLoad32(fileBytes), slot, context);
        }
    }
    return true;
}

}  // namespace

bool CompositeDataParse(const void* data, uint32_t size, CompositeDataReadProc read,
                        CompositeDataRaceCountProc onRaceCount, CompositeDataItemWordProc onItemWord,
                        CompositeDataItemFileProc onItemFile, CompositeDataTypeListProc onTypeList, void* context) {
    ASSERT(read);
    if (size < 1)
        return false;
    const uint8_t* cursor = static_cast<const uint8_t*>(data);
    const uint8_t* end = cursor + size;
    // The cursor stays on this byte: ParseTypeLists reads it again and moves past it.
    if (onRaceCount)
        onRaceCount(*cursor, context);
    return ParseTypeLists(&cursor, end, onTypeList, context) &&
           ParseItems(&cursor, end, read, onItemWord, onItemFile, context);
}
