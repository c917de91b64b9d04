/*
 * Logging placeholders: each function writes its name, two with their flag, and changes no model
 * state.
 */
#include "engine/model/model.h"

#include "base/rtl/log.h"

void ModelSuppressImpostors(uint32_t flag) {
    LogMsg(0, "ModelSuppressImpostors (interim) %u", flag);
}

void ModelForceFullDetail(uint32_t flag) {
    LogMsg(0, "ModelForceFullDetail (interim) %u", flag);
}

void ModelShutdown() {
    LogMsg(0, "ModelShutdown (interim)");
}
