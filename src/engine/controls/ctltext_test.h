// For tests that check the text style a text control lays out and draws its text with.
#pragma once

#include <cstdint>

#include "engine/controls/ctltext.h"
#include "engine/frame/frameint.h"

// The text style text control `text` draws with, as its text style message set it; ~0 when
// `text` is no text control.
inline uint32_t CtlTextTestDrawnStyle(uint32_t text) {
    for (const FrameClass& entry : IFrameGet(text)->msg.classes) {
        if (entry.proc == CtlTextProc && entry.param)
            return CtlTextTestStyleOf(entry.param);
    }
    return ~0u;
}
