// The character animations and their sequences: the table of the 63 animations a character view
// asks for (their base keys, priorities, state masks and playback flags), the 12 stances with the
// letter each adds to a key, and the per-model-file record that turns (stance, animation) into a
// sequence of the model, shared by every view of that file and kept a minute after its last user.
// The character views call it from the main event thread.
#pragma once

#include <cstdint>

#include "engine/model/model.h"

const uint32_t CHAR_ANIMATIONS = 63;
const uint32_t CHAR_STANCES = 12;
// A base key that marks no key.
const uint32_t CHAR_ANIM_KEY_NONE = 0xFFFFFFFF;

// Flags byte bit: the first attempt tries the stance's own letter only.
const uint8_t CHAR_ANIM_OWN_LETTER_FIRST = 0x1;

struct CharAnimInfo {
    uint32_t keyA;  // CHAR_ANIM_KEY_NONE for none; other negative values mark sequences chosen elsewhere
    uint32_t keyB;
    uint32_t priority;
    uint8_t flags;
    uint32_t set1;
    uint32_t set2;
    uint32_t keep;
    uint32_t playback;
};

// The table entry of `animation`, which must be below CHAR_ANIMATIONS.
const CharAnimInfo* CharAnimGetInfo(uint32_t animation);
// The masks of entering `next` from `current` (CHAR_ANIMATIONS or above for none): the state
// becomes (state & ~*clear) | *set.
void CharAnimFlags(uint32_t current, uint32_t next, uint32_t* set, uint32_t* clear);
// The sequence key of `base` in `stance` (below CHAR_STANCES); wraps.
uint32_t CharAnimStanceKey(uint32_t base, uint32_t stance);

// The playback speed that makes a sequence of `length` seconds last `duration`: 1 for +infinity
// (no wanted duration) and for a duration that is not a positive number; above
// CHAR_ANIM_SCALE_LIMIT the answer is 1 and `*limited` is set.
const float CHAR_ANIM_SCALE_LIMIT = 50.0f;
float CharAnimScale(float length, float duration, bool* limited);

// The shared record of one model file.
struct CharAnimData;

// The record of `model`'s file, built on first use; `idle` asks a new record to keep the model's
// idle variation keys (a cached one keeps what it has). The caller holds one reference.
CharAnimData* CharAnimDataGet(HModel model, bool idle);
// Drops the caller's reference.
void CharAnimDataRelease(CharAnimData* data);
// 1 with the key and index of a sequence of (`stance`, `animation`), a random one of several
// with the same key; 0 with key CHAR_ANIM_KEY_NONE and index 0 when the model has none.
uint32_t CharAnimResolve(CharAnimData* data, uint32_t stance, uint32_t animation, uint32_t* key, uint32_t* index);
// 1 with the first sequence index of `base` in the stance's letter, its second and third fallback
// stances' letters or the neutral letter, tried in that order; 0 and index 0 when none.
uint32_t CharAnimFindFirst(CharAnimData* data, uint32_t stance, uint32_t base, uint32_t* index);
// A random idle variation key of the model, CHAR_ANIM_KEY_NONE when it has none.
uint32_t CharAnimRandomIdle(CharAnimData* data);
// 1 when the model has an action point of `key`.
uint32_t CharAnimHasActionPoint(CharAnimData* data, uint32_t key);
// Destroys every record no view uses any more; at agent-view shutdown, after every view has
// released its records.
void CharAnimShutdown();
