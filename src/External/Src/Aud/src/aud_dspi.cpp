// DSP units and the execution of the graph (aud_dspi.h).
#include "External/Src/Aud/src/aud_dspi.h"

#include <cstring>

#include "External/Src/Aud/src/aud_systemi.h"

namespace {

// Declared ahead because the table below needs their addresses, while their bodies sit further
// down beside the code they work with.
AudResult ReleasePlain(AudDsp* dsp, bool free);
AudResult ReadPlain(AudDsp* dsp, float* buffer, float** out, uint32_t* length, int32_t* channels);
AudResult ResetPlain(AudDsp* dsp);
AudResult SetPositionPlain(AudDsp* dsp, uint32_t position);

// AudDspCreate installs this table in a unit that arrives without operations. The entries follow
// the member order of AudDspOps: release, read, reset, set position.
const AudDspOps s_plainOps = {ReleasePlain, ReadPlain, ResetPlain, SetPositionPlain};

// Rounds the address up to a multiple of 16, so 0x1008 becomes 0x1010 and 0x1010 stays as it is.
// At most 15 bytes are skipped, which the 16 extra bytes requested by MakeOwnBuffer cover.
float* AlignedFloats(void* allocation) {
    return reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(allocation) + 15) & ~uintptr_t(15));
}

// Gives the unit a private result buffer. A unit with several outputs needs one, because the
// scratch buffer of its depth is shared and can be overwritten before the second reader fetches
// the result. Calling it again keeps the existing buffer.
AudResult MakeOwnBuffer(AudDsp* dsp) {
    if (dsp->ownBuffer)
        return AudResOk;
    size_t bytes = sizeof(float) * IAudSystemMixBufferFloats(dsp->system) + 16;
    // The raw address is kept apart from the aligned one, since only the raw address may be handed
    // to AudMemFree.
    dsp->ownBufferAlloc = AudMemCalloc(bytes, __FILE__, __LINE__, 0);
    if (!dsp->ownBufferAlloc)
        return AudResNoMemory;
    dsp->ownBuffer = AlignedFloats(dsp->ownBufferAlloc);
    dsp->buffer = dsp->ownBuffer;
    return AudResOk;
}

// Puts `buffer` back on the scratch buffer of the unit's depth, or on null outside the tree, so
// that it does not keep pointing into the freed memory.
void FreeOwnBuffer(AudDsp* dsp) {
    AudMemFree(dsp->ownBufferAlloc, __FILE__, __LINE__, 0);
    dsp->ownBufferAlloc = nullptr;
    dsp->ownBuffer = nullptr;
    dsp->buffer = dsp->treeDepth >= 0 ? IAudSystemScratch(dsp->system, dsp->treeDepth) : nullptr;
}

// True when `target` can be reached from `from` by walking inputs.
bool Reaches(AudDsp* from, AudDsp* target) {
    // A unit reaches itself, so a checked link from a unit to itself is refused as well. The
    // recursion ends only if the graph below `from` has no cycle.
    if (from == target)
        return true;
    for (AudLink* link = from->inputs.next; link != &from->inputs; link = link->next) {
        if (Reaches(AudLinkData<AudDspConnection>(link)->input, target))
            return true;
    }
    return false;
}

// Prepares the unit and what feeds it for another read. A finish that was only requested becomes
// the real flag here, so it takes effect between passes and not in the middle of one. A unit
// reachable by two paths is visited twice, and the second visit changes nothing more.
void ClearMarks(AudDsp* dsp) {
    dsp->flags &= ~AUD_DSP_EXECUTED;
    if (dsp->finishRequest) {
        dsp->flags |= AUD_DSP_FINISHED;
        dsp->finishRequest = 0;
    }
    for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next)
        ClearMarks(AudLinkData<AudDspConnection>(link)->input);
}

// Unlinks the connection at both ends, adjusts both counts and gives it back to the pool. `c` must
// not be used afterwards, so callers read its neighbours first. No lock is taken here; the caller
// has to hold what it needs.
AudResult DisconnectConnection(AudDsp* dsp, AudDspConnection* c) {
    AudDsp* input = c->input;
    AudDsp* output = c->output;
    AudLinkRemove(&c->inputNode);
    AudLinkRemove(&c->outputNode);
    output->numInputs--;
    input->numOutputs--;
    // With one reader or none left, the private buffer is no longer needed to protect the result.
    // Sound card units and units with a read callback keep theirs.
    if (input->numOutputs <= 1 && input->ownBuffer && input->description.category != AUD_DSP_CATEGORY_SOUNDCARD &&
        !input->description.desc.read)
        FreeOwnBuffer(input);
    // Both ends are cleared separately because the removed link no longer leads from one to the
    // other. Their next read then computes afresh instead of returning a stored result from before
    // the change.
    ClearMarks(input);
    ClearMarks(output);
    (void)dsp;
    return AudDspConnectionPoolFree(&output->system->connectionPool, c, false);
}

// With a null target it drops the connections in both directions. Otherwise it removes a single
// connection to `target`, looking through the inputs before the outputs.
AudResult DisconnectUnlocked(AudDsp* dsp, AudDsp* target) {
    if (!target) {
        // Takes the head each time instead of walking the list, because DisconnectConnection
        // unlinks and frees the node a walk would stand on.
        while (!AudLinkIsEmpty(&dsp->inputs))
            DisconnectConnection(dsp, AudLinkData<AudDspConnection>(dsp->inputs.next));
        while (!AudLinkIsEmpty(&dsp->outputs))
            DisconnectConnection(dsp, AudLinkData<AudDspConnection>(dsp->outputs.next));
        return AudResOk;
    }
    for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next) {
        AudDspConnection* c = AudLinkData<AudDspConnection>(link);
        // Returns at once: the connection holding `link` is gone after the call, so the loop could
        // not step on from it.
        if (c->input == target)
            return DisconnectConnection(dsp, c);
    }
    for (AudLink* link = dsp->outputs.next; link != &dsp->outputs; link = link->next) {
        AudDspConnection* c = AudLinkData<AudDspConnection>(link);
        if (c->output == target)
            return DisconnectConnection(dsp, c);
    }
    return AudResDspNotFound;
}

