// The chat log's internal layer (gmchatlog.h): its line items, their messages and the
// notifications they send the log.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Messages of a line item.
const uint32_t GM_CHAT_LINE_MSG_REFRESH = 70;      // the text is decoded and rewritten again
const uint32_t GM_CHAT_LINE_MSG_IS_EXPIRED = 71;   // result: uint32_t
const uint32_t GM_CHAT_LINE_MSG_SET_EXPIRED = 72;  // data: the flag
const uint32_t GM_CHAT_LINE_MSG_SET_TEXT = 73;     // data: GmChatLineText
const uint32_t GM_CHAT_LINE_MSG_HAS_TEXT = 74;     // result: uint32_t, 0 while the decoded text is empty

struct GmChatLineText {
    const wchar_t* codedText;
    uint32_t channel;
    uint32_t timeLow;  // the line's real time (TimeGetFileTime)
    uint32_t timeHigh;
};

// Notifications of a line item, which the list passes up to the log: the disclaimer of a template
// type (value: the type; out: a TArray<wchar_t> to fill, terminated); a speaker's name clicked
// without the modifier (value: the wide name); the decoded text is empty (value: the item's code).
const uint32_t GM_CHAT_LINE_NOTIFY_DISCLAIMER = 46;
const uint32_t GM_CHAT_LINE_NOTIFY_NAME = 47;
const uint32_t GM_CHAT_LINE_NOTIFY_EMPTY = 48;

// The preference flag that puts the time in front of every line.
const uint32_t GM_CHAT_PREF_FLAG_TIME_STAMPS = 86;

// A line item of the log's list.
uint32_t GmChatLogLineProc(const FrameMsgHdr* hdr, void* data, void* result);
