// HUD customization: where the in-game view's heads-up elements stand and whether they show, as
// the player's window preferences hold it, one table for observers and one for players. The view
// applies it when it is made and whenever a preference changes.
#pragma once

#include <cstdint>

struct UiCustomizeCollection;

// The elements of the view's mode: their control codes, the window preferences that place them
// and the codes shown whatever the preferences say.
struct GmViewCustomization {
    uint32_t view;
    uint32_t codeCount;
    const uint32_t* codes;
    const uint32_t* prefs;
    uint32_t alwaysVisibleCount;
    const uint32_t* alwaysVisible;
};

// Fills `record` with the elements of the mode the view was made for (observer or player).
void GmViewGetCustomization(uint32_t view, GmViewCustomization* record);

// Places element `index` (below the mode's count) as its window preference says, and shows it
// when the preference has it open or it is always shown; an element without its child does
// nothing.
void GmViewApplyCustomization(uint32_t view, uint32_t index);

// Re-applies the element that window preference `pref` places, when the mode has one (the last
// such element when several share it).
void GmViewApplyPreference(uint32_t view, uint32_t pref);

// The customization page's question: the mode's elements, the always-shown ones without a check
// box, and the child codes of the placement frames from GM_VIEW_PLACEMENT_BASE_CODE on.
void GmViewCollectCustomizable(uint32_t view, UiCustomizeCollection* record);
const uint32_t GM_VIEW_PLACEMENT_BASE_CODE = 135;
