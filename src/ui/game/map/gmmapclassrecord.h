// The record a map frame's class hangs on its parameter word, found by the class's procedure: the
// tests reach the map window's and the world map's records through it.
#pragma once

#include <cstdint>

#include "engine/frame/frameint.h"

// The record of class `proc` on live frame `frameId`; null when the frame has no such class.
template <typename T>
T* GmMapClassRecord(uint32_t frameId, FrameProc proc) {
    for (const FrameClass& frameClass : IFrameGet(frameId)->msg.classes) {
        if (frameClass.proc == proc)
            return static_cast<T*>(frameClass.param);
    }
    return nullptr;
}
