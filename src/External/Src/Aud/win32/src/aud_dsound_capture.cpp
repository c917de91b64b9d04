// Recording through DirectSound capture (aud_output_dsoundi.h): the capture devices, and one
// circular capture buffer that the system's record update copies into the record sound.
#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"

#include <ks.h>
#include <ksmedia.h>

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_systemi.h"

namespace {

DSoundOutput* Self(AudOutputState* state) {
    return static_cast<DSoundOutput*>(state->pluginData);
}

// Returning TRUE keeps the enumeration going to the next device, whatever became of this one. The
// list's limit is kept by IAudDSoundAddListed, not by stopping here.
BOOL CALLBACK AddCaptureDevice(LPGUID guid, LPCSTR description, LPCSTR, LPVOID context) {
    DSoundOutput* self = static_cast<DSoundOutput*>(context);
    IAudDSoundAddListed(self->captureNames, self->captureGuids, &self->captureCount, guid, description);
    return TRUE;
}

// Enumerates once and serves later calls from the cached list until IAudDSoundFreeCaptureList
// clears captureListRead. A library without the enumerate entry still counts as read, with an
// empty list and AudResOk.
AudResult ReadCaptureList(DSoundOutput* self) {
    AudResult result = IAudDSoundLoadLibrary(self);
    if (result != AudResOk)
        return result;
    if (self->captureListRead)
        return AudResOk;
    IAudDSoundFreeCaptureList(self);
    if (self->captureEnumerate)
        self->captureEnumerate(AddCaptureDevice, self);
    self->captureListRead = true;
    return AudResOk;
}

AudResult RecDriverCount(AudOutputState* state, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    DSoundOutput* self = Self(state);
    AudResult result = ReadCaptureList(self);
    *count = result == AudResOk ? self->captureCount : 0;
    return result;
}

AudResult RecDriverInfo(AudOutputState* state, int32_t index, char* name, int32_t nameChars, void* id) {
    DSoundOutput* self = Self(state);
    AudResult result = ReadCaptureList(self);
    if (result != AudResOk)
        return result;
    if (index < 0 || index >= self->captureCount)
        return AudResInvalidParam;
    // The name is cut to nameChars - 1 characters and always terminated: with nameChars 8, seven
    // characters and a zero. A null name or a size of zero skips the copy but still gives the
    // identifier.
    if (name && nameChars > 0) {
        strncpy(name, self->captureNames[index], size_t(nameChars) - 1);
        name[nameChars - 1] = 0;
    }
    if (id)
        memcpy(id, &self->captureGuids[index], sizeof(GUID));
    return AudResOk;
}

// Builds up in order: library, capture device, format, buffer, start. Each failure after the
// device exists goes through IAudDSoundStopCapture, so a refused start leaves neither a device nor
// a buffer behind.
AudResult RecBegin(AudOutputState* state, int32_t driver, AudSound* sound, bool loop) {
    DSoundOutput* self = Self(state);
    if (!sound)
        return AudResInvalidParam;
    if (IAudDSoundLoadLibrary(self) != AudResOk || !self->captureCreate)
        return AudResOutputDriver;
    // The index comes from the system's own list; one outside it records from the default device.
    ReadCaptureList(self);
    const GUID* guid = driver >= 0 && driver < self->captureCount ? &self->captureGuids[driver] : nullptr;
    if (FAILED(self->captureCreate(guid, &self->capture, nullptr)) || !self->capture) {
        self->capture = nullptr;
        return AudResOutputDriver;
    }
    int32_t bits = 0;
    AudFormatBits(sound->format, &bits);
    int32_t channels = sound->channels;
    uint32_t rate = uint32_t(sound->defaultFrequency);
    // Worked out in 64 bits so that a long sound cannot wrap before the range check. 16-bit stereo
    // gives 16 * 2 / 8 = 4 bytes a frame, and 44100 frames give 176400 bytes.
    uint64_t blockAlign = uint64_t(bits) * uint32_t(channels) / 8;
    uint64_t bytes = blockAlign * sound->length;
    // An unknown format leaves bits at 0 and is refused here with an empty sound. The channel
    // limit is what the WORD field of the wave format can carry.
    if (!bits || channels <= 0 || channels > 0xFFFF || !bytes || bytes > 0x7FFFFFFF) {
        IAudDSoundStopCapture(self);
        return AudResFormat;
    }
    WAVEFORMATEXTENSIBLE format;
    memset(&format, 0, sizeof(format));
    format.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    format.Format.nChannels = WORD(channels);
    format.Format.nSamplesPerSec = rate;
    format.Format.nBlockAlign = WORD(blockAlign);
    format.Format.nAvgBytesPerSec = DWORD(blockAlign * rate);
    format.Format.wBitsPerSample = WORD(bits);
    // The extensible format adds 22 bytes after the plain WAVEFORMATEX header, and cbSize must say
    // so for the fields below to be read.
    format.Format.cbSize = 22;
    format.Samples.wValidBitsPerSample = WORD(bits);
    format.dwChannelMask = 0;
    format.SubFormat = sound->format == AUD_FORMAT_FLOAT ? KSDATAFORMAT_SUBTYPE_IEEE_FLOAT : KSDATAFORMAT_SUBTYPE_PCM;
    DSCBUFFERDESC desc;
    memset(&desc, 0, sizeof(desc));
    desc.dwSize = sizeof(desc);
    desc.dwBufferBytes = DWORD(bytes);
    desc.lpwfxFormat = &format.Format;
    if (FAILED(self->capture->CreateCaptureBuffer(&desc, &self->captureBuffer, nullptr)) || !self->captureBuffer) {
        self->captureBuffer = nullptr;
        IAudDSoundStopCapture(self);
        return AudResFormat;
    }
    // Without the looping flag the capture stops by itself when the buffer is full; with it the
    // cursor wraps to the start.
    if (FAILED(self->captureBuffer->Start(loop ? DSCBSTART_LOOPING : 0))) {
        IAudDSoundStopCapture(self);
        return AudResOutputDriver;
    }
    // Set only once capture is running. RecCursor needs this sound for its units, and the output's
    // record fields below describe the same buffer to the system's record update.
    self->recordSound = sound;
    AudOutput* output = state->output;
    output->recordFormat = sound->format;
    output->recordLength = sound->length;
    output->recordChannels = channels;
    output->recordRate = float(rate);
    return AudResOk;
}

AudResult RecEnd(AudOutputState* state) {
    IAudDSoundStopCapture(Self(state));
    return AudResOk;
}

// Turns the read cursor, up to which captured data may be copied, from bytes into samples. For
// 16-bit stereo, byte 88200 gives 88200 * 8 / 16 / 2 = 22050.
AudResult RecCursor(AudOutputState* state, uint32_t* samples) {
    DSoundOutput* self = Self(state);
    AudSound* sound = self->recordSound;
    DWORD capture = 0, read = 0;
    if (!samples)
        return AudResInvalidParam;
    if (!self->captureBuffer || !sound || FAILED(self->captureBuffer->GetCurrentPosition(&capture, &read)))
        return AudResOutputDriver;
    int32_t bits = 0;
    AudFormatBits(sound->format, &bits);
    // A cursor outside the sound, or a sound whose units cannot be worked out, gives position 0
    // along with the error.
    if (read >= sound->lengthBytes || !bits || sound->channels <= 0) {
        *samples = 0;
        return AudResOutputDriver;
    }
    *samples = uint32_t(read) * 8 / uint32_t(bits) / uint32_t(sound->channels);
    return AudResOk;
}

// Offset and length are in bytes. A range that crosses the buffer's end comes back as two regions,
// the second starting at the buffer's beginning; otherwise the second is null with length 0.
AudResult RecLock(AudOutputState* state, uint32_t offset, uint32_t length, void** first, void** second,
                  uint32_t* firstLength, uint32_t* secondLength) {
    DSoundOutput* self = Self(state);
    void* p1 = nullptr;
    void* p2 = nullptr;
    DWORD l1 = 0, l2 = 0;
    // A refused lock hands back empty regions, which the record update copies as nothing.
    if (self->captureBuffer)
        self->captureBuffer->Lock(offset, length, &p1, &l1, &p2, &l2, 0);
    if (first)
        *first = p1;
    if (second)
        *second = p2;
    if (firstLength)
        *firstLength = p1 ? l1 : 0;
    if (secondLength)
        *secondLength = p2 ? l2 : 0;
    return AudResOk;
}

AudResult RecUnlock(AudOutputState* state, void* first, void* second, uint32_t firstLength, uint32_t secondLength) {
    DSoundOutput* self = Self(state);
    // A null first region means the lock was refused, so there is nothing to give back.
    if (self->captureBuffer && first)
        self->captureBuffer->Unlock(first, firstLength, second, secondLength);
    return AudResOk;
}

}  // namespace

