// Level matrices from the values callers think in: a pan position, or eight per-speaker levels,
// for a source of a given number of channels in the system's speaker layout. Matrices are row by
// row: one row per output speaker, one column per source channel.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"

// Source layout kinds of the speaker-mix builder.
const int32_t AUD_LAYOUT_SPEAKERS = 0;  // channels in speaker order
const int32_t AUD_LAYOUT_CENTERS = 1;   // every channel a centre channel
const int32_t AUD_LAYOUT_PAIRS = 2;     // left/right pairs

// Fills `rows` x `columns` levels (row stride `columns`) for `pan` (-1..1) in `speakerMode`
// (AUD_SPEAKERMODE_ or AUD_SPEAKERMODE_LINEAR_STEREO). The caller clears the matrix first.
void AudPanMatrix(float pan, int32_t rows, int32_t columns, uint32_t speakerMode, float* levels);

// Fills `matrix` (rows of 16 floats) from the eight levels FL, FR, C, LFE, BL, BR, SL, SR for a
// source of `channels` channels of layout `layout`, and writes the columns used per row; 0 (nothing
// written) for combinations without a rule.
AudResult AudSpeakerLevelsCalc(const float levels[8], uint32_t speakerMode, int32_t channels, int32_t layout,
                               float matrix[][16], int32_t* columns);
