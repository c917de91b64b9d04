// Inside the program's top level: what its start-up, install check and event handlers share.
// For main's own files only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "main/client.h"

struct LogQueueReader;

// The log-queue reader start-up opened for the UI.
LogQueueReader* IClientLogReader();

// Whether this copy is the registered installation or holds its archive beside it.
bool IClientIsInstalled();

// Overwrites `bytes` bytes at `data` with zeros, in a way no compiler leaves out: for secrets.
void IClientWipe(void* data, size_t bytes);
