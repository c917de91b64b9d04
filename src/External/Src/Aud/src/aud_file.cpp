// The file object's reading, seeking and buffering (aud_file.h); the kinds are in
// aud_file_kinds.cpp, the read-ahead threads in aud_file_thread.cpp.
#include "External/Src/Aud/src/aud_file.h"

#include <cstring>

#include "External/Src/Aud/src/aud_filei.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"

namespace {

// IAudFileEnsureBuffered lets this stored result pass, like success and end of file, so a later
// call may try the block again; other failures stay and are handed back.
const AudResult AUD_RES_DISK_EJECTED = AudResult(21);

// Swaps the nibbles, then the bit pairs, then neighbouring bits: 0x01 becomes 0x10, then 0x40,
// then 0x80.
uint8_t ReverseBits(uint8_t b) {
    b = uint8_t((b & 0xF0) >> 4 | (b & 0x0F) << 4);
    b = uint8_t((b & 0xCC) >> 2 | (b & 0x33) << 2);
    return uint8_t((b & 0xAA) >> 1 | (b & 0x55) << 1);
}

// The zero test guards the division when the file has no buffer. The fraction is cut off: 24576
// bytes ahead in a 32768-byte buffer gives 75.
int32_t Percent(int64_t ahead, uint32_t bufferSize) {
    if (!bufferSize || ahead <= 0)
        return 0;
    return int32_t(double(ahead) / double(bufferSize) * 100.0);
}

// AudFileOpen makes the two sizes equal; AudFileEnableDoubleBuffer makes the buffer twice the
// block.
bool TwoBlocks(const AudFile* file) {
    return file->bufferSize > file->blockSize;
}

// Waits out a fill in progress without keeping the semaphore: it is taken and given straight back,
// so the next fill can still take it. Without double buffering there is no semaphore and nothing
// to wait for.
void WaitForBlockRead(AudFile* file) {
    if (file->blockSemaphore == AUD_OS_SEMAPHORE_INVALID)
        return;
    file->flags |= AUD_FILE_WAITING;
    if (file->flags & AUD_FILE_READING) {
        AudOsSemaphoreWait(file->blockSemaphore);
        AudOsSemaphoreSignal(file->blockSemaphore);
    }
    file->flags &= ~AUD_FILE_WAITING;
}

}  // namespace

AudFile::AudFile()
    : length(0),
      requestedLength(0),
      fileSize(0),
      kindCode(AUD_FILE_KIND_DISK),
      name(),
      key(),
      keyLength(0),
      keyIndex(0),
      readPos(0),
      bufferSize(0),
      pendingPart(0),
      blockSize(AUD_FILE_BLOCK),
      fillPos(0),
      position(0),
      bufferedEnd(0),
      arrivedPos(0),
      startOffset(0),
      percentBuffered(0),
      lastBlockResult(AudResOk),
      thread(nullptr),
      blockSemaphore(AUD_OS_SEMAPHORE_INVALID),
      flags(AUD_FILE_SEEKABLE | AUD_FILE_KEEP_NAME),
      system(nullptr),
      buffer(nullptr),
      ownedBuffer(nullptr) {
    AudLinkInit(&threadLink, this);
}

// Fallback for kinds without tags; the caller's pointer is cleared so it does not keep an old
// list.
AudResult AudFile::KindGetTags(AudTagList** tags) {
    if (tags)
        *tags = nullptr;
    return AudResTagNotFound;
}

AudResult AudFile::KindGetLength(uint32_t* bytes) {
    if (!bytes)
        return AudResInvalidParam;
    *bytes = length;
    return AudResOk;
}