// Holds the request lock and the DSP lock for a change of the graph. Functions that already hold
// them call each other with `lock` false, as AudDspRemove does with AudDspAddInput, and both
// members then receive a null lock.
class CGraphLock {
public:
    // Members are constructed in the order they are declared and destroyed in reverse, so swapping
    // the two declarations would swap the locking order whatever this initializer list says.
    CGraphLock(AudSystem* system, bool lock)
        : m_request(lock ? system->requestLock : nullptr), m_dsp(lock ? system->dspLock : nullptr) {}

private:
    CAudScopedLock m_request;  // always before the DSP lock
    CAudScopedLock m_dsp;
};

}  // namespace

// Makes the table reachable from outside, since s_plainOps itself is visible only within this
// source file.
const AudDspOps* AudDspBaseOps() {
    return &s_plainOps;
}

// --- Creation and release ---

AudResult AudDspCreate(AudSystem* system, const AudDspDescriptionInternal& description, AudDsp** dsp, bool inPlace) {
    // The category is checked before anything is allocated, so a refused description leaves
    // nothing to undo. With `inPlace`, `*dsp` is also an input and must point to the caller's
    // storage; otherwise it is written only on success.
    int32_t channels = description.desc.channels;
    switch (description.category) {
        case AUD_DSP_CATEGORY_FILTER:
            // A filter may not be wider than the output: 6 channels on a 2-channel system are
            // refused. An output count of 0 switches the limit off.
            if (channels > system->outputChannels && system->outputChannels > 0)
                return AudResTooManyChannels;
            break;
        case 1:
        case 2:
        case 3:
            return AudResFormat;
        case AUD_DSP_CATEGORY_CODEC:
        case AUD_DSP_CATEGORY_SOUNDCARD:
        case AUD_DSP_CATEGORY_WAVETABLE:
            break;
        case AUD_DSP_CATEGORY_RESAMPLER:
            // A resampler must leave its channel count at 0, which lets ReadPlain work without a
            // fixed width for it.
            if (channels != 0)
                return AudResInvalidParam;
            break;
        default:
            return AudResInvalidParam;
    }
    AudDsp* unit = inPlace ? *dsp : static_cast<AudDsp*>(AudMemCalloc(sizeof(AudDsp), __FILE__, __LINE__, 0));
    if (!unit)
        return AudResNoMemory;
    // Clears the caller's storage but carries `ops` across, so an embedding unit has to set its
    // own operations before the call. Only the AudDsp part is wiped; fields of a larger structure
    // behind it keep their contents.
    if (inPlace) {
        const AudDspOps* ops = unit->ops;
        memset(static_cast<void*>(unit), 0, sizeof(AudDsp));
        unit->ops = ops;
    }
    if (!unit->ops)
        unit->ops = &s_plainOps;
    // The counter is shared by all systems and is raised before use, so the first unit gets id 1.
    static uint32_t s_nextId;
    unit->madeInPlace = inPlace;
    unit->id = ++s_nextId;
    unit->system = system;
    // The callbacks receive only `state`; this pointer leads them back to the unit.
    unit->state.instance = unit;
    AudLinkInit(&unit->systemLink, unit);
    // The list heads point to themselves when empty, which is what the loops over inputs and
    // outputs test for. They have to be set up before anything can link to the unit.
    AudLinkInit(&unit->inputs);
    AudLinkInit(&unit->outputs);
    // -1 marks a unit outside the tree: it has no scratch buffer of its own depth, and
    // InputScratch falls back on the mix buffers.
    unit->treeDepth = -1;
    unit->activeChannels = 0xFFFF;
    unit->description = description;
    // The name comes from the caller and may fill the whole array, so the last character is forced
    // to zero. AudDspGetInfo copies it out relying on that.
    unit->description.desc.name[AUD_DSP_NAME_CHARS - 1] = 0;
    unit->defaultVolume = 1.0f;
    unit->defaultFrequency = 44100.0f;
    unit->defaultPan = 0.0f;
    unit->defaultPriority = 128;
    unit->userData = description.desc.userData;
    AudLinkInsertBefore(&unit->systemLink, &system->dspUnits);
    // The callback runs last and so sees a fully set up unit. The unit is already in the system's
    // list by then, so a failure must unlink it before the memory goes; storage given in place
    // stays with the caller.
    if (description.desc.create) {
        AudResult result = description.desc.create(&unit->state);
        if (result != AudResOk) {
            AudLinkRemove(&unit->systemLink);
            if (!inPlace)
                AudMemFree(unit, __FILE__, __LINE__, 0);
            return result;
        }
    }
    *dsp = unit;
    return AudResOk;
}

// Goes through the unit's own table, so a unit with other operations can release more than the
// plain part. With `free` true the pointer may be invalid afterwards.
AudResult AudDspRelease(AudDsp* dsp, bool free) {
    if (!dsp)
        return AudResInvalidParam;
    return dsp->ops->release(dsp, free);
}

