// Loading the path-finding library: the one place the adapter meets the Windows loader.
#pragma once

#include "engine/map/pathengine/pathengineabi.h"

// Loads the library and takes its entry point; false, nothing held, when either is missing.
bool PathEngineLibLoad(void** module, PeEntryProc* entry);
void PathEngineLibUnload(void* module);
