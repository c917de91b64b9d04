// Puts one file into an archive under a file id: the bytes of a file on disk replace what archive
// file <file id> held. The program's run stores the login-client stand-in this way.
//
//   kv_archput <archive path> <file id> <source path>
//
// It creates the archive when there is none, and exits non-zero when the source cannot be read or
// the archive cannot be written.
#include <cstdio>
#include <string>

#include "base/rtl/file.h"
#include "base/rtl/str.h"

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: kv_archput <archive path> <file id> <source path>\n");
        return 2;
    }
    uint32_t fileId = StrToUnsigned(argv[2]);
    std::string contents;
    if (!fileId || !ReadSource(argv[3], &contents)) {
        std::fprintf(stderr, "kv_archput: cannot read the source or the file id\n");
        return 1;
    }
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::fprintf(stderr, "kv_archput: cannot open the archive (error %u)\n", error);
        return 1;
    }
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    bool written = file && FileWrite(file, contents.data(), uint32_t(contents.size()));
    HandleCloseSafe(file);
    HandleClose(archive);
    if (!written) {
        std::fprintf(stderr, "kv_archput: cannot write file %u\n", fileId);
        return 1;
    }
    std::printf("kv_archput: archive file %u, %u bytes\n", fileId, uint32_t(contents.size()));
    return 0;
}
