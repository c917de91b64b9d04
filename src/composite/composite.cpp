/*
 * Loads the composite data at start-up and empties the shared texture cache at shutdown.
 */
#include "composite/composite.h"

#include "composite/cpscache.h"
#include "composite/data/cpsdata.h"

void CompositeStartup() {
    CompositeDataLoad(COMPOSITE_DATA_FILE_ID);
}

void CompositeShutdown() {
    CompositeCacheFlush();
}
