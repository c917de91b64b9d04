#include "composite/composite.h"

#include "base/rtl/log.h"

void CompositeInit() {
    LogMsg(0, "CompositeInit (interim)");
}

void CompositeShutdown() {
    LogMsg(0, "CompositeShutdown (interim)");
}
