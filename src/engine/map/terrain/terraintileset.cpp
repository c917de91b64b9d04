// The texture context's tile set from the terrain's tile texture names, of terraintex.h.
#include "engine/map/terrain/terraintex.h"

#include "base/os/win32/ospath.h"
#include "base/rtl/exe/filemgr.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

#include <algorithm>
#include <vector>

namespace {

// Bloating rewrites a tile texture in place, which only archive files may undergo; a disk name
// is read and bloated in memory. Other names open nothing.
HFile OpenTile(const wchar_t* name, bool* writable) {
    *writable = ExtractArchiveFileId(name, nullptr) != 0;
    // A name that is not in the archive has to be a plain relative path; drive paths and paths
    // leading upwards end here.
    if (!*writable && !PathIsPlainRelative(name))
        return nullptr;
    HFile file = FileOpen(name, FILE_OPEN_READ, nullptr);
    if (file && *writable) {
        // The read handle is closed only once the second open has worked. If writing is refused,
        // the tile still loads through the first handle and is just not written back.
        if (HFile both = FileOpen(name, FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr)) {
            HandleClose(file);
            file = both;
        } else {
            *writable = false;
        }
    }
    return file;
}

// Fills the entry in every case; false means that it is SolidWhite.
bool LoadTile(TerrainTexTile* entry, HFile file, bool writable) {
    if (!file) {
        TerrainTexTileSolidWhite(entry);
        return false;
    }
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    TArray<uint8_t> rewritten;
    // Without a buffer the loader still bloats the tile in memory, but hands nothing back to
    // write.
    const bool ok = TerrainTexTileLoadBytes(entry, bytes, data, writable ? &rewritten : nullptr);
    // The lock ends before the file is written; `rewritten` is a buffer of its own and outlives
    // it.
    FileUnlockData(file, data);
    if (ok && rewritten.Count())
        FileWrite(file, rewritten.Ptr(), rewritten.Count());
    return ok;
}

TerrainTexTile* NewEntry(TerrainTileSet* set, const wchar_t* name) {
    TerrainTexTile* entry = MemNewObject<TerrainTexTile>(__FILE__, __LINE__);
    entry->name = name;
    // Listed before it is loaded, so a later id with the same name finds it even if loading
    // failed, and does not try again.
    set->named.Add(entry);
    return entry;
}

}  // namespace

// Works in two passes: first it opens the files of names the set does not know yet, then it loads
// them and fills entries, atlas and colours by tile id. Entries already in the set are reused
// without touching their files.
void TerrainTexSetTiles(TerrainTexContext* textures, uint32_t count, const wchar_t* const* names) {
    TerrainTileSet* set = &textures->tiles;
    std::vector<HFile> files(count, nullptr);
    std::vector<bool> writable(count, false);
    for (uint32_t i = 0; i < count; ++i) {
        // A vector<bool> element has no address to pass as bool*, hence the local.
        bool mayWrite = false;
        if (!TerrainTileSetFind(set, names[i]))
            files[i] = OpenTile(names[i], &mayWrite);
        writable[i] = mayWrite;
    }
    set->entries.SetCount(std::max(count, 1u));
    TileAtlasInit(&textures->atlas, std::max(count, 1u));
    if (!count) {
        set->entries[0] = TerrainTileSetSolidWhite(set);
        TileAtlasAdd(&textures->atlas, set->entries[0]);
    }
    textures->tileColors.SetCount(count);
    for (uint32_t i = 0; i < count; ++i) {
        // Looked up again because an earlier id of this very list may have made the entry. Its
        // second file is then open but unread, and is closed with the rest at the end.
        TerrainTexTile* entry = TerrainTileSetFind(set, names[i]);
        if (!entry) {
            entry = NewEntry(set, names[i]);
            if (!LoadTile(entry, files[i], writable[i])) {
                wchar_t* display = FileMakeDisplayName(names[i]);
                LogMsgUnicode(2, L"Terrain texture '%s' failed to load.Solid texture substituted.", display);
                MemFree(display);
            }
        }
        set->entries[i] = entry;
        TileAtlasAdd(&textures->atlas, entry);
        textures->tileColors[i] = entry->color;
    }
    for (HFile file : files)
        HandleCloseSafe(file);
}
