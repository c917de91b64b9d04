// Puts a downloaded map into an archive under a file id as the content-download client keeps a map
// that has arrived: the map as it came in stream 0 and, bloated by the map module, in stream 1,
// from which the program loads it at once. The program's run stores the road's map this way.
//
//   kv_mapput <archive path> <file id> <map path>
//
// The files the map names must be in the archive before: the bloat reads the props' models for
// their outlines and bloats the terrain's tile textures in place. It exits non-zero when the map
// cannot be read, the archive cannot be written or the map does not bloat.
#include <cstdio>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/map/map.h"

namespace {

bool ReadSource(const wchar_t* path, std::string* contents) {
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    contents->assign(static_cast<const char*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return true;
}

bool PutDownloaded(HArchive archive, uint32_t fileId, const std::string& contents) {
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    bool written = file && FileWrite(file, contents.data(), uint32_t(contents.size()));
    HandleCloseSafe(file);
    return written;
}

// The map module keeps its state in the thread's property context, and reads the map's files
// from the default archive.
bool Bloat(HArchive archive, uint32_t fileId, const std::string& contents) {
    ArchiveSetDefault(archive);
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    bool bloated = MapBloat(fileId, uint32_t(contents.size()), contents.data(), nullptr, nullptr, 0);
    PropContextSet(nullptr);
    PropContextDestroy(context);
    return bloated;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kv_mapput <archive path> <file id> <map path>\n");
        return 2;
    }
    uint32_t fileId = StrToUnsigned(argv[2]);
    std::string contents;
    if (!fileId || !ReadSource(argv[3], &contents) || contents.empty()) {
        std::fprintf(stderr, "kv_mapput: cannot read the map or the file id\n");
        return 1;
    }
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::fprintf(stderr, "kv_mapput: cannot open the archive (error %u)\n", error);
        return 1;
    }
    bool put = PutDownloaded(archive, fileId, contents) && Bloat(archive, fileId, contents);
    HandleClose(archive);
    if (!put) {
        std::fprintf(stderr, "kv_mapput: map %u could not be stored or bloated\n", fileId);
        return 1;
    }
    std::printf("kv_mapput: archive file %u, a map of %u bytes, bloated\n", fileId, uint32_t(contents.size()));
    return 0;
}
