/*
 * Keeps one creator and one destroyer per slot and runs them to fill and empty property contexts.
 * Creation and destruction make the context in question current for the duration, so PropGet and
 * PropSet called from a creator or destroyer reach that context. A thread without a context shares
 * one static default context, which no creator fills and which is emptied at exit.
 */
#include "base/rtl/prop.h"

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

// Both tables and the default context are constant-initialised, so registrations from any
// static initialiser find them ready.
PropCreateProc s_creators[PROP_SLOTS];
PropDestroyProc s_destroyers[PROP_SLOTS];
PropContext s_defaultContext;

PropContext* GetContextSafe() {
    PropContext* context = PropContextGet();
    return context ? context : &s_defaultContext;
}

// Going from the highest slot down lets a destroyer still use the state in lower slots. The
// decrement inside the condition ends the loop at 0 without wrapping the unsigned counter.
void RunDestroyers(PropContext* context) {
    for (uint32_t slot = PROP_SLOTS; slot-- > 0;) {
        if (context->m_slots[slot] && s_destroyers[slot])
            s_destroyers[slot](context->m_slots[slot]);
    }
}

// At exit the default context is torn down like any other, each destroyer then unregistered.
struct DefaultContextTeardown {
    ~DefaultContextTeardown() {
        PropContext* context = GetContextSafe();
        // The exiting thread must have cleared its own context first, or the wrong one would be
        // torn down.
        ASSERT(context == &s_defaultContext);
        for (uint32_t slot = PROP_SLOTS; slot-- > 0;) {
            if (context->m_slots[slot] && s_destroyers[slot])
                s_destroyers[slot](context->m_slots[slot]);
            s_destroyers[slot] = nullptr;
        }
    }
};

DefaultContextTeardown s_teardown;

}  // namespace

PropContext* PropContextCreate(uint32_t flags) {
    PropContext* context = MemNewObject<PropContext>("p:\\code\\base\\rtl\\prop.cpp", 90);
    // The flag is stored inverted, so the zero-initialised default context counts as interactive.
    context->m_nonInteractive = (flags & PROP_CONTEXT_INTERACTIVE) ? 0 : 1;
    PropContext* previous = PropContextGet();
    PropContextSet(context);
    if (!(flags & PROP_CONTEXT_NO_CREATORS)) {
        for (uint32_t slot = 0; slot < PROP_SLOTS; ++slot) {
            if (s_creators[slot])
                context->m_slots[slot] = s_creators[slot]();
        }
    }
    PropContextSet(previous);
    return context;
}

void PropContextDestroy(PropContext* context) {
    ASSERT(context);
    PropContext* previous = PropContextGet();
    PropContextSet(context);
    RunDestroyers(context);
    // Putting back the context just destroyed would leave the thread with a dangling pointer.
    PropContextSet(previous == context ? nullptr : previous);
    // On a thread left without a context, this also keeps the static default context from reaching
    // MemDeleteObject.
    ASSERT(context != GetContextSafe());
    MemDeleteObject(context);
}

void* PropGet(uint32_t slot) {
    ASSERT(slot < PROP_SLOTS);
    return GetContextSafe()->m_slots[slot];
}

void PropSet(uint32_t slot, void* value) {
    ASSERT(slot < PROP_SLOTS);
    GetContextSafe()->m_slots[slot] = value;
}

bool PropIsInteractive() {
    return GetContextSafe()->m_nonInteractive == 0;
}

bool PropIsDefault() {
    return PropContextGet() == nullptr;
}

void PropRegisterCreate(uint32_t slot, PropCreateProc creator) {
    ASSERT(slot < PROP_SLOTS);
    s_creators[slot] = creator;
}

void PropRegisterDestroy(uint32_t slot, PropDestroyProc destroyer) {
    ASSERT(slot < PROP_SLOTS);
    s_destroyers[slot] = destroyer;
}
