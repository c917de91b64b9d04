// The chat client's internal layer: the chat log object that the whisper handling hangs on, and
// the operations its parts share.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "client/chat/chatcli.h"
#include "engine/event/event.h"

struct ChatLine {
    uint32_t type;
    uint64_t time;    // file time of its arrival
    wchar_t text[1];  // the coded text, terminated; the record is allocated to hold it
};

struct ChatWhispererKey {
    using Arg = const wchar_t*;
    const wchar_t* m_name;
    static uint32_t Hash(const wchar_t* name) { return StrHash(name); }
    bool Equals(const wchar_t* name) const { return !StrCmp(m_name, name); }
};

// A name that whispered within the last three minutes.
struct ChatWhisperer {
    ChatWhispererKey key;  // points at name
    wchar_t name[CHAT_WHISPER_NAME_CHARS];
    THashLink<ChatWhisperer> hashLink;
    TLink<ChatWhisperer> timeLink;
    uint32_t lastMs;
};

struct ChatWhisper {
    uint32_t senderWord;
    wchar_t sender[CHAT_WHISPER_NAME_CHARS];
    wchar_t text[1];  // terminated; the record is allocated to hold it
};

struct ChatLog {
    ChatLog();
    ~ChatLog();

    uint32_t head = 0;
    uint32_t deliver = 0;  // 0 while whispers are held
    ChatLine* lines[CHAT_LOG_LINES] = {};
    THashTable<ChatWhisperer, ChatWhispererKey> whisperers;
    TList<ChatWhisperer> whispererTimes;  // oldest whisper first
    TArray<ChatWhisper*> held;
};

// The log, null before ChatCliStartup and after ChatCliShutdown.
ChatLog* IChatGetLog();
// The user-data folder (or the one a test set) joined with `name`, into `out` of `chars`.
void IChatUserPath(const wchar_t* name, wchar_t* out, size_t chars);

// The log's handler of the login server's whispers and notices (chatwhisper.cpp).
void IChatOnLoginEvent(const EventHdr* hdr, const void* data);
// Applies the login server's report `head` whose data `body` holds head.bytes bytes.
void IChatOnLoginReport(const EventAppHead& head, const uint8_t* body);
void IChatFreeWhisper(ChatWhisper* whisper);

// Forgets the user's filter file, which is read again at the next filtering.
void IChatFilterForgetUserFile();

// The edit state's reset at the log's start (`starting`) and end (chatedit.cpp).
void IChatEditReset(bool starting);
