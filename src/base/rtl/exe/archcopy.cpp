// Copying files between archives: streams travel in their stored form, in source-file order, under
// temporary ids; a chain's real names switch to the new data in one step once its last stream is
// there, and the destination takes the whole copy as one commit. The lock is held for one step at a
// time, so both archives stay usable meanwhile.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/exe/filemgrint.h"
#include "base/rtl/lock.h"

namespace {

// Bytes queued to the disk at most while a copy runs.
const uint64_t FM_COPY_THROTTLE = 0x4000000;

const uint8_t FM_COPY_STREAM = 1;  // work flag: copy this stream
const uint8_t FM_COPY_SWITCH = 2;  // work flag: then switch the chain's names

bool ByIdAndStream(const ArchiveFileRec& a, const ArchiveFileRec& b) {
    if (a.lowestFileId != b.lowestFileId)
        return a.lowestFileId < b.lowestFileId;
    return a.stream < b.stream;
}

bool ByOffset(const ArchiveFileRec& a, const ArchiveFileRec& b) {
    if (a.offset != b.offset)
        return a.offset < b.offset;
    return ByIdAndStream(a, b);
}

uint32_t TemporaryId(uint32_t fileId) {
    return fileId | FILE_ID_RESERVED_BIT;
}

// Marks the source records to copy (those the destination lacks) and the last record of each chain
// in file order; answers the bytes to copy.
uint64_t MarkWork(TArray<ArchiveFileRec>* srcFiles, const TArray<ArchiveFileRec>& dstFiles) {
    uint64_t total = 0;
    uint32_t d = 0;
    ArchiveFileRec* last = nullptr;
    for (ArchiveFileRec& rec : *srcFiles) {
        for (;;) {
            rec.workFlags = FM_COPY_STREAM;
            if (!last || last->highestFileId != rec.highestFileId) {
                if (last)
                    last->workFlags |= FM_COPY_SWITCH;
                last = &rec;
            } else if (rec.offset > last->offset) {
                last = &rec;
            }
            if (d == dstFiles.Count() || ByIdAndStream(rec, dstFiles[d])) {
                total += rec.length;
                break;
            }
            const ArchiveFileRec& present = dstFiles[d++];
            if (ByIdAndStream(present, rec))
                continue;
            rec.workFlags = 0;
            if (last && rec.highestFileId < present.highestFileId)
                last = nullptr;
            break;
        }
    }
    if (last)
        last->workFlags |= FM_COPY_SWITCH;
    return total;
}

// Stores the stored bytes of stream `stream` of `fromId` in `from` as that stream of `toId` in `to`.
void CopyStream(FmArchive* from, uint32_t fromId, FmArchive* to, uint32_t toId, uint8_t stream) {
    ASSERT_MSG(fromId, "srcFileId");
    ASSERT_MSG(toId, "dstFileId");
    FmBuffer* buffer = IFmArchiveReadStored(from, fromId, stream);
    if (!buffer)
        return;
    uint32_t index = IArchiveFind(to->mgr, toId, stream);
    ASSERT_MSG(!(index && IFmArchiveFindStream(to, index)), "!file");
    to->modified = true;
    IArchiveWrite(to->mgr, toId, stream, buffer->Data(), buffer->totalBytes, buffer->extraBytes);
    IFmBufferUnlock(buffer);
}

// Points the chain's real names at the copied data. Streams the destination holds of the chain
// and the copy did not bring join the copied ones first, so that filling a chain loses none.
void SwitchNames(FmArchive* dst, const ArchiveFileRec& rec) {
    uint32_t temporary = TemporaryId(rec.highestFileId);
    uint32_t lowest, highest;
    // Nothing of the chain was copied: its present names stay as they are.
    if (!IArchiveGetLinkRange(dst->mgr, temporary, &lowest, &highest))
        return;
    dst->modified = true;
    TArray<uint8_t> present;
    IArchiveListStreams(dst->mgr, rec.lowestFileId, &present);
    for (uint8_t stream : present) {
        if (!IArchiveFind(dst->mgr, temporary, stream))
            CopyStream(dst, rec.lowestFileId, dst, temporary, stream);
    }
    while (IArchiveGetLinkRange(dst->mgr, rec.lowestFileId, &lowest, &highest)) {
        IArchiveDelete(dst->mgr, highest);
        if (TemporaryId(highest) != temporary)
            IArchiveDelete(dst->mgr, TemporaryId(highest));
        if (lowest == highest)
            break;
    }
    IArchiveLink(dst->mgr, rec.highestFileId, temporary);
    IArchiveLink(dst->mgr, rec.lowestFileId, temporary);
    IArchiveDelete(dst->mgr, temporary);
}

}  // namespace

void ArchiveCopyFiles(FmArchive* src, FmArchive* dst, TArray<ArchiveFileRec>* srcFiles,
                      ArchiveCopyProgressProc progress, void* param, bool* canceled) {
    ASSERT_MSG(src, "src");
    ASSERT_MSG(dst, "dst");
    ASSERT_MSG(progress, "progress");
    ASSERT_MSG(canceled, "canceled");
    ASSERT_MSG(srcFiles && srcFiles->Count(), "srcFiles->Count()");
    *canceled = false;

    TArray<ArchiveFileRec> dstFiles;
    CScopedLock lock(IFmLock());
    IArchiveList(dst->mgr, &dstFiles);
    lock.Leave();
    std::sort(srcFiles->begin(), srcFiles->end(), ByIdAndStream);
    std::sort(dstFiles.begin(), dstFiles.end(), ByIdAndStream);
    uint64_t total = MarkWork(srcFiles, dstFiles);
    std::sort(srcFiles->begin(), srcFiles->end(), ByOffset);

    lock.Enter();
    IArchiveSetAutoCommit(dst->mgr, false);
    IFmSetThrottle(FM_COPY_THROTTLE);
    lock.Leave();

    uint64_t done = 0;
    uint64_t offset = 0;
    for (const ArchiveFileRec& rec : *srcFiles) {
        ASSERT_MSG(offset <= rec.offset, "offset <= cur->offset");
        offset = rec.offset;
        if (rec.workFlags & FM_COPY_STREAM) {
            lock.Enter();
            IFmThrottle();
            CopyStream(src, rec.highestFileId, dst, TemporaryId(rec.highestFileId), rec.stream);
            lock.Leave();
            done += rec.length;
            if (!progress(param, done, total)) {
                *canceled = true;
                break;
            }
        }
        if ((rec.workFlags & (FM_COPY_STREAM | FM_COPY_SWITCH)) == (FM_COPY_STREAM | FM_COPY_SWITCH)) {
            lock.Enter();
            SwitchNames(dst, rec);
            lock.Leave();
        }
    }

    lock.Enter();
    IFmSetThrottle(0);
    IArchiveSetAutoCommit(dst->mgr, true);
}
