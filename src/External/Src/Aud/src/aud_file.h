// The file layer: every byte the engine decodes comes through an AudFile, a file object with a
// position, a length, a start offset, a block buffer and, for streams, a second block that the
// "Aud file thread" fills while the decoder reads the first. The kinds (an operating-system file,
// the caller's memory, no data at all, the caller's four callbacks, a network stream) differ only
// in their seven kind operations. Sound creation picks the kind and opens the file, codecs read
// and seek it, stream sounds switch it to double buffering. Positions and lengths are unsigned
// 32-bit byte counts; `length` AUD_LENGTH_UNKNOWN (0xFFFFFFFF) means not known yet.
#pragma once

#include <atomic>
#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

struct AudFileThread;
struct AudTagList;

const uint32_t AUD_FILE_NAME_BYTES = 256;
const uint32_t AUD_FILE_KEY_BYTES = 32;
const uint32_t AUD_FILE_BLOCK = 2048;

// Kind codes.
const int32_t AUD_FILE_KIND_USER = 0;
const int32_t AUD_FILE_KIND_MEMORY = 1;  // also the null file
const int32_t AUD_FILE_KIND_NET = 3;
const int32_t AUD_FILE_KIND_DISK = 5;

// Flags of a file.
const uint32_t AUD_FILE_SEEKABLE = 0x1;
const uint32_t AUD_FILE_KEEP_NAME = 0x2;
const uint32_t AUD_FILE_UNICODE = 0x4;
const uint32_t AUD_FILE_READING = 0x10;  // a block read is in progress
const uint32_t AUD_FILE_WAITING = 0x20;  // the reader waits for that read
const uint32_t AUD_FILE_CANCEL = 0x40;
const uint32_t AUD_FILE_READ_AHEAD = 0x80;
const uint32_t AUD_FILE_FIRST_HALF = 0x100;
const uint32_t AUD_FILE_SECOND_HALF = 0x200;

struct AudFile {
    AudFile();
    virtual ~AudFile() = default;

    // The kind operations. Only network files carry tags (AudResTagNotFound otherwise).
    virtual AudResult KindGetTags(AudTagList** tags);
    virtual AudResult KindGetLength(uint32_t* bytes);
    // Opens `name` (data for memory files) and reports the kind's size of it.
    virtual AudResult KindOpen(const void* name, uint32_t* fileSize) = 0;
    virtual AudResult KindClose() = 0;
    virtual AudResult KindRead(void* destination, uint32_t count, uint32_t* read) = 0;
    virtual AudResult KindSeek(uint32_t position) = 0;
    virtual AudResult KindCancel() { return AudResOk; }

    AudLink threadLink;  // the list of files of the thread that reads ahead for it
    uint32_t length;
    uint32_t requestedLength;
    uint32_t fileSize;
    int32_t kindCode;
    char name[AUD_FILE_NAME_BYTES];
    uint8_t key[AUD_FILE_KEY_BYTES];
    uint32_t keyLength;
    uint32_t keyIndex;
    uint32_t readPos;     // where in the buffer the reader's next byte lies
    uint32_t bufferSize;  // 0, one block or two
    uint32_t pendingPart;
    uint32_t blockSize;
    uint32_t fillPos;
    uint32_t position;     // absolute, start offset included
    uint32_t bufferedEnd;  // the position after the last block read or asked for
    std::atomic<uint32_t> arrivedPos;
    uint32_t startOffset;
    std::atomic<int32_t> percentBuffered;
    std::atomic<int32_t> lastBlockResult;
    AudFileThread* thread;
    AudOsSemaphore blockSemaphore;  // only in double-buffer mode; whoever reads a block holds it
    std::atomic<uint32_t> flags;
    AudSystem* system;
    uint8_t* buffer;
    void* ownedBuffer;
};

// --- The kinds ---

struct AudDiskFile : AudFile {
    AudResult KindOpen(const void* name, uint32_t* fileSize) override;
    AudResult KindClose() override;
    AudResult KindRead(void* destination, uint32_t count, uint32_t* read) override;
    AudResult KindSeek(uint32_t position) override;

