// Model preloading: model files of the archive read ahead and held as instances until their users
// come. The model tick updates it; ModelShutdown ends it. Models' thread only.
#pragma once

#include <cstdint>

// Starts reading the archive model file `fileName` ahead; true when nothing is left to wait for
// (it is preloaded, needs no preload or cannot be preloaded), false while its read is pending.
bool ModelPreload(const wchar_t* fileName);

// Makes instances of the files whose reads finished and drops the least recently asked for
// finished preloads beyond 32.
void ModelPreloadUpdate();

// Drops every preload, pending or not.
void ModelPreloadShutdown();

// For tests: the number of preloads.
uint32_t MdlPreloadTestCount();