// Resets the positions, takes the buffer and only then opens the kind. blockSize is kept as set
// beforehand; zero means no buffer, and reads then go straight to the kind.
AudResult AudFileOpen(AudFile* file, const void* name, uint32_t lengthArg, bool unicode, const char* key) {
    file->startOffset = file->fillPos = file->position = file->bufferedEnd = 0;
    file->arrivedPos = 0;
    file->readPos = file->pendingPart = file->keyLength = file->keyIndex = 0;
    file->lastBlockResult = AudResOk;
    file->length = file->fileSize = lengthArg;
    // Only the state of an earlier use is cleared. The seekable and keep-name flags survive,
    // because they are set before the open.
    file->flags &= ~(AUD_FILE_UNICODE | AUD_FILE_WAITING | AUD_FILE_CANCEL | AUD_FILE_FIRST_HALF |
                     AUD_FILE_SECOND_HALF);
    if (unicode)
        file->flags |= AUD_FILE_UNICODE;
    if (key) {
        uint32_t n = 0;
        while (n < AUD_FILE_KEY_BYTES && key[n])
            n++;
        memset(file->key, 0, sizeof(file->key));
        memcpy(file->key, key, n);
        file->keyLength = n;
    }
    file->bufferSize = file->blockSize;
    // A buffer that is already set is used as it stands. ownedBuffer records what this object must
    // free, so the two pointers can differ.
    if (file->blockSize && !file->buffer) {
        file->ownedBuffer = AudMemAlloc(file->blockSize, __FILE__, __LINE__, 0);
        if (!file->ownedBuffer)
            return AudResNoMemory;
        file->buffer = static_cast<uint8_t*>(file->ownedBuffer);
    }
    AudResult result = file->KindOpen(name, &file->fileSize);
    if (result != AudResOk) {
        // Frees just what this object allocated; a buffer that came from elsewhere stays in place.
        AudMemFree(file->ownedBuffer, __FILE__, __LINE__, 0);
        if (file->buffer == file->ownedBuffer)
            file->buffer = nullptr;
        file->ownedBuffer = nullptr;
        return result;
    }
    if (name && (file->flags & AUD_FILE_KEEP_NAME)) {
        memset(file->name, 0, sizeof(file->name));
        if (unicode) {
            const uint16_t* wide = static_cast<const uint16_t*>(name);
            // Half the byte size counts the 16-bit units, and one unit is held back so that the
            // zeroed tail ends the name.
            for (uint32_t i = 0; i < AUD_FILE_NAME_BYTES / 2 - 1 && wide[i]; i++)
                memcpy(file->name + 2 * i, &wide[i], 2);
        } else {
            const char* text = static_cast<const char*>(name);
            for (uint32_t i = 0; i < AUD_FILE_NAME_BYTES - 1 && text[i]; i++)
                file->name[i] = text[i];
        }
    }
    // A caller passing zero gets the size the kind reported through fileSize.
    if (!file->length)
        file->length = file->fileSize;
    // Kept apart from length, so that AudFileSetStartOffset can work from the uncut value each
    // time.
    file->requestedLength = file->length;
    return AudResOk;
}

// The order matters: cancel so that a fill stops early, wait for it to finish, detach from the
// thread, and only then close the kind and release the semaphore and buffer that a fill uses.
AudResult AudFileClose(AudFile* file) {
    AudFileCancel(file);
    if ((file->flags & AUD_FILE_READING) && file->blockSemaphore != AUD_OS_SEMAPHORE_INVALID) {
        AudOsSemaphoreWait(file->blockSemaphore);
        AudOsSemaphoreSignal(file->blockSemaphore);
    }
    IAudFileThreadDetach(file);
    AudResult result = file->KindClose();
    if (file->blockSemaphore != AUD_OS_SEMAPHORE_INVALID) {
        AudOsSemaphoreDestroy(file->blockSemaphore);
        file->blockSemaphore = AUD_OS_SEMAPHORE_INVALID;
    }
    if (file->buffer == file->ownedBuffer)
        file->buffer = nullptr;
    AudMemFree(file->ownedBuffer, __FILE__, __LINE__, 0);
    file->ownedBuffer = nullptr;
    return result;
}

// Starts the buffer afresh around position. The new start is a multiple of bufferSize, which must
// not be zero: with a 32768-byte buffer, position 40000 gives readPos 7232 and a kind seek to
// 32768. Nothing is read here; bufferedEnd equal to the aligned start marks the buffer as empty.
AudResult IAudFileReseek(AudFile* file) {
    // A running fill still changes fillPos, arrivedPos and the half flags, so it must end before
    // they are reset.
    if ((file->flags & AUD_FILE_READING) && file->blockSemaphore != AUD_OS_SEMAPHORE_INVALID) {
        AudOsSemaphoreWait(file->blockSemaphore);
        AudOsSemaphoreSignal(file->blockSemaphore);
    }
    file->fillPos = file->pendingPart = 0;
    file->flags &= ~(AUD_FILE_FIRST_HALF | AUD_FILE_SECOND_HALF);
    file->readPos = file->position % file->bufferSize;
    uint32_t aligned = file->position - file->readPos;
    file->bufferedEnd = aligned;
    file->arrivedPos = aligned;
    return file->KindSeek(aligned);
}

