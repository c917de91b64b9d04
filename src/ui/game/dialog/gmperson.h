// Person notifications: the came-online and went-offline events about friends and guild members,
// held for two seconds so that the events about one character merge into one chat line. The game
// context creates, resets and destroys the memory with its others; the in-game view feeds it from
// the friend and guild-member updates and ages it once per frame. Game thread only.
#pragma once

#include <cstdint>

// --- Lifecycle ---

// Makes the empty memory; a second one is fatal.
void PersonContextCreate();
// Drops every pending notification without announcing it, then the memory.
void PersonContextDestroy();
// Drops every pending notification without announcing it.
void PersonContextReset();

// --- Events ---
// Each finds or makes the pending notification of `characterName` coming online (respectively going
// offline) and sets the name the friend list (the guild) knows the person by, replacing an earlier
// one; a notification that is already pending keeps its remaining delay. Null names are fatal; an
// empty character name or a name a chat line cannot carry is logged and ignored.

void PersonNotifyFriendOnline(const wchar_t* friendName, const wchar_t* characterName);
void PersonNotifyFriendOffline(const wchar_t* friendName, const wchar_t* characterName);
void PersonNotifyGuildMemberOnline(const wchar_t* guildMemberName, const wchar_t* characterName);
void PersonNotifyGuildMemberOffline(const wchar_t* guildMemberName, const wchar_t* characterName);

// --- Time ---

// Ages every pending notification by `elapsedSeconds` and prints those whose delay has run out on
// the chat's notice channel, oldest first.
void PersonUpdate(float elapsedSeconds);
