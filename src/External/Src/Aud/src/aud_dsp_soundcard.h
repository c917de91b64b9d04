// The root of the software mixing graph: it reads the final float mix and converts it into the
// output's sample format.
#pragma once

#include "External/Src/Aud/src/aud_dspi.h"

// Creates the sound-card unit of `description` (its format is the output's); a non-float format
// gets a conversion buffer (AudResNoMemory).
AudResult AudDspCreateSoundCard(AudSystem* system, const AudDspDescriptionInternal& description, AudDsp** dsp);
