// The outputs that play through Windows' own audio interfaces. Each binds its system library by
// name at run time, so that a missing library disables only that output.
#pragma once

#include "External/Src/Aud/src/aud_output.h"

// "Aud DirectSound Output" (type 6): the software mix through one looping DirectSound buffer that
// the mixer thread fills.
const AudOutputDescription* AudDirectSoundOutputDescription();
// "Aud WinMM Output" (type 7): the software mix through one looping wave-out buffer, and recording
// through wave-in.
const AudOutputDescription* AudWinMmOutputDescription();
// "Aud WASAPI Output" (type 9): the software mix through a Windows audio endpoint, fed by the
// timer-driven feeder, and recording through a capture endpoint into a ring.
const AudOutputDescription* AudWasapiOutputDescription();
// "Aud ASIO Output" (type 10): the software mix through an ASIO driver from the registry's list,
// mixed in the driver's buffer switch, and recording from the driver's inputs.
const AudOutputDescription* AudAsioOutputDescription();
// "Aud OpenAL Output" (type 8): the software mix streamed to an OpenAL source from openal32.dll,
// fed by the timer-driven feeder.
const AudOutputDescription* AudOpenALOutputDescription();