namespace {

// Works in two stages. Under the locks the unit leaves the graph, the queue and the system's list,
// so nothing there can still lead to it; its buffers, callback state and memory are then released
// after the locks are dropped.
AudResult ReleasePlain(AudDsp* dsp, bool free) {
    AudSystem* system = dsp->system;
    {
        CGraphLock lock(system, system->requestLock != nullptr);
        DisconnectUnlocked(dsp, nullptr);
        // A queued request that still names the unit must not outlive it.
        for (AudLink* link = system->requestsPending.next; link != &system->requestsPending;) {
            // Steps on before the request is moved, because putting it on the free list rewrites
            // its link.
            AudConnectionRequest* request = AudLinkData<AudConnectionRequest>(link);
            link = link->next;
            if (request->dsp == dsp || request->second == dsp) {
                // For these kinds the connection was taken from the pool in advance and is not in
                // a unit's list yet. The disconnect above cannot have found it, so it has to be
                // given back here or it would be lost.
                if (request->connection && (request->kind == AUD_REQUEST_LINK ||
                                            request->kind == AUD_REQUEST_LINK_CHECKED ||
                                            request->kind == AUD_REQUEST_INSERT))
                    AudDspConnectionPoolFree(&system->connectionPool, request->connection, false);
                AudLinkInsertBefore(&request->link, &system->requestsFree);
            }
        }
        AudLinkRemove(&dsp->systemLink);
    }
    if (dsp->ownBufferAlloc)
        AudMemFree(dsp->ownBufferAlloc, __FILE__, __LINE__, 0);
    dsp->ownBufferAlloc = nullptr;
    dsp->ownBuffer = nullptr;
    AudDspReleaseHistory(dsp);
    // The callback still gets the state inside the unit, so it must run before the unit's memory
    // is freed.
    if (dsp->description.desc.release)
        dsp->description.desc.release(&dsp->state);
    // A unit built in the caller's storage is not freed even when `free` is true, since that
    // memory did not come from AudDspCreate.
    if (free && !dsp->madeInPlace)
        AudMemFree(dsp, __FILE__, __LINE__, 0);
    return AudResOk;
}

// A missing callback is reported as unsupported here, while SetPositionPlain treats it as success.
AudResult ResetPlain(AudDsp* dsp) {
    if (!dsp->description.desc.reset)
        return AudResUnsupported;
    return dsp->description.desc.reset(&dsp->state);
}

// Success without a callback matters to the recursive AudDspSetPosition, which stops at the first
// error: a plain mixing unit must not keep the position from the units after it.
AudResult SetPositionPlain(AudDsp* dsp, uint32_t position) {
    if (dsp->description.desc.setPosition)
        return dsp->description.desc.setPosition(&dsp->state, position);
    return AudResOk;
}

}  // namespace

// --- Read ---

AudResult AudDspRead(AudDsp* dsp, float* buffer, float** out, uint32_t* length, int32_t* channels) {
    // Caps the request at one block and writes the cap back, so the caller must look at `*length`
    // to learn how many frames it got.
    if (*length > dsp->system->blockLength)
        *length = dsp->system->blockLength;
    return dsp->ops->read(dsp, buffer, out, length, channels);
}

