// The reader of the composite data file: it walks the bytes and hands what it finds to the
// caller's procedures, which build the tables. The file (little-endian, no header):
//   byte N (races); for race 0..N-1, profession 0..10, type 0..19 in this nesting a type list of a
//   16-bit count and that many 16-bit composite ids; then item records while 4 bytes remain, each a
//   32-bit word and one 32-bit file id for each set bit of word & 0x7FF, lowest bit first.
// One to three bytes after the last record are ignored.
#pragma once

#include <cstdint>

const uint32_t COMPOSITE_DATA_PROFESSIONS = 11;
const uint32_t COMPOSITE_DATA_TYPES = 20;
const uint32_t COMPOSITE_DATA_FILE_SLOTS = 11;
const uint32_t COMPOSITE_DATA_FILE_MASK = (1u << COMPOSITE_DATA_FILE_SLOTS) - 1;

// Answers the next 4 bytes at `*cursor` and moves it past them, or null when fewer than 4 remain
// before `end`.
typedef const uint8_t* (*CompositeDataReadProc)(const uint8_t** cursor, const uint8_t* end);
typedef void (*CompositeDataRaceCountProc)(uint32_t races, void* context);
typedef void (*CompositeDataItemWordProc)(uint32_t word, void* context);
// `slot` is the file slot (0..10) of the last item word; `fileId` as stored.
typedef void (*CompositeDataItemFileProc)(uint32_t fileId, uint32_t slot, void* context);
// `ids` points at `count` little-endian 16-bit ids inside the parsed bytes.
typedef void (*CompositeDataTypeListProc)(uint32_t race, uint32_t profession, uint32_t type, uint32_t count,
                                          const uint8_t* ids, void* context);

// The reader the composite module passes.
const uint8_t* CompositeDataReadWord(const uint8_t** cursor, const uint8_t* end);

// Little-endian values of the file.
uint32_t CompositeDataLoad16(const uint8_t* bytes);
uint32_t CompositeDataLoad32(const uint8_t* bytes);

// Parses `size` bytes at `data`; any procedure may be null, its bytes are still consumed. False
// when the bytes end inside the type lists or inside an item record's file ids.
bool CompositeDataParse(const void* data, uint32_t size, CompositeDataReadProc read,
                        CompositeDataRaceCountProc onRaceCount, CompositeDataItemWordProc onItemWord,
                        CompositeDataItemFileProc onItemFile, CompositeDataTypeListProc onTypeList, void* context);
