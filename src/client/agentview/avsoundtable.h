// The impact sound files of the agent sounds, by sound group (1..7) and one bit of the ten-bit
// target mask, and the keyed lookup built from them when the agent sounds start.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"

// A row of a sound file table: the archive file id of a group and target bit.
struct AvSoundFileRow {
    uint32_t group;
    uint32_t bit;
    uint32_t fileId;
};

struct AvSoundFileNode {
    THashKeyVal<uint32_t> key;  // group << 16 | bit
    wchar_t name[FILE_ID_NAME_CHARS + 1];
    THashLink<AvSoundFileNode> link;
};

struct AvSoundTable {
    TArray<AvSoundFileNode*> nodes;  // owned
    THashTable<AvSoundFileNode, THashKeyVal<uint32_t>> hash{int32_t(offsetof(AvSoundFileNode, link))};
};

// The impact sound files, group by group, each group's bits in rising order.
const uint32_t AV_IMPACT_SOUND_ROW_COUNT = 70;
const AvSoundFileRow* AvImpactSoundRows();

// Makes `table` hold exactly `count` rows, in row order.
void SoundTableBuild(AvSoundTable* table, uint32_t count, const AvSoundFileRow* rows);
// Frees the table's nodes.
void SoundTableFree(AvSoundTable* table);
// The file name of `group` and `bit`, or null.
const wchar_t* SoundTableFind(const AvSoundTable& table, uint32_t group, uint32_t bit);