// Reads one block into the half at fillPos and signals the semaphore at the end. Pass wait as
// false only when the semaphore was already taken on the fill's behalf, as IAudFileEnsureBuffered
// does before waking the thread; waiting again would then block for good.
AudResult IAudFileFillBlock(AudFile* file, bool wait) {
    if (wait && file->blockSemaphore != AUD_OS_SEMAPHORE_INVALID)
        AudOsSemaphoreWait(file->blockSemaphore);
    // The first pendingPart bytes of the block are already in place, so the read continues behind
    // them: with 16384 pending in a 65536-byte block, 49152 are wanted.
    uint8_t* target = file->buffer + file->fillPos + file->pendingPart;
    uint32_t wanted = file->blockSize > file->pendingPart ? file->blockSize - file->pendingPart : 0;
    file->flags |= AUD_FILE_READING;
    AudResult last = AudResOk;
    while (wanted > 0) {
        uint32_t got = 0;
        last = file->KindRead(target, wanted, &got);
        if (last == AudResFileEnd && file->length == AUD_LENGTH_UNKNOWN && file->arrivedPos != 0)
            file->length = file->requestedLength = file->fileSize = file->arrivedPos;
        // A count of zero would loop forever, and one above the request cannot be added without
        // wanted wrapping below zero.
        if (got == 0 || got > wanted)
            break;
        file->arrivedPos += got;
        file->percentBuffered = Percent(int64_t(file->arrivedPos) - int64_t(file->position), file->bufferSize);
        target += got;
        wanted -= got;
        // A short read with a good result goes round again for the rest; an end, an error or a
        // cancel leaves the block partly filled.
        if (last != AudResOk || (file->flags & AUD_FILE_CANCEL))
            break;
    }
    file->flags |= file->fillPos == 0 ? AUD_FILE_FIRST_HALF : AUD_FILE_SECOND_HALF;
    // With two blocks fillPos alternates between the halves; with one block it wraps to zero at
    // once.
    file->fillPos += file->blockSize;
    if (file->fillPos >= file->bufferSize)
        file->fillPos = 0;
    file->pendingPart = 0;
    // The result is stored because a fill on the thread has no caller to return it to; the reader
    // sees it at its next IAudFileEnsureBuffered.
    file->lastBlockResult = last;
    // Cleared before the signal, so that a waiter it releases does not find the fill still marked
    // as running.
    file->flags &= ~(AUD_FILE_READING | AUD_FILE_READ_AHEAD);
    if (file->blockSemaphore != AUD_OS_SEMAPHORE_INVALID)
        AudOsSemaphoreSignal(file->blockSemaphore);
    return last;
}

