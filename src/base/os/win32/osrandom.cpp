#include "base/os/win32/osrandom.h"

#include <windows.h>

#include <cstdint>
#include <cstring>

#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"

namespace {

// BCryptGenRandom with no algorithm handle: the system's preferred generator.
const ULONG OS_RANDOM_SYSTEM_PREFERRED = 0x00000002;

using GenRandomProc = LONG(WINAPI*)(void* algorithm, UCHAR* buffer, ULONG bytes, ULONG flags);

// Loaded on first use and kept for the rest of the run.
GenRandomProc GenRandomEntry() {
    static const GenRandomProc s_genRandom =
        OsGetProc<GenRandomProc>(OsLoadSystemLibrary(L"bcrypt.dll"), "BCryptGenRandom");
    return s_genRandom;
}

}  // namespace

bool OsRandomBytes(void* buffer, size_t bytes) {
    ASSERT(buffer || !bytes);
    GenRandomProc genRandom = GenRandomEntry();
    uint8_t* out = static_cast<uint8_t*>(buffer);
    for (size_t done = 0; done < bytes;) {
        ULONG piece = bytes - done < 0x10000 ? ULONG(bytes - done) : 0x10000;
        if (!genRandom || genRandom(nullptr, out + done, piece, OS_RANDOM_SYSTEM_PREFERRED) < 0) {
            std::memset(buffer, 0, bytes);
            return false;
        }
        done += piece;
    }
    return true;
}
