// Person notifications: the came-online and went-offline events about friends and guild members,
// held for two seconds so that the events about one character merge into one notification. The game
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

// Ages every pending notification by `elapsedSeconds` and dispatches those whose delay has run out,
// oldest first. Dispatching shows nothing: the notification is worded as a chat line would be and
// handed to the dispatch hook when one is set.
void PersonUpdate(float elapsedSeconds);

// Receives each dispatched notification's wording: the person text inside "came online" (70171) or
// "went offline" (70172). Null (the default) drops it. The tests watch notifications fall due here.
using PersonDispatchHook = void (*)(const wchar_t* line);
void PersonSetDispatchHook(PersonDispatchHook hook);