// Makes the block under position readable. blocksAhead picks the path: -1 means outside the
// buffered range, 0 means exactly at its end, and 1 or 2 count the blocks from position to
// bufferedEnd, the current one included.
AudResult IAudFileEnsureBuffered(AudFile* file) {
    AudResult last = AudResult(file->lastBlockResult.load());
    if (last != AudResOk && last != AudResFileEnd && last != AUD_RES_DISK_EJECTED)
        return last;
    bool two = TwoBlocks(file);
    int64_t position = file->position;
    int64_t bufferedEnd = file->bufferedEnd;
    int64_t blocksAhead = -1;
    // After a reseek only the first half may hold data, yet the count below could still say 2.
    // With 65536-byte blocks, bufferedEnd 196608 and position 100000, the count is 2 although the
    // filled block starts at 131072; this test forces a reseek instead.
    bool leftWindow = two && !(file->flags & (AUD_FILE_READ_AHEAD | AUD_FILE_SECOND_HALF)) &&
                      position < bufferedEnd - int64_t(file->blockSize);
    if (bufferedEnd >= position && !leftWindow) {
        // Division rounded up: with 16384-byte blocks, position 10000 and bufferedEnd 32768 give
        // 39151 / 16384, so 2.
        blocksAhead = (int64_t(file->blockSize) - position + bufferedEnd - 1) / int64_t(file->blockSize);
        file->percentBuffered =
            file->pendingPart ? 0 : Percent(int64_t(file->arrivedPos) - position, file->bufferSize);
    }
    // pendingPart is set right after the switch to double buffering. Choosing -1 makes a seekable
    // file reseek, which drops the part and rereads the block whole; a file that cannot seek keeps
    // the part and reads only what follows it.
    if (file->pendingPart) {
        if (blocksAhead > 2) {
            file->pendingPart = 0;
        } else {
            blocksAhead = -1;
            file->bufferedEnd = file->position - file->readPos;
            file->arrivedPos = file->pendingPart;
        }
    }
    // With two blocks ahead the reader does not touch the block being filled. In the other cases
    // the positions or the buffer are about to be used, so a running fill must finish first.
    if (blocksAhead != 2)
        WaitForBlockRead(file);
    if (two && blocksAhead == 1) {
        // The reader holds the block until the thread's fill gives it back; the positions are
        // moved before the thread can see the request.
        AudOsSemaphoreWait(file->blockSemaphore);
        // bufferedEnd now counts a block that has not arrived. When the reader crosses into it the
        // count drops to 1 again, and WaitForBlockRead above holds the reader until the data is
        // there.
        file->arrivedPos = file->bufferedEnd;
        file->bufferedEnd += file->blockSize;
        file->flags |= AUD_FILE_READING | AUD_FILE_READ_AHEAD;
        IAudFileThreadWake(file);
        return AudResOk;
    }
    if ((two && blocksAhead == 2) || (!two && blocksAhead == 1))
        return AudResOk;
    // At 0 the wanted block is the next one in the kind's own order, so no seek is needed.
    if (blocksAhead != 0 && (file->flags & AUD_FILE_SEEKABLE)) {
        AudResult result = IAudFileReseek(file);
        if (result != AudResOk)
            return result;
    }
    // A reseek aligns to the whole buffer, so when readPos lies in the second half the first pass
    // fills the half before it and the second pass the half that is wanted. One pass is enough
    // otherwise.
    for (int pass = 0; pass < 2; pass++) {
        // The fill counts what arrives from the block's start: a stream of unknown length takes
        // its length from there when it ends inside this block.
        file->arrivedPos = file->bufferedEnd;
        AudResult result = IAudFileFillBlock(file, true);
        if (result != AudResOk && result != AudResFileEnd)
            return result;
        if (!two && result == AudResFileEnd && file->length == AUD_LENGTH_UNKNOWN)
            return AudResFileEnd;
        file->arrivedPos = file->bufferedEnd;
        file->bufferedEnd += file->blockSize;
        if (pass == 1 || file->readPos < file->blockSize)
            return result;
    }
    return AudResOk;
}

