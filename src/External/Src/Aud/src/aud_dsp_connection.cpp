// The connections of the DSP graph (aud_dspi.h): levels, ramps, the mix and the pool.
#include <cmath>
#include <cstring>

#include <emmintrin.h>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_pan.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// The levels in use ramp towards volume x levels over the next 64 samples, unless they are
// already there within a hair.
void StartRamp(AudDspConnection* c) {
    float total = 0.0f;
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < c->inputChannels; k++) {
            // Steps start from the levels in use, so a new setting in the middle of a ramp bends
            // it without a jump. From 0 to a target of 0.5, each step is 0.5 / 64 = 0.0078125.
            float delta = (c->volume * c->levels[r][k] - c->levelsCurrent[r][k]) / AUD_DSP_RAMP_SAMPLES;
            c->levelsDelta[r][k] = delta;
            // Absolute values are summed so that one level rising and another falling cannot
            // cancel out and hide the change.
            total += fabsf(delta);
        }
    }
    if (total >= 1e-6f)
        c->rampCount = AUD_DSP_RAMP_SAMPLES;
}

// Puts the levels in use exactly on target, which also removes the rounding error that a ramp's
// repeated additions gather.
void SetLevelsToTarget(AudDspConnection* c) {
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < c->inputChannels; k++) {
            c->levelsCurrent[r][k] = c->volume * c->levels[r][k];
            c->levelsDelta[r][k] = 0.0f;
        }
    }
}

// The two common mixes four values at a time; each lane adds input x level to the output as the
// single-value form does, so the sums are the same to the bit.
void MixMonoToStereo(float* out, const float* in, uint32_t frames, float left, float right) {
    const __m128 levels = _mm_setr_ps(left, right, left, right);
    uint32_t f = 0;
    for (; f + 4 <= frames; f += 4) {
        __m128 x = _mm_loadu_ps(in + f);
        float* o = out + 2 * f;
        // Unpacking x with itself doubles each sample: the low half gives x0 x0 x1 x1, which times
        // left, right, left, right makes two stereo frames. The high half does the same for x2 and
        // x3.
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_unpacklo_ps(x, x), levels)));
        _mm_storeu_ps(o + 4, _mm_add_ps(_mm_loadu_ps(o + 4), _mm_mul_ps(_mm_unpackhi_ps(x, x), levels)));
    }
    // The one to three frames left over when the count is not a multiple of four.
    for (; f < frames; f++) {
        out[2 * f] += in[f] * left;
        out[2 * f + 1] += in[f] * right;
    }
}

// Mixes left to left and right to right only; the caller must have checked that the cross levels
// are negligible.
void MixStereo(float* out, const float* in, uint32_t frames, float left, float right) {
    const __m128 levels = _mm_setr_ps(left, right, left, right);
    uint32_t f = 0;
    for (; f + 2 <= frames; f += 2) {
        float* o = out + 2 * f;
        _mm_storeu_ps(o, _mm_add_ps(_mm_loadu_ps(o), _mm_mul_ps(_mm_loadu_ps(in + 2 * f), levels)));
    }
    for (; f < frames; f++) {
        out[2 * f] += in[2 * f] * left;
        out[2 * f + 1] += in[2 * f + 1] * right;
    }
}

}  // namespace

// Works through the row pointers and channel counts, so both must be set beforehand. The result is
// silent, since the volume is 1 but all levels are 0; the links and end points are left alone.
void AudDspConnectionReset(AudDspConnection* c) {
    for (int32_t r = 0; r < c->outputChannels; r++) {
        memset(c->levels[r], 0, sizeof(float) * c->inputChannels);
        memset(c->levelsCurrent[r], 0, sizeof(float) * c->inputChannels);
        memset(c->levelsDelta[r], 0, sizeof(float) * c->inputChannels);
    }
    c->volume = 1.0f;
    c->rampCount = 0;
    c->levelsSet = false;
}

void AudDspConnectionSetIdentity(AudDspConnection* c) {
    c->volume = 1.0f;
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < c->inputChannels; k++)
            c->levels[r][k] = r == k ? 1.0f : 0.0f;
    }
    // The levels apply at once, without a ramp, so the count of any ramp under way is dropped as
    // well.
    SetLevelsToTarget(c);
    c->rampCount = 0;
}

// Copies only the rows and columns both connections have; other cells of the target keep their
// values. Taking the levels in use, the steps and the ramp count together lets a running ramp go
// on from the same point.
void AudDspConnectionCopy(AudDspConnection* c, const AudDspConnection* source) {
    for (int32_t r = 0; r < c->outputChannels && r < source->outputChannels; r++) {
        int32_t columns = c->inputChannels < source->inputChannels ? c->inputChannels : source->inputChannels;
        memcpy(c->levels[r], source->levels[r], sizeof(float) * columns);
        memcpy(c->levelsCurrent[r], source->levelsCurrent[r], sizeof(float) * columns);
        memcpy(c->levelsDelta[r], source->levelsDelta[r], sizeof(float) * columns);
    }
    c->volume = source->volume;
    c->rampCount = source->rampCount;
    c->levelsShape = source->levelsShape;
    c->levelsSet = source->levelsSet;
}

