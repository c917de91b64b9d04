// Territories: the regions the game is served in, which of them are served together and which
// text languages each offers. The account screens and the language choice read them.
#pragma once

#include <cstdint>

const uint32_t TERRITORIES = 7;
const int32_t TERRITORY_INTERNATIONAL = -2;

// Whether `territory` and `other` are served together: never for a territory beyond the table;
// the international territory goes with every territory but 5 and 6; otherwise both must lie in
// one group.
bool GameTerritoryMatch(int32_t territory, int32_t other);

// `language` when the territory offers it, else 0 (English).
uint32_t GameTerritoryLanguage(uint32_t territory, uint32_t language);

// The languages the territory offers, their number in `*count`.
const uint32_t* GameTerritoryGetLanguages(uint32_t territory, uint32_t* count);
