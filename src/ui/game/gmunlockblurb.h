// The unlock announcement: a small card in the tooltip look, an icon beside a title, a name and a
// description, telling the player that the account has unlocked a hero, an item, a map or a skill.
// The in-game view queues one card per unlock in its "UnlockBlurb" frame queue, which shows them
// one at a time; each card also writes its news to the chat.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

enum GmUnlockType : uint32_t {
    GM_UNLOCK_HERO,
    GM_UNLOCK_ITEM,
    GM_UNLOCK_MAP,
    GM_UNLOCK_SKILL,
    GM_UNLOCK_TYPES
};

// Children of the card: one of the four icons, then its three texts. The name's user word is
// the unlock type.
enum GmUnlockBlurbChild : uint32_t {
    GM_UNLOCK_BLURB_CHILD_ITEM_ICON,
    GM_UNLOCK_BLURB_CHILD_HERO_DOLL,
    GM_UNLOCK_BLURB_CHILD_SKILL_IMAGE,
    GM_UNLOCK_BLURB_CHILD_MAP_IMAGE,
    GM_UNLOCK_BLURB_CHILD_TITLE,
    GM_UNLOCK_BLURB_CHILD_NAME,
    GM_UNLOCK_BLURB_CHILD_DESCRIPTION,
};

// The unlock messages' payloads, as the account and character clients post them.
struct GmUnlockHeroMsg {
    uint32_t hero;
    uint32_t value;
    uint32_t look1;  // the two look words the hero's figure is built from
    uint32_t look2;
};

struct GmUnlockItemMsg {
    uint32_t unlockIndex;
    const wchar_t* name;         // coded
    const wchar_t* description;  // coded, or null
    uint32_t iconFileId;
};

struct GmUnlockMapMsg {
    uint32_t map;
    uint32_t value;
};

struct GmUnlockSkillMsg {
    uint32_t skill;
    uint32_t quiet;
};

// The card's create parameter: the unlock type and that type's payload, read only while the card
// is created.
struct GmUnlockBlurbRecord {
    uint32_t type;
    const void* data;
};

// The card's class, a queue item of the frame queue. It stays for the time its description takes
// to read (at least 6 seconds) after a 1-second fade in, then fades out for a second; a double
// click with the first button removes it at once. A record the card cannot show (no record, an
// unknown type, an id past its table, an item without a name) is logged and the card leaves its
// queue without being shown.
uint32_t GmUnlockBlurbProc(const FrameMsgHdr* hdr, void* data, void* result);
