/*
 * Hands out matrices from a table with one entry per channel of the system, built at the first
 * take. A take looks first for an idle entry that already has memory, and allocates only when
 * there is none. Giving back just clears the entry's mark, so memory goes away only at close. The
 * loops read the channel count and the matrix size from the system anew, so neither may grow while
 * entries exist.
 */
#include "External/Src/Aud/src/aud_speakerlevels.h"

#include <cstring>

#include "External/Src/Aud/src/aud_systemi.h"

namespace {

size_t MatrixBytes(const AudSystem* system) {
    return sizeof(float) * size_t(IAudSystemSpeakerCount(system)) * size_t(system->maxInputChannels);
}

}  // namespace

AudResult AudSpeakerLevelsPoolTake(AudSpeakerLevelsPool* pool, float** matrix) {
    AudSystem* system = pool->system;
    int32_t count = system->channelCount;
    if (!pool->entries) {
        pool->entries = static_cast<AudSpeakerLevelsEntry*>(
            AudMemCalloc(sizeof(AudSpeakerLevelsEntry) * size_t(count > 0 ? count : 1), __FILE__, __LINE__, 0));
        if (!pool->entries)
            return AudResNoMemory;
    }
    for (int32_t i = 0; i < count; i++) {
        AudSpeakerLevelsEntry& entry = pool->entries[i];
        if (!entry.inUse && entry.matrix) {
            // The previous user's levels are still in the memory, so a reused matrix is cleared to
            // match a freshly allocated one.
            memset(entry.matrix, 0, MatrixBytes(system));
            entry.inUse = 1;
            *matrix = entry.matrix;
            return AudResOk;
        }
    }
    for (int32_t i = 0; i < count; i++) {
        AudSpeakerLevelsEntry& entry = pool->entries[i];
        if (!entry.matrix) {
            entry.matrix = static_cast<float*>(AudMemCalloc(MatrixBytes(system), __FILE__, __LINE__, 0));
            if (!entry.matrix)
                return AudResNoMemory;
            entry.inUse = 1;
            *matrix = entry.matrix;
            return AudResOk;
        }
    }
    // Reached when all entries are in use, and also when the system has no channels.
    return AudResNoMemory;
}

void AudSpeakerLevelsPoolGiveBack(AudSpeakerLevelsPool* pool, float* matrix) {
    if (!pool->entries || !matrix)
        return;
    for (int32_t i = 0; i < pool->system->channelCount; i++) {
        if (pool->entries[i].matrix == matrix)
            pool->entries[i].inUse = 0;
    }
}

void AudSpeakerLevelsPoolClose(AudSpeakerLevelsPool* pool) {
    if (!pool->entries)
        return;
    for (int32_t i = 0; i < pool->system->channelCount; i++)
        AudMemFree(pool->entries[i].matrix, __FILE__, __LINE__, 0);
    AudMemFree(pool->entries, __FILE__, __LINE__, 0);
    // A null table makes a second close harmless and lets a later take build a new one.
    pool->entries = nullptr;
}
