// Spectrum analysis of a unit's history: the newest N samples of one channel, windowed and
// transformed, as N/2 magnitudes in 0..1. Software voices answer spectrum requests with it.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// Analysis windows.
const int32_t AUD_WINDOW_RECT = 0;
const int32_t AUD_WINDOW_TRIANGLE = 1;
const int32_t AUD_WINDOW_HAMMING = 2;
const int32_t AUD_WINDOW_HANN = 3;
const int32_t AUD_WINDOW_BLACKMAN = 4;
const int32_t AUD_WINDOW_BLACKMAN_HARRIS = 5;

const int32_t AUD_SPECTRUM_MIN = 128;
const int32_t AUD_SPECTRUM_MAX = 16384;

// Writes N/2 magnitudes of channel `channel` of the interleaved `history` (`historyLength` frames
// of `channels`), N frames from `start` on, wrapping at the history's end. N must be a power of
// two in 128..16384 (AudResInvalidParam otherwise); AudResNoMemory when the work buffer cannot
// be made. An unknown window is rectangular.
AudResult AudSpectrumAnalyse(const float* history, uint32_t start, uint32_t historyLength, float* values, int32_t n,
                             int32_t channel, int32_t channels, int32_t window);
