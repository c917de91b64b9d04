// Interim map services of terrainmapinterim.h.
#include "engine/map/terrain/terrainmapinterim.h"

#include "base/rtl/assertion.h"

#include <cstring>

void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user) {
    progress->callback = callback;
    progress->user = user;
    progress->fraction = 0;
    progress->position = 0;
    progress->reported = 0;
    progress->m_tasks.SetChunk(32);
    progress->m_tasks.Add({0.0f, 1.0f});
}

void MsProgressBegin(MsProgress* progress, float cost) {
    ASSERT(cost <= 1.0f);
    ASSERT(progress->m_tasks.Count());
    const MsProgressTask top = progress->m_tasks.Top();
    progress->m_tasks.Add({progress->position, progress->position + cost * (top.end - top.start)});
}

void MsProgressEnd(MsProgress* progress) {
    ASSERT(progress->m_tasks.Count() > 1);
    const float end = progress->m_tasks.Pop().end;
    progress->position = end;
    progress->fraction = end;
    if (progress->callback) {
        progress->reported = end;
        progress->callback(nullptr, progress->user, end);
    }
}

bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length) {
    ASSERT(tag < 256);
    if (stage == MAP_STAGE_STRIP) {
        ASSERT_MSG(!length, "bytes == NULL");
        if (end - *cursor < 1)
            return false;
        return *(*cursor)++ == tag;
    }
    if (end - *cursor < 5)
        return false;
    const uint8_t* header = *cursor;
    *cursor += 5;
    if (header[0] != tag)
        return false;
    uint32_t bytes;
    std::memcpy(&bytes, header + 1, 4);
    if (length)
        *length = bytes;
    return uint64_t(end - *cursor) >= bytes;
}

void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* array) {
    ASSERT(tag < 256);
    const uint8_t tagByte = uint8_t(tag);
    if (stage == MAP_STAGE_STRIP) {
        array->Add(tagByte);
        return;
    }
    if (lengthPos)
        *lengthPos = array->Count() + 1;
    const uint8_t header[5] = {tagByte, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16),
                               uint8_t(length >> 24)};
    array->AddRange(header, 5);
}

void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* array) {
    ASSERT_MSG(stage != MAP_STAGE_STRIP, "stage != MAP_STAGE_STRIP");
    const uint32_t length = array->Count() - lengthPos - 4;
    std::memcpy(array->Ptr() + lengthPos, &length, 4);
}
