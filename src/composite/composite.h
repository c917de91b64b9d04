// Composite models: characters built from their appearance and equipment. Start-up reads the
// composite data file; the shutdown empties the caches that composites share.
#pragma once

// Reads the composite data file (archive file 13290). Runs once, before any composite exists.
void CompositeStartup();

// Empties the composite caches.
void CompositeShutdown();
