/*
 * Wraps one conversion stream of the Windows Audio Compression Manager behind result codes. A
 * caller opens it with a source format, asks how large the PCM output for a given input will be,
 * converts buffer by buffer and closes it. The stream record holds just the manager's handle, so
 * nothing else carries over between conversions here. Each failure of the manager is reported as
 * AudResFormat, and the output pointer stays null unless the open succeeds.
 */
#include "External/Src/Aud/win32/src/aud_os_acm.h"

#include <windows.h>
#include <mmsystem.h>
#include <mmreg.h>
#include <msacm.h>

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"

struct AudOsAcmStream {
    HACMSTREAM handle;
};

AudResult AudOsAcmOpen(const void* format, uint32_t formatBytes, AudWaveFormatRecord* target,
                       AudOsAcmStream** stream) {
    if (!format || !target || !stream || formatBytes < sizeof(WAVEFORMATEX))
        return AudResInvalidParam;
    *stream = nullptr;
    WAVEFORMATEX pcm;
    memset(&pcm, 0, sizeof(pcm));
    pcm.wFormatTag = WAVE_FORMAT_PCM;
    WAVEFORMATEX* source = static_cast<WAVEFORMATEX*>(const_cast<void*>(format));
    // The flag pins the suggestion to the PCM tag set above; the manager fills in channels, rate
    // and sample size itself.
    if (acmFormatSuggest(nullptr, source, &pcm, sizeof(pcm), ACM_FORMATSUGGESTF_WFORMATTAG) != 0)
        return AudResFormat;
    HACMSTREAM handle = nullptr;
    if (acmStreamOpen(&handle, nullptr, source, &pcm, nullptr, 0, 0, ACM_STREAMOPENF_NONREALTIME) != 0)
        return AudResFormat;
    AudOsAcmStream* made = static_cast<AudOsAcmStream*>(AudMemAlloc(sizeof(AudOsAcmStream), __FILE__, __LINE__, 0));
    if (!made) {
        acmStreamClose(handle, 0);
        return AudResNoMemory;
    }
    made->handle = handle;
    // The fields past `bits`, such as the channel mask and sub-format, stay zero because a plain
    // WAVEFORMATEX does not carry them.
    memset(target, 0, sizeof(*target));
    target->tag = pcm.wFormatTag;
    target->channels = pcm.nChannels;
    target->rate = pcm.nSamplesPerSec;
    target->byteRate = pcm.nAvgBytesPerSec;
    target->blockAlign = pcm.nBlockAlign;
    target->bits = pcm.wBitsPerSample;
    *stream = made;
    return AudResOk;
}

AudResult AudOsAcmSize(AudOsAcmStream* stream, uint32_t sourceBytes, uint32_t* targetBytes) {
    if (!stream || !targetBytes)
        return AudResInvalidParam;
    DWORD size = 0;
    if (acmStreamSize(stream->handle, sourceBytes, &size, ACM_STREAMSIZEF_SOURCE) != 0)
        return AudResFormat;
    *targetBytes = size;
    return AudResOk;
}

AudResult AudOsAcmConvert(AudOsAcmStream* stream, const void* source, uint32_t sourceBytes, void* target,
                          uint32_t targetBytes, uint32_t* made) {
    if (!stream || !source || !target || !made)
        return AudResInvalidParam;
    *made = 0;
    ACMSTREAMHEADER header;
    memset(&header, 0, sizeof(header));
    header.cbStruct = sizeof(header);
    header.pbSrc = static_cast<LPBYTE>(const_cast<void*>(source));
    header.cbSrcLength = sourceBytes;
    header.pbDst = static_cast<LPBYTE>(target);
    header.cbDstLength = targetBytes;
    if (acmStreamPrepareHeader(stream->handle, &header, 0) != 0)
        return AudResFormat;
    // The stream was opened without the asynchronous flag, so the conversion is finished on return
    // and the header can live on the stack. Only whole source blocks are converted; a partial
    // block at the end is left out.
    MMRESULT converted = acmStreamConvert(stream->handle, &header, ACM_STREAMCONVERTF_BLOCKALIGN);
    // Unprepared before the result is looked at, so a failed conversion releases the header too.
    acmStreamUnprepareHeader(stream->handle, &header, 0);
    if (converted != 0)
        return AudResFormat;
    *made = header.cbDstLengthUsed <= targetBytes ? header.cbDstLengthUsed : targetBytes;
    return AudResOk;
}

void AudOsAcmClose(AudOsAcmStream* stream) {
    if (!stream)
        return;
    acmStreamClose(stream->handle, 0);
    AudMemFree(stream, __FILE__, __LINE__, 0);
}
