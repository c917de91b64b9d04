// The HUD customization of gmviewcustomize.h.
#include "ui/game/gmviewcustomize.h"

#include <algorithm>
#include <iterator>

#include "base/rtl/assertion.h"
#include "client/mission/missioncli.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "ui/game/gmview.h"
#include "ui/game/gmviewint.h"
#include "ui/uioptcustomize.h"

namespace {

// The codes and prefs arrays run in parallel: the element codes[i] is placed by the preference
// prefs[i]. The static assertions below compare only the lengths, so an entry inserted at
// different places in the two lists would compile and give elements each other's windows.
struct Mode {
    uint32_t count;
    const uint32_t* codes;
    const uint32_t* prefs;
    uint32_t alwaysVisibleCount;
    const uint32_t* alwaysVisible;
};

// The observer and player lists share codes but no preference numbers, so each role keeps its own
// layout: chat, code 12, uses preference 5 here and 4 for players.
const uint32_t OBSERVER_CODES[] = {12, 14, 85, 86, 88, 102, 104, 110, 111};
const uint32_t OBSERVER_PREFS[] = {5, 9, 16, 18, 19, 22, 25, 27, 32};
const uint32_t OBSERVER_ALWAYS[] = {110};
const uint32_t PLAYER_CODES[] = {11, 12, 13, 14, 15, 76, 77, 75, 79, 84, 85, 92, 93,
                                 94, 95, 96, 101, 102, 103, 104, 110, 108, 109, 111, 112, 113};
const uint32_t PLAYER_PREFS[] = {3, 4, 7, 8, 6, 10, 11, 12, 29, 14, 15, 0, 1, 2, 13, 17, 20, 21, 23, 24, 26, 28, 30, 31, 33, 34};
const uint32_t PLAYER_ALWAYS[] = {11, 85, 110};
static_assert(std::size(OBSERVER_CODES) == std::size(OBSERVER_PREFS), "one preference per observer element");
static_assert(std::size(PLAYER_CODES) == std::size(PLAYER_PREFS), "one preference per player element");

const Mode OBSERVER_MODE = {uint32_t(std::size(OBSERVER_CODES)), OBSERVER_CODES, OBSERVER_PREFS,
                            uint32_t(std::size(OBSERVER_ALWAYS)), OBSERVER_ALWAYS};
const Mode PLAYER = {uint32_t(std::size(PLAYER_CODES)), PLAYER_CODES, PLAYER_PREFS, uint32_t(std::size(PLAYER_ALWAYS)),
                     PLAYER_ALWAYS};

// The role is asked for on every call, so an index is meaningful only while the role stays the
// same.
const Mode& CurrentMode() {
    return MissionCliIsObserver() ? OBSERVER_MODE : PLAYER;
}

bool AlwaysVisible(const Mode& mode, uint32_t code) {
    return std::find(mode.alwaysVisible, mode.alwaysVisible + mode.alwaysVisibleCount, code) !=
           mode.alwaysVisible + mode.alwaysVisibleCount;
}

// The customization page's flags of the mode's elements: an element always shown gets no check box.
const uint32_t* CollectionFlags(const Mode& mode) {
    // Static arrays, because the returned pointer is kept in a record after the function ends. A
    // later call for the same mode fills the same array again.
    static uint32_t s_observerFlags[std::size(OBSERVER_CODES)];
    static uint32_t s_playerFlags[std::size(PLAYER_CODES)];
    // The mode is recognized by its address, so callers must pass the constant itself and not a
    // copy.
    uint32_t* flags = &mode == &OBSERVER_MODE ? s_observerFlags : s_playerFlags;
    for (uint32_t index = 0; index < mode.count; ++index)
        flags[index] = AlwaysVisible(mode, mode.codes[index]) ? UI_CUSTOMIZE_FLAG_UNLISTED : 0;
    return flags;
}

}  // namespace

// The record points into constant tables, which the caller must not free.
void GmViewGetCustomization(uint32_t view, GmViewCustomization* record) {
    ASSERT_MSG(record, "create");
    const Mode& mode = CurrentMode();
    *record = {view, mode.count, mode.codes, mode.prefs, mode.alwaysVisibleCount, mode.alwaysVisible};
}

// Places one element and shows or hides it by its saved window. The anchors are set before
// visibility is decided, so an element that stays hidden still has its place when it appears.
void GmViewApplyCustomization(uint32_t view, uint32_t index) {
    const Mode& mode = CurrentMode();
    ASSERT_MSG(index < mode.count, "customizeIndex < create.codeCount");
    const uint32_t code = mode.codes[index];
    const uint32_t child = FrameGetChild(view, code);
    if (!child)
        return;
    PrefWindow window;
    PrefGetWindow(mode.prefs[index], &window);
    FramePosition position;
    PrefWindowToPosition(window, &position);
    FrameSetAnchors(child, position);
    const bool visible = AlwaysVisible(mode, code) || (window.flags & PREF_WINDOW_OPEN);
    // A child hidden by nothing the view counts waits for its own panel (the trade button for an
    // offer): the preference may hide it, not show it.
    if (visible && !FrameIsShown(child) && IGmViewGet()->hideMasks[code] == 0)
        return;
    // Records the choice under the customization reason, the bit IGmViewSwitchedOff reads, and
    // leaves other reasons to their owners.
    GmViewSetHidden(view, code, visible, GM_VIEW_SHOW_CUSTOMIZATION);
}

// Applies a single changed preference. One that belongs to the other role, such as 5 for a player,
// matches nothing and is ignored.
void GmViewApplyPreference(uint32_t view, uint32_t pref) {
    const Mode& mode = CurrentMode();
    // The test comes before the decrement, so the unsigned index runs from count - 1 to 0 and the
    // loop ends without using a wrapped value.
    for (uint32_t index = mode.count; index-- > 0;) {
        if (mode.prefs[index] == pref) {
            GmViewApplyCustomization(view, index);
            return;
        }
    }
}

void GmViewCollectCustomizable(uint32_t view, UiCustomizeCollection* record) {
    ASSERT_MSG(record, "record");
    const Mode& mode = CurrentMode();
    *record = {view, mode.count, mode.codes, CollectionFlags(mode), mode.prefs, GM_VIEW_PLACEMENT_BASE_CODE};
}
