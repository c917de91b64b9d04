// The emulated voice (aud_voice.h): it makes no sound but moves a channel's position in real time,
// so a channel without a real voice still ends, loops and reports its position as if it played.
// Its head unit gives effects added to the channel a place in the graph.
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_voice.h"

AudResult AudVoiceEmulated::Init(int32_t voiceIndex, AudSystem* voiceSystem, AudOutput* voiceOutput, void* extra) {
    AudResult result = AudVoice::Init(voiceIndex, voiceSystem, voiceOutput, extra);
    // A system without software mixing gets no head, and the call still succeeds. That is why
    // every use of head in the other methods is guarded.
    if (result != AudResOk || !voiceSystem || (voiceSystem->flags & AUD_INIT_SOFTWARE_DISABLE))
        return result;
    result = IAudVoiceMakeHead(voiceSystem, &headUnit, "EmulatedChannel DSPHead Unit", &head);
    if (result != AudResOk)
        return result;
    // The negative lower limit admits backward playback, which Tick handles as a falling position.
    minFrequency = -maxFrequency;
    return AudResOk;
}

// Takes the head off the old group's head unit before linking it to the new one, so its effects
// are not mixed in two groups. A null target leaves the old link in place.
AudResult AudVoiceEmulated::MoveToGroup(AudChannelGroup* from, AudChannelGroup* to) {
    if (from == to || !head || !to)
        return AudResOk;
    if (from && from->dspHead) {
        AudResult result = AudDspDisconnectFromQueued(from->dspHead, head);
        if (result != AudResOk)
            return result;
    }
    return to->dspHead ? AudDspAddInputQueued(to->dspHead, head, nullptr, nullptr, false) : AudResOk;
}

AudResult AudVoiceEmulated::Close() {
    AudResult result = Free(1, true);
    if (head) {
        AudDspRelease(head, false);
        head = nullptr;
    }
    return result;
}

AudResult AudVoiceEmulated::Alloc() {
    AudResult result = AudVoice::Alloc();
    if (result != AudResOk || !head)
        return result;
    // Links left from an earlier use go first, otherwise the head could feed two groups or the
    // same one twice.
    result = AudDspDisconnectAllQueued(head, true, true);
    if (result != AudResOk)
        return result;
    AudChannelGroup* group = parent ? parent->group : nullptr;
    if (!group || !group->dspHead)
        return AudResOk;
    return AudDspAddInputQueued(group->dspHead, head, nullptr, nullptr, false);
}

AudResult AudVoiceEmulated::Tick(uint32_t elapsedMs) {
    if ((state & AUD_VOICE_PAUSED) || !(state & AUD_VOICE_PLAYING) || !parent ||
        (parent->flags & AUD_CHANNEL_VIRTUAL_AT_SETUP) || (mode & AUD_MODE_KEEP))
        return AudResOk;
    // A start time still ahead on the output clock holds the position where it is.
    if (parent->startTime > IAudSystemOutputClock(system))
        return AudResOk;
    float frequency = parent->frequency;
    int64_t speed = int64_t(frequency * parent->dopplerFactor);
    // Samples passed in this tick: 20 ms at 48000 with a Doppler factor of 1 gives 20 * 48000 /
    // 1000 = 960.
    int64_t step = int64_t(elapsedMs) * speed / 1000;
    if (direction)
        step = -step;
    int64_t moved = int64_t(position) + step;
    // The sum is made in 64 signed bits and clamped, because position is unsigned and a backward
    // step past zero would wrap to a huge value.
    position = moved < 1 ? 0 : uint32_t(moved > 0xFFFFFFFFLL ? 0xFFFFFFFFLL : moved);
    if (!sound)
        return AudResOk;
    bool normal = (mode & AUD_MODE_LOOP_NORMAL) != 0;
    bool bidi = (mode & AUD_MODE_LOOP_BIDI) && loopCount != 0;
    if (normal || bidi) {
        uint32_t loopEnd = loopStart + loopLength;
        for (;;) {
            if (frequency == 0.0f || (frequency > 0.0f && position < loopEnd) ||
                (frequency < 0.0f && position > loopStart))
                return AudResOk;
            if (loopCount == 0)
                break;
            if (normal) {
                // With loopStart 100 and loopLength 50, position 160 becomes 110. The enclosing
                // loop repeats this when a tick spans several passes, using up one count each
                // time; a negative loopCount is never reduced, so it loops for good.
                position = frequency > 0.0f ? position - loopLength : position + loopLength;
            } else {
                direction = !direction;
                position = uint32_t(int64_t(position) - step);
            }
            if (loopCount > 0)
                loopCount--;
        }
        position = direction || frequency <= 0.0f ? loopStart : loopEnd;
    } else {
        if (position < sound->length)
            return AudResOk;
        position = sound->length;
    }
    // With the playing bit gone, later ticks return at the first test and the final position stays
    // readable.
    state &= ~AUD_VOICE_PLAYING;
    return AudResOk;
}

AudResult AudVoiceEmulated::Stop(int32_t reserved, bool clearState, bool) {
    if (head) {
        AudDspSetActive(head, false);
        AudDspDisconnectAllQueued(head, false, true);
        // Resets the head's run state so that it reads as finished while the voice is idle.
        head->flags &= ~AUD_DSP_EXECUTED;
        head->flags |= AUD_DSP_FINISHED;
        head->finishRequest = 0;
    }
    (void)clearState;
    return AudVoice::Free(reserved, true);
}

AudResult AudVoiceEmulated::Free(int32_t reserved, bool clearState) {
    return Stop(reserved, clearState, false);
}

AudResult AudVoiceEmulated::IsVirtual(bool* isVirtual) {
    if (!isVirtual)
        return AudResInvalidParam;
    *isVirtual = true;
    return AudResOk;
}

AudResult AudVoiceEmulated::GetDspHead(AudDsp** out) {
    if (!out)
        return AudResInvalidParam;
    *out = head;
    return AudResOk;
}
