// Operations of the friend client, called before it is built. Each is interim: it does the least
// the caller needs.
#pragma once

#include <cstdint>

// 1 when the friend table lists `characterName` as ignored. Interim: answers 0 (the table is empty).
uint32_t FriendCliIsIgnored(const wchar_t* characterName);
