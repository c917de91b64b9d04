// The music around the player: once a second an intensity is computed from the hostile
// characters near the camera against the player's party, and a battle flag with hysteresis
// switches the sound system's music state; short-lived musical events of nearby agents (a
// character's dance, a player's performance) are counted per category while the music asks for
// them. Started and ended with the agent views of a map; main thread only.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "client/agent/agent.h"

// Sound-system parameters the music sets.
const uint32_t AV_MUSIC_PARAM_HOSTILE_MARKED = 0xCCBDD8BD;
const uint32_t AV_MUSIC_PARAM_HIGH_INTENSITY = 0x44F40CE5;
const uint32_t AV_MUSIC_PARAM_BATTLE = 0x8F249BB0;
const uint32_t AV_MUSIC_CATEGORIES = 7;

void AvMusicStartup();
void AvMusicShutdown();
// Advances the music by `elapsed` seconds.
void AvMusicUpdate(float elapsed);
// The player's character took part in combat: the battle music may start.
void AvMusicResetBattleTimer();
// Agent `agent` at `position` started the musical event `key`; counted for 12 seconds while the
// music state asks for events and the position is within 1800 units of the camera.
void AvMusicEvent(AgentId agent, const Vec3& position, uint32_t key);
// Drops the event of `agent`.
void AvMusicForgetAgent(AgentId agent);
// Hands the sound system the music parameters of preset `index`; indices past the presets are
// ignored.
void AvMusicSetPreset(uint32_t index);

// For tests: the events counted in `category`, and the intensity.
uint32_t AvMusicTestCount(uint32_t category);
float AvMusicTestIntensity();
