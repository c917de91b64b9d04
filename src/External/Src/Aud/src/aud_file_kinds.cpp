// The kinds of files (aud_file.h): operating-system files, the caller's memory, the null file and
// the caller's callbacks.
#include <cstring>

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_systemi.h"

// --- Operating-system files ---

AudResult AudDiskFile::KindOpen(const void* fileName, uint32_t* size) {
    if (!fileName)
        return AudResFileNotFound;
    bool wide = (flags & AUD_FILE_UNICODE) != 0;
    bool empty = wide ? static_cast<const uint16_t*>(fileName)[0] == 0 : static_cast<const char*>(fileName)[0] == 0;
    if (empty)
        return AudResFileNotFound;
    kindCode = AUD_FILE_KIND_DISK;
    return AudOsFileOpen(fileName, wide, size, &handle);
}

AudResult AudDiskFile::KindClose() {
    AudResult result = AudOsFileClose(handle);
    handle = nullptr;
    return result;
}

AudResult AudDiskFile::KindRead(void* destination, uint32_t count, uint32_t* read) {
    // Reads of other threads than the one that set the system up take turns on the disk.
    uint32_t self = 0;
    AudOsThreadId(&self);
    bool foreign = system && self != system->initThread;
    if (foreign)
        AudFileSetDiskBusy(true);
    AudResult result = AudOsFileRead(handle, destination, count, read);
    if (foreign)
        AudFileSetDiskBusy(false);
    return result;
}

AudResult AudDiskFile::KindSeek(uint32_t target) {
    return AudOsFileSeek(handle, target);
}

// --- The caller's memory ---

AudResult AudMemoryFile::KindOpen(const void* fileName, uint32_t* size) {
    data = static_cast<const uint8_t*>(fileName);
    flags &= ~AUD_FILE_KEEP_NAME;
    kindCode = AUD_FILE_KIND_MEMORY;
    ownPosition = 0;
    *size = length;
    return AudResOk;
}

AudResult AudMemoryFile::KindRead(void* destination, uint32_t count, uint32_t* read) {
    // The block's own size bounds the reads: the data of interest may start inside it.
    uint32_t left = ownPosition < fileSize ? fileSize - ownPosition : 0;
    uint32_t n = count < left ? count : left;
    if (n)
        memcpy(destination, data + ownPosition, n);
    ownPosition += n;
    *read = n;
    return n < count ? AudResFileEnd : AudResOk;
}

AudResult AudMemoryFile::KindSeek(uint32_t target) {
    ownPosition = target < fileSize ? target : fileSize;
    return AudResOk;
}

// --- No data ---

AudResult AudNullFile::KindOpen(const void*, uint32_t* size) {
    data = nullptr;
    flags &= ~AUD_FILE_KEEP_NAME;
    kindCode = AUD_FILE_KIND_MEMORY;
    ownPosition = 0;
    *size = 0;
    return AudResOk;
}

AudResult AudNullFile::KindRead(void*, uint32_t count, uint32_t* read) {
    *read = 0;
    uint32_t left = ownPosition < length ? length - ownPosition : 0;
    if (count > left)
        return AudResInvalidParam;
    ownPosition += count;
    *read = count;
    return AudResOk;
}

// --- The caller's callbacks ---

AudResult AudUserFile::KindOpen(const void* fileName, uint32_t* size) {
    kindCode = AUD_FILE_KIND_USER;
    if (!openCallback)
        return AudResOk;
    return openCallback(static_cast<const char*>(fileName), (flags & AUD_FILE_UNICODE) ? 1 : 0, size, &handle,
                        &userData);
}

AudResult AudUserFile::KindClose() {
    return closeCallback ? closeCallback(handle, userData) : AudResOk;
}

AudResult AudUserFile::KindRead(void* destination, uint32_t count, uint32_t* read) {
    *read = 0;
    if (!readCallback)
        return AudResFileEnd;
    AudResult result = readCallback(handle, destination, count, read, userData);
    // The count is the caller's: more than was asked for would run past the destination.
    if (*read > count)
        *read = count;
    return result;
}

AudResult AudUserFile::KindSeek(uint32_t target) {
    return seekCallback ? seekCallback(handle, target, userData) : AudResOk;
}
