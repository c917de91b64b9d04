// Writes the client's settings into an archive, so that a program started on it fetches its
// content from the file servers named here (the loopback file-server peer of a run) instead of
// looking up the maker's server names, and, with --key-exchange, takes the key-exchange parameter
// block given there (the "dhparams" of a login peer with a group of its own) for its servers.
//
//   kv_fcsettings <archive path> [--key-exchange <272 hexadecimal digits>] <host[:port]> ...
//
// The archive is made when it does not exist. Exits non-zero when it cannot be opened or written.
#include <cstdio>
#include <cwchar>

#include "base/rtl/file.h"
#include "base/rtl/profile.h"
#include "engine/net/filecli/fc.h"

int wmain(int argc, wchar_t** argv) {
    const wchar_t* keyExchange = nullptr;
    int firstHost = 2;
    if (argc > 3 && !std::wcscmp(argv[2], L"--key-exchange")) {
        keyExchange = argv[3];
        firstHost = 4;
    }
    if (argc <= firstHost || argc - firstHost > int(FC_HOSTS)) {
        std::fprintf(stderr,
                     "usage: kv_fcsettings <archive path> [--key-exchange <hex>] <host[:port]> ... (at most %u "
                     "hosts)\n",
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
    for (int i = firstHost; i < argc; ++i)
        ProfileSetString(profile, L"File", L"Host", argv[i], uint32_t(i - firstHost));
    if (keyExchange)
        ProfileSetString(profile, L"Login", L"KeyExchange", keyExchange, 0);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(FC_SETTINGS_FILE_ID, name);
    bool saved = ProfileSave(profile, name);
    HandleClose(profile);
    HandleClose(archive);
    if (!saved) {
        std::fprintf(stderr, "kv_fcsettings: the settings could not be written\n");
        return 1;
    }
    std::printf("kv_fcsettings: %d file servers%s\n", argc - firstHost, keyExchange ? ", key-exchange parameters" : "");
    return 0;
}