    void* handle = nullptr;
};

struct AudMemoryFile : AudFile {
    AudResult KindOpen(const void* name, uint32_t* fileSize) override;
    AudResult KindClose() override { return AudResOk; }
    AudResult KindRead(void* destination, uint32_t count, uint32_t* read) override;
    AudResult KindSeek(uint32_t position) override;

    const uint8_t* data = nullptr;
    uint32_t ownPosition = 0;
};

// No data at all: for sounds whose data the caller makes; its length is the one asked for.
struct AudNullFile : AudMemoryFile {
    AudResult KindOpen(const void* name, uint32_t* fileSize) override;
    AudResult KindRead(void* destination, uint32_t count, uint32_t* read) override;
};

struct AudUserFile : AudFile {
    AudResult KindOpen(const void* name, uint32_t* fileSize) override;
    AudResult KindClose() override;
    AudResult KindRead(void* destination, uint32_t count, uint32_t* read) override;
    AudResult KindSeek(uint32_t position) override;

    AudUserOpenCallback openCallback = nullptr;
    AudUserCloseCallback closeCallback = nullptr;
    AudUserReadCallback readCallback = nullptr;
    AudUserSeekCallback seekCallback = nullptr;
    void* handle = nullptr;
    void* userData = nullptr;
};

// --- Operations ---

// Opens `file` for `name` (the data's address for memory files) with the requested `length`
// (0 = the whole file), a UTF-16 name with `unicode`, and the decode `key` (null or text): see the
// kind's open for its failures; AudResNoMemory when the block buffer cannot be made.
AudResult AudFileOpen(AudFile* file, const void* name, uint32_t length, bool unicode, const char* key);
// Cancels, waits for a block read in progress, leaves the file thread, closes the kind and frees
// the buffer: the kind's close result.
AudResult AudFileClose(AudFile* file);
// Reads `count` elements of `elementSize` bytes, writing the whole elements read. AudResFileEnd
// when the data ended first, AudResFileBad when the position is beyond the end, else the kind's or
// a block read's failure; AudResInvalidParam for a null destination.
AudResult AudFileRead(AudFile* file, void* destination, uint32_t elementSize, uint32_t count, uint32_t* read);
// Positions the file `offset` bytes from the start offset (origin 0), the current position (1) or
// the end (2); targets past the end go to the end, below the start to the start. AudResFileSeek
// where a file that cannot seek has no data buffered, AudResInvalidParam for another origin.
AudResult AudFileSeek(AudFile* file, int32_t offset, int32_t origin);
// The position from the start offset; AudResInvalidParam for a null pointer.
AudResult AudFileTell(AudFile* file, uint32_t* position);
// Lets the data of interest start at `offset`: the length shrinks to what the file holds after it.
AudResult AudFileSetStartOffset(AudFile* file, uint32_t offset);
AudResult AudFileGetStartOffset(AudFile* file, uint32_t* offset);
// Keeps up to 255 bytes of `text` as the file's name; AudResInvalidParam for null.
AudResult AudFileSetName(AudFile* file, const char* text);
// Switches to two blocks of at least `bytes` (whole multiples of the present block) that the file
// thread fills ahead of the reader. `lent` is the caller's buffer the file reads through until now
// (null when the file owns its buffer). Files without a buffer stay unbuffered. AudResNoMemory.
AudResult AudFileEnableDoubleBuffer(AudFile* file, uint32_t bytes, void* lent);
// Asks a running block read to stop between its chunks.
AudResult AudFileCancel(AudFile* file);
// The kind's tags (AudResTagNotFound when it keeps none).
AudResult AudFileGetTags(AudFile* file, AudTagList** tags);

// Takes (1) or gives back (0) the process-wide disk lock; the lock is made when missing.
AudResult AudFileSetDiskBusy(bool busy);
// Makes the disk lock when it is missing (system initialisation).
AudResult AudFileInitDiskLock();
// Ends every file thread, shuts the socket layer down and deletes the disk lock (the last system
// closes).
AudResult AudFileShutdown();
