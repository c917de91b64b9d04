// The file layer's inner steps, shared by the file object and its read-ahead threads.
#pragma once

#include "External/Src/Aud/src/aud_file.h"
#include "External/Src/Aud/src/aud_thread.h"

// A thread that fills the second block of double-buffered files. One shared thread serves every
// local file; a network stream gets one of its own, which ends with the file.
struct AudFileThread {
    AudLink link;  // the process-wide list of file threads
    AudThread thread;
    volatile bool running;
    AudLink files;  // nodes of AudFile::threadLink
    AudCritSect* lock;
    AudFile* next;  // the file the current pass visits next
    uint32_t key;   // 5 shared, 3 private
    bool owned;
};

// Moves the kind's file to the buffer-aligned block that holds the position and empties the
// buffer; the kind's seek result.
AudResult IAudFileReseek(AudFile* file);
// Reads one block into the buffer at the fill position, taking the block semaphore first when
// `wait`; gives it back at the end. The last kind result.
AudResult IAudFileFillBlock(AudFile* file, bool wait);
// Makes the buffer hold the reader's position, asking the file thread to read ahead in
// double-buffer mode.
AudResult IAudFileEnsureBuffered(AudFile* file);

// Hands `file` to a file thread (a new private one for "http://" names, else the shared one).
AudResult IAudFileThreadAttach(AudFile* file);
// Takes `file` off its thread; a private thread ends with it.
void IAudFileThreadDetach(AudFile* file);
// Wakes the thread of `file`.
void IAudFileThreadWake(AudFile* file);
