// The account client: the account-wide data of the game server (unlock lists, templates and account
// values), kept from its account messages (accountmsg.h).
//
// Interim: the account client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void AccountCliReceive(const void* record);

// The game connection was made: the account client starts its stay. Interim: logs its call at debug level.
void AccountCliOnGameConnect();

// The game connection ended: the account client forgets the stay. Interim: logs its call at debug level.
void AccountCliOnGameDisconnect();
