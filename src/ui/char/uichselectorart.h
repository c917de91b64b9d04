// The pictures of the character card selector: the region picture a card stands on and the band
// behind the cards.
#pragma once

#include <cstdint>

#include "ui/uiart.h"

// The archive texture of the region picture behind a card whose summary decoded (`decoded`) and
// names map `map`. Summaries that do not decode, maps without a record and regions past the table
// take one fixed region's picture.
uint32_t UiCharSelectorRegionPicture(bool decoded, uint32_t map);

// The band behind the cards: 256 units high with caps of 502 units.
extern const UiArtBand UI_CHAR_SELECTOR_BAND;
