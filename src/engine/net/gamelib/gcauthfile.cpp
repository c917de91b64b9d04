// The login data the game-server client keeps in the local archive (gcint.h): the machine id
// (file 2, stream 1), the last login-server address (file 2, stream 2) and the login server's
// profile (file 10), which the server sends compressed.
#include <cstring>

#include "base/compress/compress.h"
#include "base/os/win32/osident.h"
#include "base/rtl/assertion.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/net/gamelib/gcint.h"

namespace {

const uint32_t GC_FILE_LOGIN = 2;
const uint8_t GC_STREAM_MACHINE_ID = 1;
const uint8_t GC_STREAM_LAST_ADDRESS = 2;
const uint32_t GC_FILE_PROFILE = 10;

// A remembered login address older than this is not preferred.
const uint32_t GC_ADDRESS_VALID_SECONDS = 43200;
// A stored machine id of an older generation than this follows the computer's name.
const uint32_t GC_MACHINE_ID_STABLE_GENERATION = 2;
// The limit for the decoded profile. GC_PROFILE_MAX_TRANSFER allows the same number of bytes plus
// the 8-byte head, so the two must change together.
const uint32_t GC_PROFILE_MAX_BYTES = 32768;
const uint32_t GC_COMPUTER_NAME_CHARS = 64;

// Written to the archive as it lies in memory, so its layout is the stored format: 16 + 4 + 4
// bytes. A different size makes ReadExact reject the ids already stored.
struct MachineIdRecord {
    uint8_t id[GC_ID_BYTES];
    uint32_t generation;
    uint32_t nameHash;
};
static_assert(sizeof(MachineIdRecord) == 24, "the machine id record is 24 bytes");

struct AddressRecord {
    ExeSockAddr address;
    uint32_t seconds;
};
static_assert(sizeof(AddressRecord) == 28, "the address record is 28 bytes");

// What has been read or made during this run, so that the archive is not consulted each time.
struct FileState {
    // Set by a save, not by a load: until the first save, each load reads the record and checks
    // its age again.
    bool addressSaved = false;
    ExeSockAddr address = {};
    bool machineIdMade = false;
    uint8_t machineId[GC_ID_BYTES] = {};
    HFile profile = nullptr;
    bool profileCrcKnown = false;
    uint32_t profileCrc = 0;
};

FileState& Files() {
    static FileState s_state;
    return s_state;
}

// The whole stream `stream` of `fileId` when it holds exactly `bytes` bytes.
bool ReadExact(uint32_t fileId, uint8_t stream, void* out, uint32_t bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t have = 0;
    const void* data = FileLockData(file, &have);
    // A stream of another length is taken as not stored, and out is left untouched.
    bool exact = have == bytes;
    if (exact)
        std::memcpy(out, data, bytes);
    FileUnlockData(file, data);
    HandleClose(file);
    return exact;
}

void Write(uint32_t fileId, uint8_t stream, const void* data, uint32_t bytes) {
    HFile file = FileOpenArchiveId(nullptr, fileId, stream, FILE_OPEN_WRITE, nullptr);
    // A failure is logged but not returned; callers carry on with the value they hold in memory.
    if (!file) {
        LogMsg(2, "Login data: archive file %u stream %u cannot be written", fileId, stream);
        return;
    }
    FileWrite(file, data, bytes);
    HandleClose(file);
}

}  // namespace

void GcLoadLastAuthAddress(ExeSockAddr* address) {
    ASSERT(address);
    FileState& state = Files();
    if (!state.addressSaved) {
        AddressRecord record;
        if (ReadExact(GC_FILE_LOGIN, GC_STREAM_LAST_ADDRESS, &record, sizeof(record))) {
            // Unsigned subtraction: if the clock was set back and the record lies 100 seconds
            // ahead, the age becomes 4294967196 and the address counts as too old.
            uint32_t age = TimeGetSeconds() - record.seconds;
            if (age < GC_ADDRESS_VALID_SECONDS)
                state.address = record.address;
            else
                std::memset(&state.address, 0, sizeof(state.address));
        }
    }
    *address = state.address;
}

void GcSaveLastAuthAddress(const ExeSockAddr* address) {
    ASSERT(address);
    FileState& state = Files();
    // An unchanged address is not written again during the run, so its stored time stays that of
    // the first save.
    if (state.addressSaved && !std::memcmp(&state.address, address, sizeof(*address)))
        return;
    AddressRecord record = {*address, TimeGetSeconds()};
    Write(GC_FILE_LOGIN, GC_STREAM_LAST_ADDRESS, &record, sizeof(record));
    state.address = *address;
    state.addressSaved = true;
}

