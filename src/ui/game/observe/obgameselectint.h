// The match browser's countdown panel (obgameselect.h): a check box that turns the automatic
// mode on and off, kept in the preferences, and while on the seconds left until the browser
// observes the next match of its rotation.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

uint32_t ObGameSelectCountdownProc(const FrameMsgHdr* hdr, void* data, void* result);

const uint32_t OB_COUNTDOWN_CHILD_CHECK = 0;
const uint32_t OB_COUNTDOWN_CHILD_TEXT = 1;
// Counts the 15 seconds again.
const uint32_t OB_COUNTDOWN_MSG_RESTART = 70;
// Told to the parent when the countdown ran out.
const uint32_t OB_COUNTDOWN_NOTIFY_ELAPSED = 6;
// Seconds from the start of a countdown until the next match is observed.
const int32_t OB_COUNTDOWN_SECONDS = 15;
// The preference flag of the automatic mode.
const uint32_t OB_PREF_FLAG_AUTOMATIC = 26;
