// The executive: the program's thin service layer over the operating system. This part holds
// the state that every thread carries.
#pragma once

struct PropContext;

// --- Per-thread state ---

// The calling thread's current property context, null when it uses the default one.
PropContext* PropContextGet();

// Makes `context` the calling thread's current property context; null clears it.
void PropContextSet(PropContext* context);