namespace {

// The buffer a unit reads its inputs' results into: the scratch buffer of the input's depth, or,
// for a unit outside the tree, one of the two mix buffers in turn.
float* InputScratch(AudSystem* system, AudDsp* input) {
    // Input and reader have different depths inside the tree, so their scratch buffers differ too.
    if (input->treeDepth >= 0) {
        float* scratch = IAudSystemScratch(system, input->treeDepth);
        if (scratch)
            return scratch;
    }
    // The exclusive or flips the index between 0 and 1, so two such inputs in a row do not get the
    // same buffer.
    system->mixBufferIndex ^= 1;
    return system->mixBuffer[system->mixBufferIndex];
}

// The width to mix to: the unit's own fixed count, else the system's output count, else stereo.
int32_t MixChannels(const AudDsp* dsp) {
    if (dsp->description.desc.channels > 0)
        return dsp->description.desc.channels;
    return dsp->system->outputChannels > 0 ? dsp->system->outputChannels : 2;
}

// Pulls the inputs recursively through AudDspRead, mixes them into `work` or passes a lone
// unchanged input straight on, runs the unit's callback and records the history. `buffer` is only
// space offered by the caller; the result may lie elsewhere and is reported through `out`.
AudResult ReadPlain(AudDsp* dsp, float* buffer, float** out, uint32_t* lengthInOut, int32_t* channelsOut) {
    AudSystem* system = dsp->system;
    // A second reader in the same pass gets the stored result. Running the unit again would
    // advance its sound twice within one block.
    if (dsp->flags & AUD_DSP_EXECUTED) {
        *out = dsp->buffer;
        *channelsOut = dsp->lastChannels;
        return AudResOk;
    }
    uint32_t length = *lengthInOut;
    // A private buffer comes first, then the buffer stored with the unit, and the caller's space
    // only when neither exists.
    float* work = dsp->ownBuffer ? dsp->ownBuffer : (dsp->buffer ? dsp->buffer : buffer);
    int32_t channels = MixChannels(dsp);
    if (dsp->numInputs == 0) {
        // A source without a fixed width uses the system's largest input width, and starts from
        // silence.
        channels = dsp->description.desc.channels > 0 ? dsp->description.desc.channels : system->maxInputChannels;
        memset(work, 0, sizeof(float) * length * size_t(channels));
    }
    bool first = true;
    bool anyProduced = false;
    for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next) {
        AudDspConnection* c = AudLinkData<AudDspConnection>(link);
        AudDsp* input = c->input;
        // Inactive, finished or soon to be disconnected inputs are not read at all, so their
        // position does not advance. They contribute silence through the branch at the end.
        if ((input->flags & AUD_DSP_ACTIVE) && !(input->flags & (AUD_DSP_FINISHED | AUD_DSP_DISCONNECT_PENDING))) {
            float* inBuffer = nullptr;
            // A copy for each input, because AudDspRead may lower it and `length` must stay the
            // same for the others.
            uint32_t inLength = length;
            int32_t inChannels = 0;
            AudResult result = AudDspRead(input, InputScratch(system, input), &inBuffer, &inLength, &inChannels);
            if (result != AudResOk)
                return result;
            // The mark is set by the reader, not by the unit itself, and stays until ClearMarks
            // runs. The unit at the top of a read is therefore not marked here.
            input->flags |= AUD_DSP_EXECUTED;
            if (!inBuffer || inChannels <= 0)
                continue;
            // A connection whose levels were never set counts as unchanged, except into the sound
            // card. Otherwise the level matrix itself decides.
            bool identity = !(c->levelsSet || dsp->description.category == AUD_DSP_CATEGORY_SOUNDCARD) ||
                            AudDspConnectionIsIdentity(c);
            // A callback with a fixed width needs exactly that many channels: a mono input to a
            // 2-channel callback fails here and goes through the mix, which widens it.
            bool channelsFit = !(dsp->description.desc.read && dsp->description.desc.channels > 0 &&
                                 inChannels != dsp->description.desc.channels);
            // The shortcut: a single input at full volume with unchanged levels needs no mixing,
            // so `work` just points at the input's result.
            if (dsp->numInputs == 1 && c->volume == 1.0f && identity && channelsFit) {
                // With several readers the result must outlive this call, but the input's buffer
                // may be reused for another unit, so the samples are copied to the private buffer.
                if (dsp->numOutputs > 1 && dsp->description.category != AUD_DSP_CATEGORY_RESAMPLER && dsp->ownBuffer) {
                    memcpy(dsp->ownBuffer, inBuffer, sizeof(float) * length * size_t(inChannels));
                    inBuffer = dsp->ownBuffer;
                }
                // The shortcut bypasses AudDspConnectionMix, so a level ramp in progress is
                // finished at its target. Otherwise a later mix would pick up the ramp from
                // outdated levels.
                if (c->rampCount > 0) {
                    for (int32_t r = 0; r < c->outputChannels; r++) {
                        for (int32_t k = 0; k < c->inputChannels; k++) {
                            c->levelsCurrent[r][k] = c->volume * c->levels[r][k];
                            c->levelsDelta[r][k] = 0.0f;
                        }
                    }
                    c->rampCount = 0;
                }
                work = inBuffer;
                channels = inChannels;
                anyProduced = true;
                break;
            }
            // First mix through this connection: a change of width or volume gets a centred pan
            // matrix, an equal width at full volume the identity.
            if (!c->levelsSet) {
                if (inChannels != channels || c->volume != 1.0f)
                    AudDspConnectionSetPan(c, 0.0f, channels, inChannels, system->speakerMode);
                else
                    AudDspConnectionSetIdentity(c);
                c->levelsSet = true;
                // The current levels start at their targets, so the first block does not fade in.
                // A level of 1.0 at volume 0.5 starts at 0.5.
                c->rampCount = 0;
                for (int32_t r = 0; r < c->outputChannels; r++) {
                    for (int32_t k = 0; k < c->inputChannels; k++)
                        c->levelsCurrent[r][k] = c->volume * c->levels[r][k];
                }
            }
            // The input's result may already occupy `work`, and clearing that would erase it
            // before it is mixed. The mix then moves to whichever mix buffer is not `work`.
            if (inBuffer == work)
                work = system->mixBuffer[system->mixBufferIndex ^ 1] == work ? system->mixBuffer[system->mixBufferIndex]
                                                                           : system->mixBuffer[system->mixBufferIndex ^ 1];
            // Cleared before the first input only, so that later inputs add to what is already
            // there.
            if (first)
                memset(work, 0, sizeof(float) * length * size_t(channels));
            AudDspConnectionMix(c, work, channels, inBuffer, inChannels, length);
            anyProduced = true;
            first = false;
        } else {
            // When the first input is skipped, the buffer is silenced at the width of the last
            // block, so a unit whose inputs pause keeps its channel count. Clearing `first` keeps
            // a following input from wiping the buffer again.
            if (first) {
                channels = dsp->lastChannels > 0 ? dsp->lastChannels : channels;
                memset(work, 0, sizeof(float) * length * size_t(channels));
            }
            first = false;
        }
    }
    // Idle means there are inputs but none delivered anything. A unit without inputs is a source
    // and does not count as idle.
    if (!anyProduced && dsp->numInputs > 0)
        dsp->flags |= AUD_DSP_IDLE;
    else
        dsp->flags &= ~AUD_DSP_IDLE;
    float* result = work;
    // A bypassed unit still reads and mixes its inputs; only the callback is left out, and the mix
    // becomes the result.
    if (dsp->description.desc.read && !(dsp->flags & AUD_DSP_BYPASS)) {
        int32_t inChannels = channels;
        // From here `channels` is the width of the output, while `inChannels` keeps the width of
        // the mix for the callback.
        if (dsp->description.desc.channels > 0) {
            channels = dsp->description.desc.channels;
            memset(buffer, 0, sizeof(float) * length * size_t(channels));
        }
        if (dsp->numInputs == 0)
            memset(work, 0, sizeof(float) * length * size_t(inChannels));
        // The callback reads `work` and writes `target`, so a target equal to `work` is exchanged
        // for the caller's buffer or, if that is `work` too, a mix buffer.
        float* target = dsp->ownBuffer ? dsp->ownBuffer : buffer;
        if (target == work)
            target = buffer != work ? buffer : system->mixBuffer[system->mixBufferIndex ^ 1];
        AudResult read = dsp->description.desc.read(&dsp->state, work, target, length, inChannels, channels);
        if (read != AudResOk)
            return read;
        result = target;
    }
    // Records the finished result, after the callback, in a ring of interleaved frames. With a
    // length of 1024, the frame written at position 1023 is followed by position 0. The width must
    // not exceed AUD_DSP_MAX_LEVEL_CHANNELS, for which AudDspSetHistory sized the ring.
    if (dsp->history && dsp->historyLength) {
        for (uint32_t f = 0; f < length; f++) {
            for (int32_t c = 0; c < channels; c++)
                dsp->history[size_t(dsp->historyPosition) * channels + c] = result[size_t(f) * channels + c];
            if (++dsp->historyPosition >= dsp->historyLength)
                dsp->historyPosition = 0;
        }
    }
    // Kept for the early return above and for a block whose first input is skipped. A failed read
    // has returned before this point and leaves the previous values.
    dsp->lastChannels = channels;
    dsp->buffer = result;
    *out = result;
    *channelsOut = channels;
    return AudResOk;
}

}  // namespace

