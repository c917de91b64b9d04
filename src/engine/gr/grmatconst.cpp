// Material constants of grmatconst.h.
#include "engine/gr/grmatconst.h"

#include <cstring>

#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"

namespace {

// Maps constant names to ids through one hash table, made on first use, whose records are single
// allocations carrying their own copy of the name. Asking by name hashes and compares through the
// key type; asking by id walks the table, as nothing is indexed by id.
struct ConstKey {
    using Arg = const char*;
    const char* name;

    static uint32_t Hash(const char* key) { return StrHashA(key); }
    bool Equals(const char* key) const { return !StrCmpA(name, key); }
};

struct MaterialConst {
    ConstKey key;  // the name's characters follow the record in its block
    uint32_t id;
    uint32_t registers;
    THashLink<MaterialConst> link;
};

struct Registry {
    THashTable<MaterialConst, ConstKey> table{int32_t(offsetof(MaterialConst, link))};
    uint32_t nextId = 0;

    ~Registry() {
        // Each record is unlinked before it is freed, as its link lies inside the block.
        while (MaterialConst* record = table.Head()) {
            table.Remove(record);
            MemDeleteObject(record);
        }
    }
};

Registry& Constants() {
    static Registry s_constants;
    return s_constants;
}

}  // namespace

uint32_t IGrMaterialConstGet(const char* name, uint32_t registers) {
    Registry& registry = Constants();
    if (MaterialConst* record = registry.table.Find(name)) {
        if (record->registers != registers) {
            LogMsg(2, "Constant %s already specified as %u registers not %u.", name, unsigned(record->registers),
                   unsigned(registers));
            // Asked for 4 and later for 2, the record drops to 2; the id stays the same.
            record->registers = registers < record->registers ? registers : record->registers;
        }
        return record->id;
    }
    // The count includes the terminator, so "alpha" adds 6 bytes. Copying the name lets the
    // caller's string go away.
    size_t bytes = std::strlen(name) + 1;
    MaterialConst* record = MemNewObjectSized<MaterialConst>(sizeof(MaterialConst) + bytes, __FILE__, __LINE__);
    char* copy = reinterpret_cast<char*>(record + 1);
    std::memcpy(copy, name, bytes);
    record->key.name = copy;
    record->id = registry.nextId++;
    record->registers = registers;
    registry.table.Add(record, ConstKey::Hash(name));
    return record->id;
}

uint32_t GrMaterialConstGet(const char* name) {
    return IGrMaterialConstGet(name, 1);
}

const char* DdiMaterialConstName(uint32_t id) {
    const Registry& registry = Constants();
    for (const MaterialConst* record = registry.table.Head(); record; record = registry.table.Next(record)) {
        if (record->id == id)
            return record->key.name;
    }
    return "";
}
