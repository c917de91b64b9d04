// The page sequence of the multi-page account wizards: the current page of a fixed set and, per
// page, where "next" leads and where "back" returns. The wizard sets the way forward as the player
// goes; advancing records the way back, so back retraces the path actually taken. A plain value
// owned by its wizard, without frames or messages. Misuse is a fatal assertion.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

const int32_t UI_INTERFACE_STATE_NONE = -1;

struct UiInterfaceStateLinks {
    int32_t next;
    int32_t prev;
};

struct UiInterfaceState {
    // No current page yet (UI_INTERFACE_STATE_NONE); all links none.
    explicit UiInterfaceState(uint32_t count);
    // The current page is `initial`, which must be below `count`.
    UiInterfaceState(uint32_t count, int32_t initial);

    int32_t m_current = UI_INTERFACE_STATE_NONE;
    TFArray<UiInterfaceStateLinks> m_entries;
};

// Resets to `count` pages without a current one and without links.
void UiInterfaceStateInit(UiInterfaceState* states, uint32_t count);
// Whether `state` names one of the pages.
bool UiInterfaceStateValidate(const UiInterfaceState& states, int32_t state);

// The page "next" / "back" leads to from the current one; none when not set.
int32_t UiInterfaceStateGetNext(const UiInterfaceState& states);
int32_t UiInterfaceStateGetPrev(const UiInterfaceState& states);

// Link setters; a page never links to itself.
void UiInterfaceStateSetNext(UiInterfaceState* states, int32_t to);
void UiInterfaceStateSetNextOf(UiInterfaceState* states, int32_t from, int32_t to);
void UiInterfaceStateSetPrevOf(UiInterfaceState* states, int32_t state, int32_t prev);

// Makes `state` current without touching the links.
void UiInterfaceStateSet(UiInterfaceState* states, int32_t state);
// Moves to the next page, recording the current one as its way back; returns the new page.
int32_t UiInterfaceStateAdvance(UiInterfaceState* states);
// Returns to the page the current one was reached from; returns it.
int32_t UiInterfaceStateBack(UiInterfaceState* states);
// Puts `to` in the current page's place, keeping the way back: the previous page's next becomes
// `to`. Returns false, changing nothing, when `to` is already current.
bool UiInterfaceStateJump(UiInterfaceState* states, int32_t to);