// Needed between two passes from the same top unit; without it, inputs marked in the first pass
// would hand out their old block again.
void AudDspClearExecuted(AudDsp* dsp) {
    ClearMarks(dsp);
}

// --- Topology ---

AudResult AudDspAddInput(AudDsp* dsp, AudDsp* input, AudDspConnection* reuse, AudDspConnection** connection,
                         bool check, bool lock) {
    if (!dsp || !input)
        return AudResInvalidParam;
    // A resampler has to be the sole reader of its input, so an input that already has an output
    // is refused. A sound card unit is an end point and cannot feed another unit.
    if ((dsp->description.category == AUD_DSP_CATEGORY_RESAMPLER && input->numOutputs > 0) ||
        input->description.category == AUD_DSP_CATEGORY_SOUNDCARD)
        return AudResDspConnection;
    AudSystem* system = dsp->system;
    CGraphLock guard(system, lock);
    // If `dsp` already feeds `input`, the new link would close a loop and the recursive walks
    // would not end. Callers passing `check` false must rule this out themselves.
    if (check && Reaches(input, dsp))
        return AudResDspConnection;
    // A connection passed as `reuse` keeps the levels it already carries, which is how a queued
    // link brings its copied levels along.
    AudDspConnection* c = reuse;
    if (!c) {
        AudResult result = AudDspConnectionPoolAlloc(&system->connectionPool, &c, false);
        if (result != AudResOk)
            return result;
    }
    c->input = input;
    c->output = dsp;
    // Both ends are appended at the tail, so the indexes of AudDspGetInput and AudDspGetOutput
    // follow the order of connecting.
    AudLinkInsertBefore(&c->inputNode, &dsp->inputs);
    AudLinkInsertBefore(&c->outputNode, &input->outputs);
    dsp->numInputs++;
    input->numOutputs++;
    // The input goes one level deeper than its reader, which gives the two different scratch
    // buffers.
    if (dsp->treeDepth >= 0)
        AudDspSetTreeDepth(input, dsp->treeDepth + 1);
    // From the second reader on, the result has to survive until both have fetched it.
    if (input->numOutputs > 1) {
        AudResult result = MakeOwnBuffer(input);
        if (result != AudResOk)
            return result;
    }
    if (connection)
        *connection = c;
    return AudResOk;
}

// Leaves the graph alone and only queues the link, so the DSP lock is not needed. The connection
// handed back exists already but joins the units' lists only when the request is applied.
AudResult AudDspAddInputQueued(AudDsp* dsp, AudDsp* input, AudDspConnection* levelsFrom,
                               AudDspConnection** connection, bool check) {
    if (!dsp || !input)
        return AudResInvalidParam;
    AudSystem* system = dsp->system;
    AudDspConnection* c;
    {
        CAudScopedLock guard(system->requestLock);
        AudResult result = AudDspConnectionPoolAlloc(&system->connectionPool, &c, false);
        if (result != AudResOk)
            return result;
        if (levelsFrom)
            AudDspConnectionCopy(c, levelsFrom);
        // The levels are copied before the request is queued, while the request lock is held. If
        // queueing fails the connection goes back to the pool, as nothing else refers to it.
        result = IAudSystemQueueRequest(system, check ? AUD_REQUEST_LINK_CHECKED : AUD_REQUEST_LINK, dsp, input, c, 0);
        if (result != AudResOk) {
            AudDspConnectionPoolFree(&system->connectionPool, c, false);
            return result;
        }
    }
    if (connection)
        *connection = c;
    return AudResOk;
}

// A null target removes the unit's connections in both directions; a given one removes a single
// connection or returns AudResDspNotFound.
AudResult AudDspDisconnectFrom(AudDsp* dsp, AudDsp* target, bool lock) {
    if (!dsp)
        return AudResInvalidParam;
    CGraphLock guard(dsp->system, lock);
    return DisconnectUnlocked(dsp, target);
}

AudResult AudDspDisconnectAll(AudDsp* dsp, bool inputs, bool outputs, bool lock) {
    if (!dsp)
        return AudResInvalidParam;
    CGraphLock guard(dsp->system, lock);
    // Each removal shortens the list, so the loop ends when the list is empty; a false flag skips
    // its direction entirely.
    while (inputs && !AudLinkIsEmpty(&dsp->inputs))
        DisconnectConnection(dsp, AudLinkData<AudDspConnection>(dsp->inputs.next));
    while (outputs && !AudLinkIsEmpty(&dsp->outputs))
        DisconnectConnection(dsp, AudLinkData<AudDspConnection>(dsp->outputs.next));
    return AudResOk;
}

AudResult AudDspDisconnectFromQueued(AudDsp* dsp, AudDsp* target) {
    if (!dsp)
        return AudResInvalidParam;
    // The pending flag makes ReadPlain skip the marked unit at once, before the request is
    // applied. With a target it is the target that falls silent, otherwise `dsp` itself.
    CAudScopedLock guard(dsp->system->requestLock);
    (target ? target : dsp)->flags |= AUD_DSP_DISCONNECT_PENDING;
    return IAudSystemQueueRequest(dsp->system, AUD_REQUEST_DISCONNECT, dsp, target, nullptr, 0);
}

