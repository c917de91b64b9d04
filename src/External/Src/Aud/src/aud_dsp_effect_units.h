// The effect classes the effect registry makes, one maker per unit (aud_dsp_effect.h).
#pragma once

#include "External/Src/Aud/src/aud_dsp_effect.h"

// Each maker returns a new effect through its base pointer. EffectCreate takes ownership, reads
// null as out of memory and sets m_dsp afterwards, so a constructor cannot yet ask for the mixer's
// rate or mask.
CAudEffect* AudEffectNewOscillator();
CAudEffect* AudEffectNewLowpass();
CAudEffect* AudEffectNewItLowpass();
CAudEffect* AudEffectNewLowpassSimple();
CAudEffect* AudEffectNewHighpass();
CAudEffect* AudEffectNewEcho();
CAudEffect* AudEffectNewFlange();
CAudEffect* AudEffectNewDistortion();
CAudEffect* AudEffectNewNormalize();
CAudEffect* AudEffectNewParamEq();
CAudEffect* AudEffectNewPitchShifter();
CAudEffect* AudEffectNewChorus();
CAudEffect* AudEffectNewReverb();
CAudEffect* AudEffectNewItEcho();
CAudEffect* AudEffectNewCompressor();
CAudEffect* AudEffectNewSfxReverb();
