// The chat log: the scrolling list of received chat lines inside the chat window, its child "Log".
// It turns the chat UI messages of the client modules into coloured lines, keeps at most 512 of
// them, lets old ones fade while the window is not in use, hides the channels the player filtered
// out, and turns speakers' names and build-template groups in lines into links. It shows the chat
// client's stored lines again when it is made.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The most lines the log keeps.
const uint32_t CHAT_LOG_SIZE = 512;

// data: 1 while the window is open in full (lines stay shown, the player scrolls and clicks), else 0.
const uint32_t GM_CHAT_LOG_MSG_INTERACTIVE = 70;

// Told the chat window when a speaker's name is clicked (value: the wide name).
const uint32_t GM_CHAT_LOG_NOTIFY_NAME = 6;

// Heard by the log: the chat filter level changed (no payload).
const uint32_t UI_MSG_CHAT_FILTER_LEVEL_CHANGED = 0x1000013D;

// The log's frame procedure; the log keeps its state in a record of its own.
uint32_t GmChatLogProc(const FrameMsgHdr* hdr, void* data, void* result);