AudResult AudDspConnectionSetVolume(AudDspConnection* c, float volume) {
    // Volumes are held to -1..1; a negative one inverts the signal.
    if (volume < -1.0f)
        volume = -1.0f;
    if (volume > 1.0f)
        volume = 1.0f;
    // An unchanged volume returns early, so a ramp under way is not stretched by starting its 64
    // samples again.
    if (volume == c->volume)
        return AudResOk;
    c->volume = volume;
    StartRamp(c);
    return AudResOk;
}

AudResult AudDspConnectionGetVolume(AudDspConnection* c, float* volume) {
    if (!volume)
        return AudResInvalidParam;
    *volume = c->volume;
    return AudResOk;
}

AudResult AudDspConnectionSetLevels(AudDspConnection* c, const float* levels, int32_t count) {
    if (!levels || count <= 0 || count > AUD_DSP_MAX_LEVEL_CHANNELS)
        return AudResInvalidParam;
    // A six-speaker connection fed from a mono or stereo setting keeps the columns it had beyond.
    bool keepRest = c->outputChannels == 6 && count <= 2;
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < c->inputChannels; k++) {
            // The caller's table is row by row with `count` values per row, so it must hold
            // outputChannels x count floats. With a count of 2, row 1 column 0 is levels[2].
            if (k < count)
                c->levels[r][k] = levels[r * count + k];
            else if (!keepRest)
                c->levels[r][k] = 0.0f;
        }
    }
    c->levelsSet = true;
    StartRamp(c);
    return AudResOk;
}

// Returns the set levels, without the volume and regardless of a running ramp. The buffer needs
// outputChannels x count floats; columns the connection lacks read as 0.
AudResult AudDspConnectionGetLevels(AudDspConnection* c, float* levels, int32_t count) {
    if (!levels || count <= 0)
        return AudResInvalidParam;
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < count; k++)
            levels[r * count + k] = k < c->inputChannels ? c->levels[r][k] : 0.0f;
    }
    return AudResOk;
}

AudResult AudDspConnectionSetPan(AudDspConnection* c, float pan, int32_t rows, int32_t columns,
                                 uint32_t speakerMode) {
    if (!c->input || !c->input->system)
        return AudResInternal;
    // The limits keep rows x columns within the fixed matrix below.
    if (rows > AUD_DSP_MAX_LEVEL_CHANNELS || columns > AUD_DSP_MAX_LEVEL_CHANNELS || rows <= 0 || columns <= 0)
        return AudResInvalidParam;
    float matrix[AUD_DSP_MAX_LEVEL_CHANNELS * AUD_DSP_MAX_LEVEL_CHANNELS] = {};
    AudPanMatrix(pan, rows, columns, speakerMode, matrix);
    for (int32_t r = 0; r < c->outputChannels; r++) {
        // The matrix is packed by `columns`, not by the maximum width. Cells outside the requested
        // shape are cleared, so nothing of an earlier setting remains.
        for (int32_t k = 0; k < c->inputChannels; k++)
            c->levels[r][k] = r < rows && k < columns ? matrix[r * columns + k] : 0.0f;
    }
    c->levelsSet = true;
    StartRamp(c);
    return AudResOk;
}

// Tests the set levels and volume, not the levels in use, so it can be true while a ramp is still
// running towards them.
bool AudDspConnectionIsIdentity(const AudDspConnection* c) {
    if (c->volume != 1.0f || c->outputChannels != c->inputChannels)
        return false;
    for (int32_t r = 0; r < c->outputChannels; r++) {
        for (int32_t k = 0; k < c->inputChannels; k++) {
            if (c->levels[r][k] != (r == k ? 1.0f : 0.0f))
                return false;
        }
    }
    return true;
}

