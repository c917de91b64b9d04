// The composite data: for every appearance race, profession and type the composite ids that may
// be used, and for every composite id its word (kind, profession, flags) and file ids. Read once at
// start-up from archive file 13290; the tables live until the process ends.
#pragma once

#include <cstdint>

#include "client/composite/data/cpsparse.h"

const uint32_t COMPOSITE_DATA_FILE_ID = 13290;

// Bits of an item word beside the file slots (0..10).
const uint32_t COMPOSITE_ITEM_SECONDARY_COLOR = 0x800;
const uint32_t COMPOSITE_ITEM_OVERLAY = 0x4000;
const uint32_t COMPOSITE_ITEM_DEVELOPMENT = 0x20000;
inline uint32_t CompositeItemProfession(uint32_t word) { return word >> 18 & 0xF; }
inline uint32_t CompositeItemKind(uint32_t word) { return word >> 22; }
// Kinds from here up are items; those below are the body's own parts.
const uint32_t COMPOSITE_KIND_FIRST_ITEM = 14;

// File slots: 0 geometry of sex 0, 1..4 its textures, 5 geometry of sex 1, 6..9 its textures,
// 10 the item's stand-alone model.
struct CompositeDataItem {
    uint32_t word;
    uint32_t file[COMPOSITE_DATA_FILE_SLOTS];  // 0 = none
};

// Replaces the tables by those of archive file `fileId`. A file the archive lacks stops the program
// ("Failed to open composite data file"); a corrupt one is deleted from the archive, so that the
// next start fetches it again, and stops the program ("Failed to parse composite data file
// (corrupt)").
void CompositeDataLoad(uint32_t fileId);

// CompositeDataLoad without the stop: null when loaded, else the text it stops with (the tables
// are then empty, a corrupt file deleted).
const char* CompositeDataTryLoad(uint32_t fileId);

// Replaces the tables by those parsed from `size` bytes; false, with empty tables, when corrupt.
bool CompositeDataLoadBytes(const void* data, uint32_t size);

// The ids of a type list: `*count` ids, or null with count 0. An empty list is answered with the
// list of the race of the profession's chapter (race 0 for chapter 0 or a race the file lacks).
// A profession or type out of range is logged and answered empty.
const uint16_t* CompositeDataGetList(uint32_t type, uint32_t race, uint32_t profession, uint32_t* count);

// The record of composite id `id`; null, logged, for id 0 or an id past the records.
const CompositeDataItem* CompositeDataGetItem(uint32_t id);

// All records, record 0 the placeholder.
const CompositeDataItem* CompositeDataGetItems(uint32_t* count);

// The file-id name of `fileId` into `buffer` of `length` characters (FILE_ID_NAME_CHARS at least).
void CompositeDataMakeFileName(uint32_t fileId, wchar_t* buffer, uint32_t length);

// Whether file `id` is kept locally as a loose file: never.
bool CompositeDataIsFileLocal(uint32_t id);

// Whether file slot `slot` (below COMPOSITE_DATA_FILE_SLOTS) holds a texture.
bool CompositeDataIsTextureFile(uint32_t slot);