// Clearing captureListRead with the names makes the next query enumerate again, which is how newly
// attached devices get into the list.
void IAudDSoundFreeCaptureList(DSoundOutput* self) {
    for (int32_t i = 0; i < self->captureCount; i++) {
        AudMemFree(self->captureNames[i], __FILE__, __LINE__, 0);
        self->captureNames[i] = nullptr;
    }
    self->captureCount = 0;
    self->captureListRead = false;
}

// The buffer is stopped and released before the device that made it. Each pointer is checked and
// then cleared, so a second call, or one after a half-finished RecBegin, does no harm.
void IAudDSoundStopCapture(DSoundOutput* self) {
    if (self->captureBuffer) {
        self->captureBuffer->Stop();
        self->captureBuffer->Release();
        self->captureBuffer = nullptr;
    }
    if (self->capture) {
        self->capture->Release();
        self->capture = nullptr;
    }
    self->recordSound = nullptr;
}

void IAudDSoundSetRecordCallbacks(AudOutputDescription* d) {
    d->recordGetNumDrivers = RecDriverCount;
    d->recordGetDriverInfo = RecDriverInfo;
    d->recordStart = RecBegin;
    d->recordStop = RecEnd;
    d->recordGetPosition = RecCursor;
    d->recordLock = RecLock;
    d->recordUnlock = RecUnlock;
}
