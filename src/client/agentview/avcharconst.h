// Numbers of the game's character data that several files of the character views name: status
// bits, animations, class record fields, attachment points and the actions a view queues.
#pragma once

#include <cstdint>

// Status bits with a presentation of their own: the seated and the two idle stances, the held
// items' stow bit and override codes.
const uint32_t STATUS_SEATED = 0x1000;
const uint32_t STATUS_IDLE_STANDING = 0x2000;
const uint32_t STATUS_IDLE_NEUTRAL = 0x4000;
const uint32_t STATUS_STOWED = 0x8000;
const uint32_t STATUS_HELD_OVERRIDES = 0x7FFF0000;

// Animations: standing, a strike, and a cast's start, loop and end.
const uint32_t CHAR_ANIM_STANDING = 2;
const uint32_t CHAR_ANIM_STANDING_ALERT = 3;
const uint32_t CHAR_ANIM_ATTACK = 41;
const uint32_t CHAR_ANIM_ATTACK_FLAGGED = 42;
const uint32_t CHAR_ANIM_CAST_START = 56;
const uint32_t CHAR_ANIM_CAST_LOOP = 57;
const uint32_t CHAR_ANIM_CAST_END = 58;

// The sequence event of a strike's hit, and the projectile a strike shoots unless it names one.
const uint32_t EVENT_HIT = 1;
const uint32_t PROJECTILE_DEFAULT = 2;

// Class record flags (word 4 of the class information); with this one the model's idle variation
// keys are kept with its animation data and take part in the idle variations.
const uint32_t CLASS_INFO_FLAGS = 4;
const uint32_t CLASS_FLAG_IDLE_KEYS = 0x200;

// The appearance field whose value 1 marks the second body type.
const uint32_t APPEARANCE_BODY_TYPE = 6;

// Attachment points of held models: the hand and the back.
const uint32_t ATTACH_HAND = 0x5F19EA9B;
const uint32_t ATTACH_BACK = 0x932B878;

// The codes of the actions a character's view queues and acts out.
enum : int32_t {
    ACTION_HOLD_RELEASE = 0,
    ACTION_HOLD_END = 1,
    ACTION_INTERRUPT = 2,
    ACTION_ATTACK = 3,
    ACTION_EMOTE = 5,
    ACTION_BODY_SEQUENCE = 6,
    ACTION_HIT_SEQUENCE = 7,
    ACTION_STEP_SEQUENCE = 8,
    ACTION_EQUIP = 9,
    ACTION_PROJECTILE = 11,
    ACTION_WAIT_KEY = 12,
    ACTION_PICK_UP = 13,
    ACTION_ADD_GEOMETRY = 15,
    ACTION_DEFERRED = 16,
    ACTION_HOLD_RELEASE_NOTIFY = 17,
    ACTION_HOLD_END2 = 18,
    ACTION_CANCEL = 19,
    ACTION_SKILL = 21,
    ACTION_HOLD_HIT_NOTIFY = 22,
    ACTION_STOP = 23,
    ACTION_SKILL_DURATION = 24,
    ACTION_SKILL_ACTIVATE = 25,
    ACTION_UNEQUIP = 27,
    ACTION_CODES = 28,
};