AudResult AudDspDisconnectAllQueued(AudDsp* dsp, bool inputs, bool outputs) {
    if (!dsp)
        return AudResInvalidParam;
    if (!inputs && !outputs)
        return AudResOk;
    CAudScopedLock guard(dsp->system->requestLock);
    // Only readers of this unit look at the flag, so it is set when the outputs go and not when
    // just the inputs do.
    if (outputs)
        dsp->flags |= AUD_DSP_DISCONNECT_PENDING;
    AudConnectionRequestKind kind = inputs && outputs ? AUD_REQUEST_DISCONNECT_ALL
                                    : inputs          ? AUD_REQUEST_DISCONNECT_INPUTS
                                                      : AUD_REQUEST_DISCONNECT_OUTPUTS;
    return IAudSystemQueueRequest(dsp->system, kind, dsp, nullptr, nullptr, 0);
}

AudResult AudDspMoveOutputQueued(AudDsp* input, AudDsp* from, AudDsp* to, AudDspConnection** connection) {
    if (!input || !to)
        return AudResInvalidParam;
    // The old connection must not be applied away before its levels are copied.
    CAudScopedLock guard(input->system->requestLock);
    // Earlier queued changes are applied first, so the search below sees the current links. The
    // lock stays held to the end, and the calls below take it again, so it has to be re-entrant.
    IAudSystemApplyRequests(input->system, true);
    AudDspConnection* old = nullptr;
    if (from) {
        // The walk goes on after a match, so with several connections to `input` the last one
        // supplies the levels.
        for (AudLink* link = from->inputs.next; link != &from->inputs; link = link->next) {
            AudDspConnection* c = AudLinkData<AudDspConnection>(link);
            if (c->input == input)
                old = c;
        }
        if (old) {
            // This only queues the removal, so `old` is still valid when its levels are copied
            // below.
            AudResult result = AudDspDisconnectFromQueued(from, input);
            if (result != AudResOk)
                return result;
        }
    }
    return AudDspAddInputQueued(to, input, old, connection, false);
}

// Takes a unit out of a chain. With exactly one input and one output the neighbours are joined, so
// A to dsp to B becomes A to B; in other cases the unit is simply cut off. The new link uses a
// fresh connection and does not take over the old levels.
AudResult AudDspRemove(AudDsp* dsp, bool lock) {
    if (!dsp)
        return AudResInvalidParam;
    CGraphLock guard(dsp->system, lock);
    if (dsp->numInputs == 1 && dsp->numOutputs == 1) {
        AudDspConnection* in = AudLinkData<AudDspConnection>(dsp->inputs.next);
        AudDspConnection* out = AudLinkData<AudDspConnection>(dsp->outputs.next);
        // Both neighbours are fetched first, because the connections naming them are freed by the
        // next two calls.
        AudDsp* input = in->input;
        AudDsp* output = out->output;
        DisconnectConnection(dsp, in);
        DisconnectConnection(dsp, out);
        AudResult result = AudDspAddInput(output, input, nullptr, nullptr, false, false);
        if (result != AudResOk)
            return result;
    } else {
        DisconnectUnlocked(dsp, nullptr);
    }
    dsp->flags &= ~AUD_DSP_INSERTABLE;
    return AudResOk;
}

// Puts `newInput` between `dsp` and its input at `index`: A to dsp becomes A to newInput to dsp.
// The new link goes to the tail of the input list, so with inputs X, Y, Z and index 0 the list
// ends as Y, Z, newInput.
AudResult AudDspInsertInput(AudDsp* dsp, AudDsp* newInput, int32_t index, AudDspConnection* reuse, bool lock) {
    if (!dsp || !newInput)
        return AudResInvalidParam;
    CGraphLock guard(dsp->system, lock);
    // Detached before `index` is looked up, since its removal can change the inputs of `dsp`. An
    // insertable unit closes the gap it leaves behind.
    if (newInput->flags & AUD_DSP_INSERTABLE)
        AudDspRemove(newInput, false);
    else
        DisconnectUnlocked(newInput, nullptr);
    AudDsp* old = nullptr;
    AudDspConnection* oldConnection = nullptr;
    // An index without an input is no error: `old` stays null and `newInput` is just added.
    if (AudDspGetInput(dsp, index, &old, &oldConnection, false) == AudResOk)
        DisconnectConnection(dsp, oldConnection);
    AudResult result = AudDspAddInput(dsp, newInput, reuse, nullptr, false, false);
    if (result == AudResOk && old)
        result = AudDspAddInput(newInput, old, nullptr, nullptr, false, false);
    return result;
}

namespace {

// Reads a count of the unit's connections after the queued changes took effect.
AudResult GetCount(AudDsp* dsp, int32_t AudDsp::*field, int32_t* count, bool lock) {
    // The member pointer picks which count to read. With `lock` the queued changes are applied
    // first, so a link queued just before is already counted.
    if (!dsp || !count)
        return AudResInvalidParam;
    if (lock)
        IAudSystemApplyRequests(dsp->system, false);
    CAudScopedLock guard(lock ? dsp->system->requestLock : nullptr);
    *count = dsp->*field;
    return AudResOk;
}

}  // namespace

AudResult AudDspGetNumInputs(AudDsp* dsp, int32_t* count, bool lock) {
    return GetCount(dsp, &AudDsp::numInputs, count, lock);
}

AudResult AudDspGetNumOutputs(AudDsp* dsp, int32_t* count, bool lock) {
    return GetCount(dsp, &AudDsp::numOutputs, count, lock);
}

