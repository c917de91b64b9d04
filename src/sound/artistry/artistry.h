// The binding of the optional outside adaptive-music library: a DLL that composes music at run
// time, found through the registry value "MusicPath" (the folder that holds it). When it is
// loaded, music tracks stream its output instead of their files. The decode thread loads and
// unloads it and pulls its data; the game thread starts and stops its one instance.
#pragma once

#include <cstdint>

#include "sound/snddev.h"

// The library's file name in the "MusicPath" folder, and the registry key (under Software\) that
// holds the value.
extern const wchar_t MUSIC_LIBRARY_FILE[];
extern const wchar_t MUSIC_LIBRARY_VENDOR[];

// Status answered by SndGetMusicLibraryStatus.
const uint32_t MUSIC_LIBRARY_NO_PATH = 0;   // no "MusicPath" configured
const uint32_t MUSIC_LIBRARY_UNUSABLE = 1;  // configured, but the library did not load or start
const uint32_t MUSIC_LIBRARY_READY = 2;     // loaded and initialised
const uint32_t MUSIC_LIBRARY_RUNNING = 3;   // an instance is running

// The words of the music parameter block handed to the library when music starts.
const uint32_t MUSIC_LIBRARY_PARAMS = 6;

// Loads and initialises the library; 1 when it is ready. A "MusicPath" that is not an absolute
// local folder is refused with a log line (status 1).
int MusicLibraryLoad();

// Destroys and frees the library; status 1 stays 1, anything else becomes 0.
void MusicLibraryUnload();

// Starts an instance with the six words of `params`; its id (never 0), or 0 when the library is
// not loaded or declines.
uint32_t MusicLibraryStart(const int32_t params[MUSIC_LIBRARY_PARAMS]);

// Stops `instance`; nothing unless it is the current one.
void MusicLibraryStop(uint32_t instance);

// The PCM format of `instance` into `format`; 0 unless it is the current one and the library
// answers one.
int MusicLibraryGetFormat(uint32_t instance, SndWaveFormat* format);

// Fills up to `bytes` of `buffer` with the output of `instance`, asking the library until it has
// them all or it answers nothing; the bytes filled (0 for any other instance). Decode thread.
uint32_t MusicLibraryGetData(uint32_t instance, void* buffer, uint32_t bytes);

// The library's volume for `instance` in millibels; 0 for any other instance.
int32_t MusicLibraryGetVolume(uint32_t instance);

// MUSIC_LIBRARY_NO_PATH .. MUSIC_LIBRARY_RUNNING.
uint32_t SndGetMusicLibraryStatus();
