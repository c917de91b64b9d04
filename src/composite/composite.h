// Composite models: characters built from their equipment. Start-up loads their constant data;
// the shutdown handler releases their caches.
//
// Interim: composite models are not built yet; each function logs its call at debug level.
#pragma once

// Loads the composite-model constant data.
void CompositeInit();

// Releases the composite-model caches and handles.
void CompositeShutdown();
