// The executive's one implementation, named after the first Windows it ran on. It fills the
// executive's table of entry points at static initialisation.
#pragma once

struct ExeApi;

// Fills every slot of `api` with the w9x implementation.
void W9xApiFill(ExeApi* api);

// The run slot: wakes a worker, then blocks until shutdown is signalled.
void W9xRun();

// The signal-shutdown slot: releases W9xRun, now or whenever it is entered.
void W9xSignalShutdown();
