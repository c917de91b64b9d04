// Writes the file client's settings into an archive, so that a program started on it fetches its
// content from the file servers named here (the loopback file-server peer of a run) instead of
// looking up the maker's server names.
//
//   kv_fcsettings <archive path> <host[:port]> [<host[:port]> ...]
//
// The archive is made when it does not exist. Exits non-zero when it cannot be opened or written.
#include <cstdio>

#include "base/rtl/file.h"
#include "base/rtl/profile.h"
#include "net/filecli/fc.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 3 || argc - 2 > int(FC_HOSTS)) {
        std::fprintf(stderr, "usage: kv_fcsettings <archive path> <host[:port]> ... (at most %u hosts)\n",
                     unsigned(FC_HOSTS));
        return 2;
    }
    uint32_t error = 0;
    HArchive archive = ArchiveOpen(argv[1], FILE_OPEN_WRITE, &error, nullptr);
    if (!archive) {
        std::fprintf(stderr, "kv_fcsettings: the archive cannot be opened (error %u)\n", unsigned(error));
        return 1;
    }
    ArchiveSetDefault(archive);
    HProfile profile = ProfileCreate();
    for (int i = 2; i < argc; ++i)
        ProfileSetString(profile, L"File", L"Host", argv[i], uint32_t(i - 2));
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    bool saved = ProfileSave(profile, name);
    HandleClose(profile);
    HandleClose(archive);
    if (!saved) {
        std::fprintf(stderr, "kv_fcsettings: the settings could not be written\n");
        return 1;
    }
    std::printf("kv_fcsettings: %d file servers\n", argc - 2);
    return 0;
}
