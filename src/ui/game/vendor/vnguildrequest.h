// The guild pages' requests to the game server, sent through the character client: a hall
// service, a faction contribution, a guild's registration and a tabard. Tests may watch them.
#pragma once

#include <cstdint>

// The tabard record: seven words, as the guild client keeps a guild's and the server takes it.
const uint32_t VN_GUILD_TABARD_WORDS = 7;

void VnGuildRequestService(uint32_t service, uint32_t price);
void VnGuildRequestFaction(uint32_t faction, uint32_t points);
void VnGuildRequestRegister(uint32_t price, const wchar_t* name, const wchar_t* tag);
void VnGuildRequestTabard(uint32_t price, const uint32_t (&tabard)[VN_GUILD_TABARD_WORDS]);

// A request as sent: its game message (50 service, 51 faction, 52 registration, 54 tabard), its
// words in order, and the registration's name and tag (null otherwise).
struct VnGuildRequestSent {
    uint32_t message;
    uint32_t wordCount;
    uint32_t words[1 + VN_GUILD_TABARD_WORDS];
    const wchar_t* name;
    const wchar_t* tag;
};
// Test hook: every request is handed to `recorder` (null: none) as it is sent.
void VnGuildTestSetRequestRecorder(void (*recorder)(const VnGuildRequestSent& request));
