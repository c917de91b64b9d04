// The sound system: sounds by name or file id, music and the output devices. Start-up chooses the
// output and starts it; the activation handlers tell it whether the game is in front; the shutdown
// handler stops it.
//
// Interim: the sound system is not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// Output devices.
const uint32_t SND_DEVICE_AUTO = 0;
const uint32_t SND_DEVICE_AUD = 1;
const uint32_t SND_DEVICE_DSOUND = 2;
const uint32_t SND_DEVICE_MUTE = 3;
const uint32_t SND_DEVICE_NULL = 4;

// Keys of SndSetParam.
const uint32_t SND_PARAM_AUD_ASIO = 0x30027BEA;
const uint32_t SND_PARAM_AUD_WINMM = 0x30311CD0;
const uint32_t SND_PARAM_AUD_SHORT_BUFFERS = 0x636FFF0F;

// Chooses the output device SndInitialize starts.
void SndSetDeviceType(uint32_t type);

// Sets the sound parameter `key`.
void SndSetParam(uint32_t key, uint32_t value);

// Reads the sound categories, respectively the reverb environments, from the profile file
// `fileName` in the archive (a file-id name).
void SndLoadConfig(const wchar_t* fileName);
void SndLoadReverbConfig(const wchar_t* fileName);

// Starts the sound system with the chosen output (the null device when none starts).
void SndInitialize(uint32_t flags);

// Whether the game is in front: volumes and music follow it.
void SndSetAppActive(uint32_t active);

// Stops everything and frees the sound system.
void SndShutdown();