// Copies from the buffer, or reads whole blocks directly into the destination when that saves a
// copy, then decodes the result if there is a key. A failure part way still reports the elements
// copied so far.
AudResult AudFileRead(AudFile* file, void* destination, uint32_t elementSize, uint32_t count, uint32_t* read) {
    if (read)
        *read = 0;
    // The product is formed in 64 bits, since 65536 elements of 65536 bytes would wrap to zero in
    // 32.
    uint64_t total64 = uint64_t(elementSize) * count;
    if (!destination || total64 > 0x7FFFFFFF)
        return AudResInvalidParam;
    uint32_t total = uint32_t(total64);
    uint64_t end = uint64_t(file->startOffset) + file->length;
    bool cut = false;
    // A request past the end is shortened and reported as AudResFileEnd afterwards: at position
    // 900 of 1000, asking for 200 bytes yields 100.
    if (uint64_t(file->position) + total > end) {
        if (file->position > end)
            return AudResFileBad;
        total = uint32_t(end - file->position);
        cut = true;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    uint32_t done = 0;
    AudResult result = AudResOk;
    while (done < total) {
        uint32_t remaining = total - done;
        uint32_t got = 0;
        // The direct path needs a single-block buffer, a block-aligned position and more than one
        // block still to read; files without a block size also use it.
        bool direct = file->bufferSize == file->blockSize && (!file->blockSize || remaining > file->blockSize) &&
                      file->readPos == 0 && (file->flags & AUD_FILE_SEEKABLE);
        if (direct) {
            // bufferedEnd is where the kind reads next, so after a seek it has to be moved to
            // position first.
            if (file->blockSize && file->position != file->bufferedEnd) {
                result = IAudFileReseek(file);
                if (result != AudResOk)
                    break;
            }
            // With 16384-byte blocks and 40000 bytes remaining, 32768 are read directly and the
            // last 7232 go through the buffer.
            uint32_t want = file->blockSize ? remaining / file->blockSize * file->blockSize : remaining;
            AudResult kind = file->KindRead(out + done, want, &got);
            file->flags &= ~AUD_FILE_READING;
            if (kind != AudResOk && kind != AudResFileEnd) {
                result = kind;
                break;
            }
            if (got > want)
                got = want;
            file->arrivedPos = file->bufferedEnd;
            file->bufferedEnd += got;
            if (file->blockSize && got) {
                // The buffer keeps the last block read, so that a seek back into it reads these
                // bytes rather than whatever the buffer held before.
                uint32_t lastStart = (got - 1) / file->blockSize * file->blockSize;
                // For 20000 bytes and 16384-byte blocks, lastStart is 16384 and the last 3616
                // bytes are kept.
                memcpy(file->buffer, out + done + lastStart, got - lastStart);
            }
            if (!got) {
                result = AudResFileEnd;
                break;
            }
        } else {
            AudResult buffered = IAudFileEnsureBuffered(file);
            // The end found by a fill is no reason to stop while the block may still hold unread
            // bytes; the length checks end the read. With one block and a length still unknown
            // there is no such check, so the end is passed on.
            if (buffered == AudResFileEnd && !(file->bufferSize == file->blockSize && file->length == AUD_LENGTH_UNKNOWN))
                buffered = AudResOk;
            if (buffered != AudResOk) {
                result = buffered;
                break;
            }
            // Each copy stops at the block's edge, so that the next turn makes the following block
            // ready before touching it.
            uint32_t inBlock = file->blockSize - file->readPos % file->blockSize;
            got = remaining < inBlock ? remaining : inBlock;
            // A stream whose length was not known may just have found its end inside this block:
            // nothing past it is data.
            uint64_t knownEnd = uint64_t(file->startOffset) + file->length;
            if (file->length != AUD_LENGTH_UNKNOWN && uint64_t(file->position) + got > knownEnd) {
                got = file->position < knownEnd ? uint32_t(knownEnd - file->position) : 0;
                if (!got) {
                    result = AudResFileEnd;
                    break;
                }
            }
            memcpy(out + done, file->buffer + file->readPos, got);
            file->readPos += got;
            if (file->readPos >= file->bufferSize)
                file->readPos = 0;
        }
        file->position += got;
        done += got;
    }
    // Decoding works on the caller's copy, leaving the buffer as stored, so bytes read again after
    // a seek are decoded once, not twice. keyIndex carries on from read to read.
    if (file->keyLength) {
        for (uint32_t i = 0; i < done; i++) {
            out[i] = ReverseBits(uint8_t(out[i] ^ file->key[file->keyIndex]));
            if (++file->keyIndex >= file->keyLength)
                file->keyIndex = 0;
        }
    }
    // Counts whole elements: 10 bytes of 4-byte elements give 2, though all 10 bytes were written.
    if (read)
        *read = elementSize ? done / elementSize : 0;
    if (result == AudResOk && cut)
        return AudResFileEnd;
    return result;
}

// For a buffered file this just moves position and readPos; the kind is moved by the next read if
// the buffer does not cover the place. Targets out of range are clamped rather than refused.
AudResult AudFileSeek(AudFile* file, int32_t offset, int32_t origin) {
    uint32_t base;
    switch (origin) {
        case 0: base = file->startOffset; break;
        case 1: base = file->position; break;
        case 2: base = file->startOffset + file->length; break;
        default: return AudResInvalidParam;
    }
    int64_t target = int64_t(base) + offset;
    int64_t end = int64_t(file->startOffset) + file->length;
    // With startOffset 100 and length 1000, an offset of 2000 from the start lands on 1100, and
    // -50 is raised to 100 by the next test.
    if (target > end || target < 0)
        target = offset < 0 ? 0 : end;
    if (target < file->startOffset && offset < 0)
        target = file->startOffset;
    // Without seeking, a target must lie in the block held or the one read next: with 16384-byte
    // blocks and bufferedEnd 32768, that is 16384 to 49151. Before the first read only the first
    // block qualifies.
    if (!(file->flags & AUD_FILE_SEEKABLE)) {
        bool servable;
        if (file->bufferedEnd == 0)
            servable = target < int64_t(file->blockSize);
        else if (file->bufferSize == file->blockSize && file->bufferedEnd >= file->blockSize)
            servable = target >= int64_t(file->bufferedEnd) - file->blockSize &&
                       target < int64_t(file->bufferedEnd) + file->blockSize;
        else
            servable = false;
        if (!servable)
            return AudResFileSeek;
    }
    file->position = uint32_t(target);
    // The key repeats from absolute position zero, so its index follows from position alone.
    if (file->keyLength)
        file->keyIndex = file->position % file->keyLength;
    if (file->bufferSize) {
        file->readPos = file->position % file->bufferSize;
        return AudResOk;
    }
    return file->KindSeek(file->position);
}

// position is absolute within the file, while callers see it relative to startOffset.
AudResult AudFileTell(AudFile* file, uint32_t* position) {
    if (!position)
        return AudResInvalidParam;
    *position = file->position - file->startOffset;
    return AudResOk;
}

// Starts again from requestedLength, so repeated calls do not shrink the length step by step. With
// a size and requested length of 1000, offset 300 leaves 700 and offset 1200 leaves 0. The current
// position is not moved.
AudResult AudFileSetStartOffset(AudFile* file, uint32_t offset) {
    file->length = file->requestedLength;
    file->startOffset = offset;
    if (uint64_t(offset) + file->requestedLength > file->fileSize)
        file->length = offset < file->fileSize ? file->fileSize - offset : 0;
    return AudResOk;
}

AudResult AudFileGetStartOffset(AudFile* file, uint32_t* offset) {
    if (!offset)
        return AudResInvalidParam;
    *offset = file->startOffset;
    return AudResOk;
}

AudResult AudFileSetName(AudFile* file, const char* text) {
    if (!text)
        return AudResInvalidParam;
    memset(file->name, 0, sizeof(file->name));
    for (uint32_t i = 0; i < AUD_FILE_NAME_BYTES - 1 && text[i]; i++)
        file->name[i] = text[i];
    return AudResOk;
}

AudResult AudFileEnableDoubleBuffer(AudFile* file, uint32_t bytes, void* lent) {
    if (!file->blockSize)
        return AudResOk;
    // The first block is taken to be in the buffer already: a file that cannot seek back to it
    // (a network stream nothing has read yet) reads it now.
    if (!(file->flags & AUD_FILE_SEEKABLE) && file->bufferedEnd == 0) {
        AudResult first = IAudFileEnsureBuffered(file);
        if (first != AudResOk && first != AudResFileEnd)
            return first;
    }
    AudResult result = AudOsSemaphoreCreate(&file->blockSemaphore);
    if (result != AudResOk)
        return result;
    // Signalled once up front, so that the first fill to wait on it can pass.
    AudOsSemaphoreSignal(file->blockSemaphore);
    if (bytes < AUD_FILE_BLOCK)
        bytes = AUD_FILE_BLOCK;
    uint32_t old = file->blockSize;
    // Rounds down to a multiple of the old block, but not below one: 50000 over 16384 gives 49152.
    uint32_t block = old * ((bytes > old ? bytes : old) / old);
    if (uint64_t(block) * 2 > 0x7FFFFFFF)
        return AudResNoMemory;
    if (lent || file->buffer != file->ownedBuffer) {
        void* grown = AudMemAlloc(size_t(block) * 2, __FILE__, __LINE__, 0);
        if (!grown)
            return AudResNoMemory;
        memcpy(grown, file->buffer, file->bufferSize);
        AudMemFree(file->ownedBuffer, __FILE__, __LINE__, 0);
        file->ownedBuffer = grown;
    } else {
        void* grown = AudMemRealloc(file->ownedBuffer, size_t(block) * 2, __FILE__, __LINE__, 0);
        if (!grown)
            return AudResNoMemory;
        file->ownedBuffer = grown;
    }
    file->buffer = static_cast<uint8_t*>(file->ownedBuffer);
    // The old block's bytes sit at the start of the larger one. The values below are provisional:
    // a non-zero pendingPart makes IAudFileEnsureBuffered work out bufferedEnd again.
    file->pendingPart = old;
    file->fillPos = 0;
    file->blockSize = block;
    file->bufferedEnd = block;
    file->arrivedPos = block;
    file->bufferSize = 2 * block;
    result = IAudFileThreadAttach(file);
    if (result != AudResOk)
        return result;
    result = IAudFileEnsureBuffered(file);
    // A file shorter than the new block ends during this first fill, which is no failure.
    return result == AudResFileEnd ? AudResOk : result;
}

// The flag stops the fill loop after its current read and stays set until the next AudFileOpen.
AudResult AudFileCancel(AudFile* file) {
    file->flags |= AUD_FILE_CANCEL;
    return file->KindCancel();
}

AudResult AudFileGetTags(AudFile* file, AudTagList** tags) {
    return file->KindGetTags(tags);
}
