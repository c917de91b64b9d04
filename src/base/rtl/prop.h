// Property contexts: the bundle of 24 slots in which each module keeps its state, one context
// current per thread. Every event context has its own property context, and timers, event
// contexts and worker items make their owner's context current while they run. A thread with no
// context of its own uses the default context. Modules register a creator and a destroyer for
// their slot during static initialisation; creating a context runs the creators, destroying it
// the destroyers. The current context itself is the executive's per-thread state
// (base/os/win32/exe/exetls.cpp), read and set through PropContextGet and PropContextSet.
#pragma once

#include <cstdint>

const uint32_t PROP_SLOTS = 24;

// The slot owners (4, 7, 13, 18, 20, 21 and 23 have none).
const uint32_t PROP_SLOT_RANDOM = 0;
const uint32_t PROP_SLOT_TIME = 1;
const uint32_t PROP_SLOT_AGENTS = 2;
const uint32_t PROP_SLOT_EVENTS = 3;
const uint32_t PROP_SLOT_MAP = 5;
const uint32_t PROP_SLOT_TEXT = 6;
const uint32_t PROP_SLOT_FILE_CLIENT = 8;
const uint32_t PROP_SLOT_MESSAGES = 9;
const uint32_t PROP_SLOT_ACCOUNT = 10;
const uint32_t PROP_SLOT_CHARACTER = 11;
const uint32_t PROP_SLOT_CINEMATIC = 12;
const uint32_t PROP_SLOT_GADGET = 14;
const uint32_t PROP_SLOT_GUILD = 15;
const uint32_t PROP_SLOT_ITEM = 16;
const uint32_t PROP_SLOT_MISSION = 17;
const uint32_t PROP_SLOT_PARTY = 19;
const uint32_t PROP_SLOT_TRADE = 22;

struct PropContext {
    void* m_slots[PROP_SLOTS];  // each the owning module's state, null when absent
    uint32_t m_nonInteractive;  // 0 for an interactive context
};

// Flags of PropContextCreate.
const uint32_t PROP_CONTEXT_INTERACTIVE = 1;
const uint32_t PROP_CONTEXT_NO_CREATORS = 2;

typedef void* (*PropCreateProc)();
typedef void (*PropDestroyProc)(void* value);

// A new context, filled by every registered creator (in slot order, with the new context
// current) unless PROP_CONTEXT_NO_CREATORS is given. The thread's current context is unchanged.
PropContext* PropContextCreate(uint32_t flags);

// Runs the destroyers of the context's non-null slots from slot 23 down, with the context
// current, and frees it. A thread whose current context it was has none afterwards.
void PropContextDestroy(PropContext* context);

// A slot of the current context, or of the default context when the thread has none.
void* PropGet(uint32_t slot);
void PropSet(uint32_t slot, void* value);

// Whether the current (or default) context is interactive; the default context counts as one.
bool PropIsInteractive();

// Whether the thread has no context of its own.
bool PropIsDefault();

// Registers the creator, respectively destroyer, of `slot`; for static initialisers only.
void PropRegisterCreate(uint32_t slot, PropCreateProc creator);
void PropRegisterDestroy(uint32_t slot, PropDestroyProc destroyer);

// --- The current context, kept by the executive for each thread ---

// The calling thread's current property context, null when it uses the default one.
PropContext* PropContextGet();

// Makes `context` the calling thread's current property context; null clears it.
void PropContextSet(PropContext* context);
