// The hint: a framed tip with an icon (a picture or one of the character's skills) and a text,
// which the "Hint" queue of the in-game view shows in turn for its duration or the text's reading
// time, plus a second, between a fade in and a fade out.
#pragma once

#include <cstdint>

#include "client/char/cli/chcliui.h"
#include "engine/frame/frame.h"

// Its children.
const uint32_t GM_HINT_CHILD_TEXT = 0;
const uint32_t GM_HINT_CHILD_ICON = 1;
const uint32_t GM_HINT_CHILD_SKILL = 2;

// Hint targets 6 to 13 name hot keys 0 to 7 of the controlled character's skill bar.
const uint32_t GM_HINT_TARGET_SKILL_FIRST = 6;
const uint32_t GM_HINT_TARGET_SKILL_LAST = 13;

// Published when a hint shows {its target}, so that what it points at can draw the eye. Interim:
// numbered past the published range until the hint's messages are numbered by the server side.
const uint32_t UI_MSG_HINT_TARGET = 0x100001BE;

// The record of UI_MSG_HINT (the character client asks for a hint; the in-game view queues it),
// the hint's create parameter.
struct GmHintRecord {
    uint32_t hintId;
    const wchar_t* codedText;  // null: only the icon
    uint32_t iconFileId;       // an archive file, 0 for none
    uint32_t durationMs;       // 0: as long as the text takes to read
    uint32_t target;
};

// A queue item; its create parameter is a GmHintRecord.
uint32_t GmHintProc(const FrameMsgHdr* hdr, void* data, void* result);
