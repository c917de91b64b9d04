#include "client/composite/data/cpsdata.h"

#include "base/os/win32/exe/exe.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "engine/const/constchar.h"

namespace {

// One race's type lists: counts and offsets into the id list, by profession and type. Offsets
// are 32-bit so that a file may hold more than 65535 ids in all.
struct CompositeTypeTable {
    uint16_t count[COMPOSITE_DATA_PROFESSIONS][COMPOSITE_DATA_TYPES];
    uint32_t offset[COMPOSITE_DATA_PROFESSIONS][COMPOSITE_DATA_TYPES];
};

TArray<CompositeDataItem> s_items;
TArray<CompositeTypeTable> s_type;
TArray<uint16_t> s_ids;

// Bit 0: the slot holds a texture.
const uint8_t s_fileFlags[COMPOSITE_DATA_FILE_SLOTS] = {0, 1, 1, 1, 1, 0, 1, 1, 1, 1, 0};

void ClearTables() {
    s_items.Clear();
    s_type.Clear();
    s_ids.Clear();
}

void OnRaceCount(uint32_t races, void*) {
    s_type.SetCount(races);
    for (CompositeTypeTable& table : s_type)
        table = CompositeTypeTable{};
}

void OnItemWord(uint32_t word, void*) {
    s_items.Add(CompositeDataItem{word, {}});
}

void OnItemFile(uint32_t fileId, uint32_t slot, void*) {
    ASSERT(s_items.Count());
    uint32_t& file = s_items.Top().file[slot];
    ASSERT(file == 0);
    // Bit 31 is no archive id (and would make the half-resolution id wrap): the slot stays empty.
    if (fileId & FILE_ID_RESERVED_BIT) {
        LogMsg(2, "Composite %u: file id %x in slot %u is no archive id", s_items.Count() - 1, fileId, slot);
        return;
    }
    file = fileId;
}

void OnTypeList(uint32_t race, uint32_t profession, uint32_t type, uint32_t count, const uint8_t* ids, void*) {
    CompositeTypeTable& table = s_type[race];
    table.count[profession][type] = uint16_t(count);
    table.offset[profession][type] = s_ids.Count();
    for (uint32_t i = 0; i < count; ++i)
        s_ids.Add(uint16_t(CompositeDataLoad16(ids + 2 * i)));
}

// The race whose lists stand in for `profession`'s empty ones: that of its chapter.
uint32_t FallbackRace(uint32_t profession) {
    uint32_t chapter = ConstCharGetProfessionChapter(profession);
    uint32_t race = chapter ? chapter - 1 : 0;
    return race < s_type.Count() ? race : 0;
}

}  // namespace

bool CompositeDataLoadBytes(const void* data, uint32_t size) {
    ClearTables();
    if (CompositeDataParse(data, size, CompositeDataReadWord, OnRaceCount, OnItemWord, OnItemFile, OnTypeList,
                           nullptr))
        return true;
    ClearTables();
    return false;
}

const char* CompositeDataTryLoad(uint32_t fileId) {
    ClearTables();
    HFile file = FileOpenId(fileId, FILE_OPEN_READ, nullptr);
    if (!file)
        return "Failed to open composite data file";
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    bool parsed = CompositeDataLoadBytes(data, data ? bytes : 0);
    if (data)
        FileUnlockData(file, data);
    HandleClose(file);
    if (parsed)
        return nullptr;
    // Deleted and committed so that the next start fetches the file again.
    FileDeleteId(nullptr, fileId);
    FileSetAutoCommit(nullptr, true);
    return "Failed to parse composite data file (corrupt)";
}

void CompositeDataLoad(uint32_t fileId) {
    // Without the file no character could be built from its parts.
    if (const char* failure = CompositeDataTryLoad(fileId))
        ExeFatal("%s", failure);
}

const uint16_t* CompositeDataGetList(uint32_t type, uint32_t race, uint32_t profession, uint32_t* count) {
    ASSERT(count);
    *count = 0;
    if (profession >= COMPOSITE_DATA_PROFESSIONS || type >= COMPOSITE_DATA_TYPES) {
        LogMsg(2, "CompositeDataGetList: profession %u or type %u out of range", profession, type);
        return nullptr;
    }
    if (race >= s_type.Count())
        return nullptr;
    if (!s_type[race].count[profession][type])
        race = FallbackRace(profession);
    const CompositeTypeTable& table = s_type[race];
    *count = table.count[profession][type];
    return *count ? s_ids.Ptr() + table.offset[profession][type] : nullptr;
}

const CompositeDataItem* CompositeDataGetItem(uint32_t id) {
    if (id == 0 || id >= s_items.Count()) {
        LogMsg(2, "CompositeDataGetItem: no composite %u", id);
        return nullptr;
    }
    return &s_items[id];
}

const CompositeDataItem* CompositeDataGetItems(uint32_t* count) {
    ASSERT(count);
    *count = s_items.Count();
    return s_items.Ptr();
}

void CompositeDataMakeFileName(uint32_t fileId, wchar_t* buffer, uint32_t length) {
    ASSERT(fileId);
    ASSERT(!(fileId & FILE_ID_RESERVED_BIT));
    ASSERT(length >= FILE_ID_NAME_CHARS);
    FileMakeIdName(fileId, buffer);
}

bool CompositeDataIsFileLocal(uint32_t id) {
    ASSERT(id);
    ASSERT(!(id & FILE_ID_RESERVED_BIT));
    return false;
}

bool CompositeDataIsTextureFile(uint32_t slot) {
    ASSERT(slot < COMPOSITE_DATA_FILE_SLOTS);
    return s_fileFlags[slot] & 1;
}