// Adds to the output instead of replacing it, so several connections can mix into one buffer,
// which must already hold valid samples. Frames under a ramp go first, one by one; the rest use
// constant levels and the fastest loop that fits.
void AudDspConnectionMix(AudDspConnection* c, float* output, int32_t outChannels, const float* input,
                         int32_t inChannels, uint32_t length) {
    int32_t rows = outChannels < c->outputChannels ? outChannels : c->outputChannels;
    int32_t columns = inChannels < c->inputChannels ? inChannels : c->inputChannels;
    uint32_t done = 0;
    if (c->rampCount > 0) {
        // With 64 steps to go, a block of 256 frames ramps for 64 and mixes 192 at constant
        // levels; a block of 40 ramps throughout and leaves 24 steps for the next call.
        uint32_t ramp = length < uint32_t(c->rampCount) ? length : uint32_t(c->rampCount);
        for (uint32_t f = 0; f < ramp; f++) {
            const float* in = input + size_t(f) * inChannels;
            float* out = output + size_t(f) * outChannels;
            for (int32_t r = 0; r < rows; r++) {
                float sum = 0.0f;
                for (int32_t k = 0; k < columns; k++)
                    sum += c->levelsCurrent[r][k] * in[k];
                out[r] += sum;
            }
            // The whole table is stepped, not just the cells this buffer uses, so that all levels
            // arrive together when the count runs out.
            for (int32_t r = 0; r < c->outputChannels; r++) {
                for (int32_t k = 0; k < c->inputChannels; k++)
                    c->levelsCurrent[r][k] += c->levelsDelta[r][k];
            }
        }
        c->rampCount = int16_t(c->rampCount - ramp);
        if (c->rampCount == 0)
            SetLevelsToTarget(c);
        done = ramp;
    }
    // The volume test must follow the ramp, or a fade to zero would be cut off. Frames left at
    // this point are past any ramp, so at volume 0 they have nothing to add.
    if (done == length || c->volume == 0.0f)
        return;
    // Cells the connection lacks stay 0, so the fast loops can read both output rows even if the
    // connection has only one.
    float local[AUD_DSP_MAX_LEVEL_CHANNELS][AUD_DSP_MAX_LEVEL_CHANNELS] = {};
    for (int32_t r = 0; r < rows; r++) {
        for (int32_t k = 0; k < columns; k++)
            local[r][k] = c->levelsCurrent[r][k];
    }
    const float* in = input + size_t(done) * inChannels;
    float* out = output + size_t(done) * outChannels;
    uint32_t frames = length - done;
    if (outChannels == 2 && inChannels == 1) {
        MixMonoToStereo(out, in, frames, local[0][0], local[1][0]);
        return;
    }
    // Cross levels below 0.0001, about -80 dB, are dropped in exchange for the faster loop;
    // anything louder takes the general loop.
    if (outChannels == 2 && inChannels == 2 && fabsf(local[0][1]) < 0.0001f && fabsf(local[1][0]) < 0.0001f) {
        MixStereo(out, in, frames, local[0][0], local[1][1]);
        return;
    }
    for (uint32_t f = 0; f < frames; f++) {
        const float* inFrame = in + size_t(f) * inChannels;
        float* outFrame = out + size_t(f) * outChannels;
        for (int32_t r = 0; r < rows; r++) {
            float sum = 0.0f;
            for (int32_t k = 0; k < columns; k++)
                sum += local[r][k] * inFrame[k];
            outFrame[r] += sum;
        }
    }
}

// --- Pool ---

namespace {

// Places one allocation's two parts: an array of connections, then the level tables their row
// pointers refer to.
struct PoolBlockLayout {
    size_t connectionsOffset;
    size_t levelsOffset;
    size_t bytes;
};

PoolBlockLayout BlockLayout(const AudDspConnectionPool* pool) {
    // AddBlock works out the same column count when it hands out rows. The two must agree, or the
    // last rows would lie outside the block.
    int32_t columns = pool->maxInputChannels > pool->maxOutputChannels ? pool->maxInputChannels : pool->maxOutputChannels;
    PoolBlockLayout layout;
    layout.connectionsOffset = 0;
    // Rounds up to a multiple of 16 so that the tables start aligned: 100 would become 112.
    layout.levelsOffset = (sizeof(AudDspConnection) * pool->perBlock + 15) & ~size_t(15);
    // Three tables per connection: set levels, levels in use and steps. For 2 x 2 channels and 128
    // connections that is 3 x 2 x 2 x 128 = 1536 floats, or 6144 bytes.
    layout.bytes = layout.levelsOffset + sizeof(float) * 3 * size_t(pool->maxOutputChannels) * columns * pool->perBlock;
    return layout;
}

AudResult AddBlock(AudDspConnectionPool* pool) {
    int32_t slot = 0;
    while (slot < AUD_DSP_POOL_BLOCKS && pool->blocks[slot])
        slot++;
    // The number of blocks is fixed, so a pool with every slot taken cannot grow further.
    if (slot == AUD_DSP_POOL_BLOCKS)
        return AudResInternal;
    PoolBlockLayout layout = BlockLayout(pool);
    uint8_t* block = static_cast<uint8_t*>(AudMemCalloc(layout.bytes, __FILE__, __LINE__, 0));
    if (!block)
        return AudResNoMemory;
    // Recorded in its slot because AudDspConnectionPoolClose frees the memory from there.
    pool->blocks[slot] = block;
    int32_t rows = pool->maxOutputChannels;
    int32_t columns = pool->maxInputChannels > rows ? pool->maxInputChannels : rows;
    AudDspConnection* connections = reinterpret_cast<AudDspConnection*>(block + layout.connectionsOffset);
    float* levels = reinterpret_cast<float*>(block + layout.levelsOffset);
    for (int32_t i = 0; i < pool->perBlock; i++) {
        AudDspConnection* c = &connections[i];
        // Each node carries its connection, which is how AudDspConnectionPoolAlloc gets from a
        // list entry back to the connection.
        AudLinkInit(&c->inputNode, c);
        AudLinkInit(&c->outputNode, c);
        AudLinkInit(&c->poolNode, c);
        c->outputChannels = int16_t(rows);
        c->inputChannels = int16_t(columns);
        for (int32_t table = 0; table < 3; table++) {
            float** rowsOf = table == 0 ? c->levels : table == 1 ? c->levelsCurrent : c->levelsDelta;
            for (int32_t r = 0; r < rows; r++) {
                // Each row pointer takes the next `columns` floats, so a connection's three tables
                // lie one behind the other.
                rowsOf[r] = levels;
                levels += columns;
            }
        }
        // Has to wait until the row pointers and channel counts are in place, as it writes through
        // them.
        AudDspConnectionReset(c);
        AudLinkInsertBefore(&c->poolNode, &pool->freeList);
    }
    return AudResOk;
}

}  // namespace

