// The page sequence of uiinterfacestate.h.
#include "ui/uiinterfacestate.h"

#include "base/rtl/assertion.h"

namespace {

void CheckState(const UiInterfaceState& states, int32_t state, const char* text) {
    ASSERT_MSG(UiInterfaceStateValidate(states, state), text);
}

// Only the page that receives the link must be in range. The other end may be
// UI_INTERFACE_STATE_NONE, which UiInterfaceStateJump relies on when it runs from a page without a
// way back. A target outside the set is caught once a later move validates it.
void CheckLink(const UiInterfaceState& states, int32_t fromState, int32_t toState) {
    CheckState(states, fromState, "ValidateState(fromState)");
    ASSERT_MSG(fromState != toState, "fromState != toState");
}

}  // namespace

UiInterfaceState::UiInterfaceState(uint32_t count) {
    UiInterfaceStateInit(this, count);
}

UiInterfaceState::UiInterfaceState(uint32_t count, int32_t initial) {
    UiInterfaceStateInit(this, count);
    UiInterfaceStateSet(this, initial);
}

void UiInterfaceStateInit(UiInterfaceState* states, uint32_t count) {
    states->m_current = UI_INTERFACE_STATE_NONE;
    states->m_entries.SetCount(count);
    for (uint32_t i = 0; i < count; ++i)
        states->m_entries[i] = UiInterfaceStateLinks{UI_INTERFACE_STATE_NONE, UI_INTERFACE_STATE_NONE};
}

bool UiInterfaceStateValidate(const UiInterfaceState& states, int32_t state) {
    // With 4 pages, 0 to 3 pass; UI_INTERFACE_STATE_NONE fails the sign test and 4 fails the
    // count.
    return state >= 0 && uint32_t(state) < states.m_entries.Count();
}

int32_t UiInterfaceStateGetNext(const UiInterfaceState& states) {
    CheckState(states, states.m_current, "ValidateState(fromState)");
    return states.m_entries[uint32_t(states.m_current)].next;
}

int32_t UiInterfaceStateGetPrev(const UiInterfaceState& states) {
    CheckState(states, states.m_current, "ValidateState(fromState)");
    return states.m_entries[uint32_t(states.m_current)].prev;
}

void UiInterfaceStateSetNext(UiInterfaceState* states, int32_t to) {
    UiInterfaceStateSetNextOf(states, states->m_current, to);
}

void UiInterfaceStateSetNextOf(UiInterfaceState* states, int32_t from, int32_t to) {
    CheckLink(*states, from, to);
    states->m_entries[uint32_t(from)].next = to;
}

void UiInterfaceStateSetPrevOf(UiInterfaceState* states, int32_t state, int32_t prev) {
    CheckLink(*states, state, prev);
    states->m_entries[uint32_t(state)].prev = prev;
}

void UiInterfaceStateSet(UiInterfaceState* states, int32_t state) {
    CheckState(*states, state, "ValidateState(newState)");
    states->m_current = state;
}

int32_t UiInterfaceStateAdvance(UiInterfaceState* states) {
    int32_t next = UiInterfaceStateGetNext(*states);
    // Must run before m_current changes, since the old page is the value recorded. An unset next
    // is caught here, as the source of the link, before anything is written.
    UiInterfaceStateSetPrevOf(states, next, states->m_current);
    UiInterfaceStateSet(states, next);
    return next;
}

int32_t UiInterfaceStateBack(UiInterfaceState* states) {
    int32_t prev = UiInterfaceStateGetPrev(*states);
    // No link is cleared, so the page returned to still leads forward to the one just left. A page
    // without a way back fails the check in UiInterfaceStateSet.
    UiInterfaceStateSet(states, prev);
    return prev;
}

bool UiInterfaceStateJump(UiInterfaceState* states, int32_t to) {
    int32_t prev = UiInterfaceStateGetPrev(*states);
    if (to == states->m_current)
        return false;
    // On page 1 reached from 0, a jump to 2 makes 0 lead to 2 and 2 return to 0, while page 1
    // keeps its old links. `to` must differ from `prev`, or the self-link check fires.
    if (UiInterfaceStateValidate(*states, prev))
        UiInterfaceStateSetNextOf(states, prev, to);
    UiInterfaceStateSetPrevOf(states, to, prev);
    // `to` has just been validated as the source of its own back link, so plain assignment is
    // enough.
    states->m_current = to;
    return true;
}
