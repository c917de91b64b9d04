// What the MP3 decoder's tests share: streams made by lame from a generated signal, the PCM that
// mpg123 decodes from them, and our own decode of a whole stream.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sound/mp3/mp3.h"

// A signal of `seconds` at `rate` Hz with `channels`: a sweep, a tone that differs between the
// channels, and noise bursts with sharp attacks (which make encoders switch to short blocks), at
// `level` of full scale; `square` makes it a full-scale square wave instead, which decodes
// beyond 16 bits and so clips. The lame options then choose how it is encoded. Empty on failure.
std::string Mp3TestEncode(uint32_t rate, uint32_t channels, double seconds, const std::string& lameOptions,
                          bool square = false);

// The 16-bit PCM mpg123 decodes from `mp3`, every frame kept (no gapless trimming).
std::string Mp3TestReference(const std::string& mp3);

// Our decode of the whole stream: its PCM bytes, and the format; false when it does not open.
bool Mp3TestDecodeAll(const std::string& mp3, std::string* pcm, Mp3WaveFormat* format = nullptr);
