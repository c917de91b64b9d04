/*
 * Answers every port request with one fixed default, logging the call.
 */
#include "net/filecli/fcapi.h"

#include "base/rtl/log.h"

namespace {

const uint32_t FC_DEFAULT_PORT = 6112;

}  // namespace

uint32_t FcGetServerPort() {
    LogMsg(0, "FcGetServerPort (interim)");
    return FC_DEFAULT_PORT;
}
