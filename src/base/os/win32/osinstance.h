// The single-instance check: one named mutex per product title keeps a second copy of the
// program from running beside the first, and raises the first one's window instead.
#pragma once

#include <cstdint>

// Answers 0 when this is the only instance of `title` (this process then owns the instance until
// it ends), 1 when another instance runs. While another instance holds the title but shows no
// window yet, waits up to 60 seconds: when it ends meanwhile the answer is 0; when it shows its
// window (class beginning "Tulvanic", text `title`) that window is brought to the front and the
// answer is 1; after the 60 seconds the answer is 1 with `*timedOut` set.
uint32_t OsSingleInstance(const wchar_t* title, uint32_t* timedOut);
