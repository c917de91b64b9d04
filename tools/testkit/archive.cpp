/*
 * Copies a stream whole into a string while its data is locked, then unlocks and closes it, so the
 * result outlives the handle.
 */
#include "testkit/archive.h"

std::string TestReadArchiveFile(HArchive archive, uint32_t fileId, uint8_t stream) {
    HFile file = FileOpenArchiveId(archive, fileId, stream, FILE_OPEN_READ, nullptr);
    return file ? TestReadOpenFile(file) : std::string();
}

std::string TestReadOpenFile(HFile file) {
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    std::string contents(static_cast<const char*>(data), bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return contents;
}
