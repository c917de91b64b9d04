// Implements avsoundtable.h.
#include "client/agentview/avsoundtable.h"

#include "base/rtl/mem.h"

namespace {

// Group and bit share one key without overlap while the bit stays below 65536; group 2 with bit 64
// gives 0x20040. Building and finding both go through here, so they agree on the packing.
uint32_t KeyOf(uint32_t group, uint32_t bit) {
    return group << 16 | bit;
}

// The file ids of one group by target bit 1, 2, 4 ... 512; bit 512 sounds as bit 64.
struct ImpactGroup {
    uint32_t files[10];
};

constexpr ImpactGroup IMPACT_GROUPS[7] = {
    {{79815, 87269, 79822, 79828, 175198, 89729, 79839, 79840, 175204, 79839}},
    {{78310, 111855, 78332, 78343, 175210, 111855, 78354, 78522, 175214, 78354}},
    {{78959, 78970, 78981, 78986, 175220, 111856, 79008, 79019, 175221, 79008}},
    {{175238, 175249, 175260, 175271, 175272, 175283, 175294, 175300, 175311, 175294}},
    {{205556, 205567, 205578, 205589, 205590, 205601, 205612, 205623, 205634, 205612}},
    {{205645, 205656, 205667, 205678, 205679, 205690, 205701, 205712, 205723, 205701}},
    {{80405, 79041, 79050, 79504, 175316, 111857, 79085, 79096, 175320, 79085}},
};

struct ImpactRows {
    AvSoundFileRow rows[AV_IMPACT_SOUND_ROW_COUNT];
};

// Runs at compile time. Group index and bit index count from 0, while a row holds the group from 1
// and the bit as a mask: row 16 is group 2, bit 64, file 78354. Another group or column needs the
// row count in the header changed with it.
constexpr ImpactRows BuildImpactRows() {
    ImpactRows table = {};
    uint32_t row = 0;
    for (uint32_t group = 0; group < 7; ++group) {
        for (uint32_t bit = 0; bit < 10; ++bit)
            table.rows[row++] = {group + 1, 1u << bit, IMPACT_GROUPS[group].files[bit]};
    }
    return table;
}

constexpr ImpactRows IMPACT_ROWS = BuildImpactRows();

}  // namespace

const AvSoundFileRow* AvImpactSoundRows() {
    return IMPACT_ROWS.rows;
}

void SoundTableBuild(AvSoundTable* table, uint32_t count, const AvSoundFileRow* rows) {
    // Lets a filled table be built again without leaking its nodes.
    SoundTableFree(table);
    table->nodes.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        AvSoundFileNode* node = MemNewObject<AvSoundFileNode>(__FILE__, __LINE__);
        node->key.m_value = KeyOf(rows[i].group, rows[i].bit);
        FileMakeIdName(rows[i].fileId, node->name);
        node->name[FILE_ID_NAME_CHARS] = 0;
        table->nodes[i] = node;
        table->hash.Add(node, HashDword(node->key.m_value));
    }
}

void SoundTableFree(AvSoundTable* table) {
    for (AvSoundFileNode* node : table->nodes)
        MemDeleteObject(node);
    // Drops the pointers just deleted, so freeing twice is harmless.
    table->nodes.Clear();
}

const wchar_t* SoundTableFind(const AvSoundTable& table, uint32_t group, uint32_t bit) {
    // Only an exact key matches, so a mask of several bits such as 3 gives null. The name returned
    // lives inside the node and is good until the table is rebuilt or freed.
    const AvSoundFileNode* node = table.hash.Find(KeyOf(group, bit));
    return node ? node->name : nullptr;
}