namespace {

// An empty list gives AudResInternal whatever the index, while an index outside 0 to count - 1 of
// a filled list gives AudResInvalidParam. Index 2 takes two steps from the first connection.
AudResult GetNth(AudLink* head, int32_t count, int32_t index, AudDspConnection** connection) {
    if (AudLinkIsEmpty(head))
        return AudResInternal;
    if (index < 0 || index >= count)
        return AudResInvalidParam;
    AudLink* link = head->next;
    for (int32_t i = 0; i < index; i++)
        link = link->next;
    *connection = AudLinkData<AudDspConnection>(link);
    return AudResOk;
}

}  // namespace

namespace {

// Connection `index` of the list `head` (inputs or outputs) and the unit at its other end.
AudResult GetConnected(AudDsp* dsp, bool inputs, int32_t index, AudDsp** unit, AudDspConnection** connection,
                       bool lock) {
    if (!dsp)
        return AudResInvalidParam;
    // Applied before the lookup so that `index` refers to the list as the queued changes leave it.
    if (lock)
        IAudSystemApplyRequests(dsp->system, false);
    CAudScopedLock guard(lock ? dsp->system->requestLock : nullptr);
    AudDspConnection* c = nullptr;
    AudResult result = inputs ? GetNth(&dsp->inputs, dsp->numInputs, index, &c)
                              : GetNth(&dsp->outputs, dsp->numOutputs, index, &c);
    if (result != AudResOk)
        return result;
    if (unit)
        *unit = inputs ? c->input : c->output;
    if (connection)
        *connection = c;
    return AudResOk;
}

}  // namespace

AudResult AudDspGetInput(AudDsp* dsp, int32_t index, AudDsp** input, AudDspConnection** connection, bool lock) {
    return GetConnected(dsp, true, index, input, connection, lock);
}

AudResult AudDspGetOutput(AudDsp* dsp, int32_t index, AudDsp** output, AudDspConnection** connection, bool lock) {
    return GetConnected(dsp, false, index, output, connection, lock);
}

AudResult AudDspSetTreeDepth(AudDsp* dsp, int32_t depth) {
    // A unit with several readers keeps the deepest position offered, so it stays below all of
    // them: at depth 5, an offer of 3 from a reader at depth 2 is ignored.
    if (dsp->numOutputs >= 2 && depth < dsp->treeDepth)
        return AudResOk;
    // Past the last scratch buffer the unit and its inputs keep the depth they had, and this still
    // counts as success.
    if (depth >= AUD_SCRATCH_BUFFERS)
        return AudResOk;
    dsp->treeDepth = depth;
    float* scratch = IAudSystemScratch(dsp->system, depth);
    if (!scratch)
        return AudResNoMemory;
    // A private buffer takes precedence, so only units without one are pointed at the scratch
    // buffer.
    if (!dsp->ownBuffer)
        dsp->buffer = scratch;
    // The whole branch below moves along, each level one deeper. Failures further down are not
    // passed on.
    for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next)
        AudDspSetTreeDepth(AudLinkData<AudDspConnection>(link)->input, depth + 1);
    return AudResOk;
}

// --- State ---

AudResult AudDspSetActive(AudDsp* dsp, bool active) {
    if (!dsp)
        return AudResInvalidParam;
    if (active)
        dsp->flags |= AUD_DSP_ACTIVE;
    else
        dsp->flags &= ~AUD_DSP_ACTIVE;
    return AudResOk;
}

// Affects only the callback step of ReadPlain; the inputs go on being read and mixed.
AudResult AudDspSetBypass(AudDsp* dsp, bool bypass) {
    if (!dsp)
        return AudResInvalidParam;
    if (bypass)
        dsp->flags |= AUD_DSP_BYPASS;
    else
        dsp->flags &= ~AUD_DSP_BYPASS;
    return AudResOk;
}

AudResult AudDspSetFinished(AudDsp* dsp, bool finished, bool now) {
    if (!dsp)
        return AudResInvalidParam;
    // Withdraws a finish that has taken effect as well as one still waiting.
    if (!finished) {
        dsp->flags &= ~AUD_DSP_FINISHED;
        dsp->finishRequest = 0;
    } else if (now) {
        // The DSP lock keeps the flag from changing while a holder of that lock is working. The
        // waiting request is dropped because the flag replaces it.
        CAudScopedLock guard(dsp->system->dspLock);
        dsp->finishRequest = 0;
        dsp->flags |= AUD_DSP_FINISHED;
    } else {
        // Only a request: ClearMarks turns it into the flag, and until then the unit goes on being
        // read.
        dsp->finishRequest = 1;
    }
    return AudResOk;
}

// A waiting request counts as not finished, even if the flag is already set.
bool AudDspIsFinished(const AudDsp* dsp) {
    return !dsp->finishRequest && (dsp->flags & AUD_DSP_FINISHED);
}

AudResult AudDspReset(AudDsp* dsp) {
    if (!dsp)
        return AudResInvalidParam;
    return dsp->ops->reset(dsp);
}

AudResult AudDspSetPosition(AudDsp* dsp, uint32_t position, bool recursive) {
    if (!dsp)
        return AudResInvalidParam;
    // The inputs are moved before the unit itself, and the first error stops the walk, leaving
    // those already done at the new position. An input reached by two paths is set twice to the
    // same value.
    if (recursive) {
        for (AudLink* link = dsp->inputs.next; link != &dsp->inputs; link = link->next) {
            AudResult result = AudDspSetPosition(AudLinkData<AudDspConnection>(link)->input, position, true);
            if (result != AudResOk)
                return result;
        }
    }
    return dsp->ops->setPosition(dsp, position);
}

// --- Parameters and information ---

