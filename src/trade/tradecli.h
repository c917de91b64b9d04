// The trade client: the player-to-player trade, kept from the game server's trade messages
// (trademsg.h).
//
// Interim: the trade client is not built yet; it logs what it receives.
#pragma once

#include <cstdint>

// The one trade status the server reports: the count of offered items.
const uint32_t TRADE_STATUS_OFFER_COUNT = 0;

// Takes the message `record` of the game server, its values checked against their ranges.
// Interim: logs the message and its fields at debug level.
void TradeCliReceive(const void* record);

// The game connection ended: any trade is forgotten. Interim: logs its call at debug level.
void TradeCliReset();

// 1 when the player trades with the character `name`. Interim: no trade is kept, 0.
uint32_t TradeCliIsPartner(const wchar_t* name);
