// The outputs the engine carries itself: the software output (the software mixer's voices and
// samples), the no-sound output (a real-time ring nobody plays), the non-real-time no-sound output
// (mixes when the system's update asks) and the non-real-time wave writer (mixes on each update
// and appends the result to a WAV file, "audoutput.wav" unless the driver data names another).
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_output.h"

const AudOutputDescription* AudSoftwareOutputDescription();
const AudOutputDescription* AudNoSoundOutputDescription();
const AudOutputDescription* AudNoSoundNrtOutputDescription();
const AudOutputDescription* AudWavWriterOutputDescription();
// The emulated output: voices that make no sound and only move their position.
const AudOutputDescription* AudEmulatedOutputDescription();

// The bytes of output data the software and emulated outputs keep for their voices.
uint32_t IAudVoiceOutputDataBytes();
// `count` software voices in one pool that serves 2D and 3D, each summing into `target`.
// AudResNotInitialized without a system, AudResNoMemory.
AudResult IAudSoftwareOutputInit(AudOutput* output, int32_t count, AudDsp* target);
// `count` emulated voices in one pool that serves 2D and 3D; 0 makes none.
AudResult IAudEmulatedOutputInit(AudOutput* output, int32_t count);
// Closes the voices of a software or emulated output and frees them, the pool and the output.
void IAudVoiceOutputRelease(AudOutput* output);

// The wave writer's file when no other is given.
const char* const AUD_WAVWRITER_DEFAULT_FILE = "audoutput.wav";
const uint32_t AUD_WAVWRITER_NAME_CHARS = 256;
const uint32_t AUD_WAV_HEADER_BYTES = 68;

// Writes the 68-byte header of a WAV file of `dataBytes` bytes of `format` (1..5) samples.
void AudWavWriteHeader(uint8_t header[AUD_WAV_HEADER_BYTES], uint32_t dataBytes, uint32_t format, int32_t channels,
                       int32_t rate, int32_t bits);
