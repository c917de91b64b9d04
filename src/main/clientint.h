// Inside the program's top level: what its start-up, install check and event handlers share.
// For main's own files only.
#pragma once

#include <cstdint>

#include "main/client.h"

// Whether this copy is the registered installation or holds its archive beside it.
bool IClientIsInstalled();

// Characters of a path the client builds.
const uint32_t CLIENT_PATH_CHARS = 260;