AudResult AudDspSetParameter(AudDsp* dsp, int32_t index, float value) {
    if (!dsp)
        return AudResInvalidParam;
    const AudDspDescription& desc = dsp->description.desc;
    if (!desc.setParameter)
        return AudResUnsupported;
    if (index < 0 || index >= desc.numParameters)
        return AudResInvalidParam;
    // With a range table the value is clamped, not refused: 1.5 in a range of 0 to 1 becomes 1.
    // Without a table it reaches the callback unchanged.
    if (desc.parameters) {
        const AudDspParameterDesc& p = desc.parameters[index];
        value = value < p.minimum ? p.minimum : value > p.maximum ? p.maximum : value;
    }
    return desc.setParameter(&dsp->state, index, value);
}

AudResult AudDspGetParameter(AudDsp* dsp, int32_t index, float* value, char* text, int32_t textLength) {
    if (!dsp)
        return AudResInvalidParam;
    const AudDspDescription& desc = dsp->description.desc;
    if (!desc.getParameter)
        return AudResUnsupported;
    if (index < 0 || index >= desc.numParameters)
        return AudResInvalidParam;
    // The callback writes into a local buffer larger than what is passed on, so the caller's
    // buffer is touched only after success.
    char full[32] = {};
    float got = 0.0f;
    AudResult result = desc.getParameter(&dsp->state, index, &got, full);
    if (result != AudResOk)
        return result;
    if (value)
        *value = got;
    if (text && textLength > 0) {
        // At most 16 characters including the final zero are copied; a `textLength` of 4 gives 3
        // characters and the zero.
        int32_t n = textLength < 16 ? textLength : 16;
        memcpy(text, full, size_t(n));
        text[n - 1] = 0;
    }
    return AudResOk;
}

AudResult AudDspGetNumParameters(AudDsp* dsp, int32_t* count) {
    if (!dsp || !count)
        return AudResInvalidParam;
    *count = dsp->description.desc.numParameters;
    return AudResOk;
}

AudResult AudDspGetInfo(AudDsp* dsp, char* name, uint32_t* version, int32_t* channels, int32_t* configWidth,
                        int32_t* configHeight) {
    if (!dsp)
        return AudResInvalidParam;
    // `name` must have room for AUD_DSP_NAME_CHARS characters, since the whole array is copied
    // however short the name is. Null outputs are skipped.
    if (name)
        memcpy(name, dsp->description.desc.name, AUD_DSP_NAME_CHARS);
    if (version)
        *version = dsp->description.desc.version;
    if (channels)
        *channels = dsp->description.desc.channels;
    if (configWidth)
        *configWidth = dsp->description.desc.configWidth;
    if (configHeight)
        *configHeight = dsp->description.desc.configHeight;
    return AudResOk;
}

AudResult AudDspGetType(AudDsp* dsp, int32_t* type) {
    if (!dsp || !type)
        return AudResInvalidParam;
    *type = dsp->description.type;
    return AudResOk;
}

AudResult AudDspSetDefaults(AudDsp* dsp, float frequency, float volume, float pan, int32_t priority) {
    if (!dsp)
        return AudResInvalidParam;
    // The frequency is stored as given, while the other values are clamped: a volume of 1.5
    // becomes 1.0, a pan of -2 becomes -1 and a priority of 300 becomes 256.
    dsp->defaultFrequency = frequency;
    dsp->defaultVolume = volume < 0.0f ? 0.0f : volume > 1.0f ? 1.0f : volume;
    dsp->defaultPan = pan < -1.0f ? -1.0f : pan > 1.0f ? 1.0f : pan;
    dsp->defaultPriority = priority < 0 ? 0 : priority > 256 ? 256 : priority;
    return AudResOk;
}

AudResult AudDspGetDefaults(AudDsp* dsp, float* frequency, float* volume, float* pan, int32_t* priority) {
    if (!dsp)
        return AudResInvalidParam;
    if (frequency)
        *frequency = dsp->defaultFrequency;
    if (volume)
        *volume = dsp->defaultVolume;
    if (pan)
        *pan = dsp->defaultPan;
    if (priority)
        *priority = dsp->defaultPriority;
    return AudResOk;
}

AudResult AudDspSetHistory(AudDsp* dsp, uint32_t length) {
    if (!dsp || !length)
        return AudResInvalidParam;
    // Asking for the same length again keeps the ring and what it has recorded; a different length
    // starts over empty.
    if (dsp->history && dsp->historyLength == length)
        return AudResOk;
    AudDspReleaseHistory(dsp);
    // `length` counts frames. Room is made for the largest channel count, so the ring still fits
    // when the unit's width changes between blocks.
    size_t floats = size_t(length) * AUD_DSP_MAX_LEVEL_CHANNELS;
    dsp->history = static_cast<float*>(AudMemCalloc(sizeof(float) * floats, __FILE__, __LINE__, 0));
    if (!dsp->history)
        return AudResNoMemory;
    dsp->historyLength = length;
    dsp->historyPosition = 0;
    return AudResOk;
}

AudResult AudDspGetHistory(AudDsp* dsp, float** buffer, uint32_t* position, uint32_t* length) {
    if (!dsp)
        return AudResInvalidParam;
    // Hands out the live ring, not a copy, and ReadPlain goes on writing to it. `position` is the
    // next frame to be written, which is the oldest one once the ring has filled.
    if (buffer)
        *buffer = dsp->history;
    if (position)
        *position = dsp->historyPosition;
    if (length)
        *length = dsp->historyLength;
    return AudResOk;
}

// The null pointer and zero length left behind also switch recording off in ReadPlain.
void AudDspReleaseHistory(AudDsp* dsp) {
    AudMemFree(dsp->history, __FILE__, __LINE__, 0);
    dsp->history = nullptr;
    dsp->historyLength = 0;
    dsp->historyPosition = 0;
}
