/*
 * Wraps the base DSP unit in a larger record and replaces its release and read, while reset and
 * setPosition stay the base's. The unit is the record's first member, so one pointer serves as
 * both through a cast. Creation sets `convert` only for a non-float output, and that pointer picks
 * the path of each read: null lets the base render straight into the caller's buffer, otherwise
 * the base renders floats aside and they are converted afterwards.
 */
#include "External/Src/Aud/src/aud_dsp_soundcard.h"

#include <cstring>

#include "External/Src/Aud/src/aud_kernels.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

struct SoundCard {
    AudDsp dsp;  // first: the unit's operations see the sound card through it
    void* convertAlloc;
    float* convert;
};


AudResult CardRelease(AudDsp* dsp, bool free) {
    SoundCard* card = reinterpret_cast<SoundCard*>(dsp);
    AudMemFree(card->convertAlloc, __FILE__, __LINE__, 0);
    card->convertAlloc = nullptr;
    // The base must not free the unit, which lies inside the card's own allocation and is freed
    // below.
    AudResult result = AudDspBaseOps()->release(dsp, false);
    if (free)
        AudMemFree(card, __FILE__, __LINE__, 0);
    return result;
}

AudResult CardRead(AudDsp* dsp, float* buffer, float** out, uint32_t* length, int32_t* channels) {
    SoundCard* card = reinterpret_cast<SoundCard*>(dsp);
    if (!card->convert)
        return AudDspBaseOps()->read(dsp, buffer, out, length, channels);
    float* mixed = nullptr;
    AudResult result = AudDspBaseOps()->read(dsp, card->convert, &mixed, length, channels);
    if (result != AudResOk)
        return result;
    // Counts samples, not frames, using the length and channels the base read has just reported.
    result = AudPcmConvert(buffer, mixed, dsp->description.format, AUD_FORMAT_FLOAT,
                           *length * uint32_t(*channels), 1, 1, 1.0f);
    *out = buffer;
    return result;
}

}  // namespace

AudResult AudDspCreateSoundCard(AudSystem* system, const AudDspDescriptionInternal& description, AudDsp** dsp) {
    SoundCard* card = static_cast<SoundCard*>(AudMemCalloc(sizeof(SoundCard), __FILE__, __LINE__, 0));
    if (!card)
        return AudResNoMemory;
    AudDsp* unit = &card->dsp;
    AudResult result = AudDspCreate(system, description, &unit, true);
    if (result != AudResOk) {
        AudMemFree(card, __FILE__, __LINE__, 0);
        return result;
    }
    static const AudDspOps s_cardOps = {CardRelease, CardRead, AudDspBaseOps()->reset, AudDspBaseOps()->setPosition};
    unit->ops = &s_cardOps;
    unit->madeInPlace = false;
    if (description.format != AUD_FORMAT_FLOAT) {
        // Four bytes for each float of one system block, plus 16 so the start can be rounded up to
        // a 16-byte boundary.
        size_t bytes = size_t(system->blockLength) * size_t(description.desc.channels) * 4 + 16;
        card->convertAlloc = AudMemCalloc(bytes, __FILE__, __LINE__, 0);
        if (!card->convertAlloc) {
            AudDspRelease(unit);
            return AudResNoMemory;
        }
        card->convert = reinterpret_cast<float*>((reinterpret_cast<uintptr_t>(card->convertAlloc) + 15) & ~uintptr_t(15));
    }
    *dsp = unit;
    return AudResOk;
}