// Must run before AudDspConnectionPoolInit, which looks for an empty block slot and appends to the
// free list.
void AudDspConnectionPoolConstruct(AudDspConnectionPool* pool) {
    memset(pool, 0, sizeof(*pool));
    AudLinkInit(&pool->freeList);
    AudLinkInit(&pool->usedList);
}

AudResult AudDspConnectionPoolInit(AudDspConnectionPool* pool, AudSystem* system, int32_t count,
                                   int32_t maxOutputChannels, int32_t maxInputChannels) {
    if (count < 0 || maxOutputChannels <= 0 || maxOutputChannels > AUD_DSP_MAX_LEVEL_CHANNELS ||
        maxInputChannels <= 0 || maxInputChannels > AUD_DSP_MAX_LEVEL_CHANNELS)
        return AudResInvalidParam;
    pool->system = system;
    // Rounds up to the next multiple of 128 above the count: 0 and 127 give 128, while 128 gives
    // 256. There is always at least one connection to spare.
    pool->perBlock = (count + 128) / 128 * 128;
    pool->maxOutputChannels = maxOutputChannels;
    pool->maxInputChannels = maxInputChannels;
    return AddBlock(pool);
}

AudResult AudDspConnectionPoolAlloc(AudDspConnectionPool* pool, AudDspConnection** connection, bool lock) {
    // With `lock` false or no system set, no lock is named, and the caller must keep other threads
    // off the lists.
    CAudScopedLock guard(lock && pool->system ? pool->system->requestLock : nullptr);
    // The pool grows by a whole block only when the free list has run dry; if that fails, the
    // caller's pointer is not written.
    if (AudLinkIsEmpty(&pool->freeList)) {
        AudResult result = AddBlock(pool);
        if (result != AudResOk)
            return result;
    }
    AudDspConnection* c = AudLinkData<AudDspConnection>(pool->freeList.next);
    // Moves the node from the free list to the used one, relying on the insertion to unlink it
    // first.
    AudLinkInsertBefore(&c->poolNode, &pool->usedList);
    AudLinkInit(&c->inputNode, c);
    AudLinkInit(&c->outputNode, c);
    c->input = c->output = nullptr;
    // The previous user's levels, volume and ramp are still there, since freeing does not clear
    // them.
    AudDspConnectionReset(c);
    *connection = c;
    return AudResOk;
}

AudResult AudDspConnectionPoolFree(AudDspConnectionPool* pool, AudDspConnection* connection, bool lock) {
    CAudScopedLock guard(lock && pool->system ? pool->system->requestLock : nullptr);
    // Takes the connection off whatever input and output lists it is on before it can be handed
    // out again.
    AudLinkRemove(&connection->inputNode);
    AudLinkRemove(&connection->outputNode);
    connection->input = connection->output = nullptr;
    AudLinkInsertBefore(&connection->poolNode, &pool->freeList);
    return AudResOk;
}

// The connections live inside the blocks, so every pointer to one is invalid afterwards.
void AudDspConnectionPoolClose(AudDspConnectionPool* pool) {
    for (int32_t i = 0; i < AUD_DSP_POOL_BLOCKS; i++) {
        AudMemFree(pool->blocks[i], __FILE__, __LINE__, 0);
        pool->blocks[i] = nullptr;
    }
    // The list heads still point at nodes in the freed blocks, so they are made empty again.
    AudLinkInit(&pool->freeList);
    AudLinkInit(&pool->usedList);
}