const uint8_t* GcGetMachineId() {
    FileState& state = Files();
    if (state.machineIdMade)
        return state.machineId;
    // Set before the work is done, so the id is settled once per run, whatever the outcome.
    state.machineIdMade = true;
    wchar_t computer[GC_COMPUTER_NAME_CHARS];
    OsGetComputerName(GC_COMPUTER_NAME_CHARS, computer);
    uint32_t nameHash = StrHashI(computer);
    MachineIdRecord record = {};
    bool stored = ReadExact(GC_FILE_LOGIN, GC_STREAM_MACHINE_ID, &record, sizeof(record));
    // An id is kept if the computer's name still matches, or if its generation is 3 or more. The
    // first id has generation 1; two changes of name replace it with generations 2 and 3, and
    // after that it stays.
    if (stored && (record.nameHash == nameHash || record.generation > GC_MACHINE_ID_STABLE_GENERATION)) {
        std::memcpy(state.machineId, record.id, sizeof(state.machineId));
        return state.machineId;
    }
    // Without a new id nothing is written, so a later run tries again.
    if (!OsCreateGuid(state.machineId))
        return state.machineId;
    record.generation = stored ? record.generation + 1 : 1;
    record.nameHash = nameHash;
    std::memcpy(record.id, state.machineId, sizeof(record.id));
    Write(GC_FILE_LOGIN, GC_STREAM_MACHINE_ID, &record, sizeof(record));
    return state.machineId;
}

void GcGetMachineIdCopy(uint8_t* id) {
    ASSERT(id);
    std::memcpy(id, GcGetMachineId(), GC_ID_BYTES);
}

void GcAuthProfileOpen() {
    FileState& state = Files();
    // An open must be matched by a close; taking the checksum closes the file as well.
    ASSERT(!state.profile);
    state.profile = FileOpenId(GC_FILE_PROFILE, FILE_OPEN_READ, nullptr);
    state.profileCrcKnown = false;
}

void GcAuthProfileClose() {
    FileState& state = Files();
    HandleCloseSafe(state.profile);
    state.profile = nullptr;
}

uint32_t GcAuthProfileCrc() {
    FileState& state = Files();
    if (state.profileCrcKnown)
        return state.profileCrc;
    // Marked as known even if there is no file, so the answer 0 is remembered too.
    state.profileCrcKnown = true;
    state.profileCrc = 0;
    if (!state.profile)
        return 0;
    uint32_t bytes = 0;
    const void* data = FileLockData(state.profile, &bytes);
    state.profileCrc = bytes ? CrcCompute(0, data, bytes) : 0;
    FileUnlockData(state.profile, data);
    // The file is needed just for the checksum. Closing it here leaves it free to be replaced.
    GcAuthProfileClose();
    return state.profileCrc;
}

bool GcAuthProfileStore(const uint8_t* data, uint32_t bytes) {
    ASSERT(data);
    ASSERT(bytes >= 8);
    uint32_t size;
    uint32_t crc;
    // The head holds the decoded size and then the checksum of the decoded bytes, 4 bytes each;
    // the compressed stream starts at byte 8.
    std::memcpy(&size, data, sizeof(size));
    std::memcpy(&crc, data + 4, sizeof(crc));
    if (size > GC_PROFILE_MAX_BYTES) {
        LogMsg(2, "Login message 23: profile of %u bytes beyond %u; ignored", size, GC_PROFILE_MAX_BYTES);
        return false;
    }
    // At least one byte is allocated, so an empty profile also has a buffer to check and free.
    uint8_t* profile = static_cast<uint8_t*>(MemAlloc(size ? size : 1, 0, __FILE__, __LINE__));
    // Size 0 means that the server has no profile: nothing is decoded, the checksum must still
    // match, and the stored file is deleted below.
    bool decoded = !size || CmpDecompress(profile, size, data + 8, bytes - 8, nullptr, 0);
    bool stored = decoded && CrcCompute(0, profile, size) == crc;
    if (!stored) {
        LogMsg(2, "Login message 23: profile does not decode to its checksum; ignored");
    } else if (size) {
        // The read handle must be closed before the same file is written.
        GcAuthProfileClose();
        Write(GC_FILE_PROFILE, 0, profile, size);
    } else {
        GcAuthProfileClose();
        FileDeleteId(nullptr, GC_FILE_PROFILE);
    }
    if (stored) {
        FileState& state = Files();
        // The stored checksum now answers GcAuthProfileCrc, so the next greeting reports the new
        // profile without reading the file.
        state.profileCrc = crc;
        state.profileCrcKnown = true;
    }
    MemFree(profile);
    return stored;
}

void GcAuthFileReset() {
    FileState& state = Files();
    GcAuthProfileClose();
    // Forgets the cached address, machine id and checksum; the next use reads the archive again.
    // The profile is closed first, since the assignment would lose its handle.
    state = FileState();
}
