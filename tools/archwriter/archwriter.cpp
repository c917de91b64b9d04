// A program that commits rounds of changes to an archive until it is killed, for the archive's
// crash test: each round rewrites files 1 to 8 with ArchWriterContent and file 1000 with the round
// number, all in one commit.
//
//   kv_archwriter <archive path>
//
// It starts from the round the archive holds and prints each round it has handed to the commit.
#include <cstdio>
#include <cstring>
#include <string>

#include "archcontent.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"

namespace {

uint32_t ReadRound(HArchive archive) {
    HFile file = FileOpenArchiveId(archive, ARCHWRITER_ROUND_FILE_ID, 0, FILE_OPEN_READ, nullptr);
    if (!file)
        return 0;
    uint32_t bytes = 0;
    const void* data = FileLockData(file, &bytes);
    uint32_t round = 0;
    if (bytes == sizeof(round))
        std::memcpy(&round, data, sizeof(round));
    FileUnlockData(file, data);
    HandleClose(file);
    return round;
}

void StoreFile(HArchive archive, uint32_t fileId, const std::string& data) {
    HFile file = FileOpenArchiveId(archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
    FileWrite(file, data.data(), uint32_t(data.size()));
    HandleClose(file);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    ErrDumpSetUnattended(true);
    if (argc != 2)
        return 2;
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::printf("open failed [%u]\n", unsigned(error));
        return 1;
    }
    for (uint32_t round = ReadRound(archive) + 1;; ++round) {
        FileSetAutoCommit(archive, false);
        for (uint32_t fileId = 1; fileId <= ARCHWRITER_FILES; ++fileId)
            StoreFile(archive, fileId, ArchWriterContent(fileId, round));
        StoreFile(archive, ARCHWRITER_ROUND_FILE_ID, std::string(reinterpret_cast<const char*>(&round), 4));
        FileSetAutoCommit(archive, true);
        std::printf("%u\n", unsigned(round));
        std::fflush(stdout);
    }
}
