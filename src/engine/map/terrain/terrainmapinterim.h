// Interim: the map services that the terrain calls, until the map's own module provides them
// (the map's record framing and load progress, its environment colours and its grid walker).
#pragma once

#include "base/rtl/array.h"

#include <cstdint>

enum MapStage {
    MAP_STAGE_RAW,
    MAP_STAGE_STRIP,
    MAP_STAGE_BLOAT,
    MAP_STAGES
};

struct MsProgressTask {
    float start;
    float end;
};

typedef void (*MsProgressProc)(void* first, uintptr_t user, float fraction);

struct MsProgress {
    MsProgressProc callback;
    uintptr_t user;
    float fraction;
    float position;
    float reported;
    TArray<MsProgressTask> m_tasks;
};

// Interim: the progress record with its one bottom range {0, 1}.
void MsProgressInit(MsProgress* progress, MsProgressProc callback, uintptr_t user);
// Interim: pushes a sub-task of `cost` of the current range, starting at the position.
void MsProgressBegin(MsProgress* progress, float cost);
// Interim: completes the innermost sub-task and reports it.
void MsProgressEnd(MsProgress* progress);

// Interim: reads a record header with the tag `tag`; see the map's record framing.
bool MsChunkReadTag(MapStage stage, const uint8_t** cursor, const uint8_t* end, uint32_t tag, uint32_t* length);
// Interim: appends a record header, handing back where its length lies when asked.
void MsChunkWriteTag(MapStage stage, uint32_t tag, uint32_t length, uint32_t* lengthPos, TArray<uint8_t>* array);
// Interim: sets the length at `lengthPos` to the bytes appended after it.
void MsChunkPatchLength(MapStage stage, uint32_t lengthPos, TArray<uint8_t>* array);
