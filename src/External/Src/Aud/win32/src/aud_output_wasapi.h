// The WASAPI output's pieces that can be checked without a device, and a hook for tests.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

struct AudOutput;

// The 16-byte identifier written in an endpoint id text: a brace-enclosed endpoint number
// ("{0.0.0.00000000}"), a point and the brace-enclosed GUID. False (and zeros) for text of
// another shape.
bool AudWasapiEndpointGuid(const wchar_t* id, uint8_t guid[16]);

// The frames a lock of `frames` takes from a device with `freeFrames` free: all of them when they
// fit (an exact fit included), none otherwise.
uint32_t AudWasapiLockFrames(uint32_t frames, uint32_t freeFrames);

// Copies a capture packet of `frames` frames into the record ring of `ringFrames` frames of
// `frameBytes` at frame `write`, wrapping at the ring's end, and gives the next write position.
// With `oneOfTwo` the packet's frames have two channels where the ring's have one, and the first
// of each goes in. Null `data` (a packet marked silent) writes silence.
uint32_t AudWasapiRecordPacket(uint8_t* ring, uint32_t ringFrames, uint32_t frameBytes, uint32_t write,
                               const uint8_t* data, uint32_t frames, bool oneOfTwo);

// The record ring's lock: `length` bytes at `offset` in a ring of `ringBytes`, one part or two
// when the region passes the ring's end. AudResInvalidParam (all outputs cleared) for an offset
// at or beyond the ring's end.
AudResult AudWasapiRingLock(uint8_t* ring, uint32_t ringBytes, uint32_t offset, uint32_t length, void** first,
                            void** second, uint32_t* firstLength, uint32_t* secondLength);

// Tests: empties the endpoint queue of an opened, stopped WASAPI output (IAudioClient::Reset), so
// that a test knows how much room the device has.
AudResult AudWasapiTestResetQueue(AudOutput* output);
// Tests: the endpoint buffer of an opened WASAPI output, in frames.
uint32_t AudWasapiTestBufferFrames(AudOutput* output);
