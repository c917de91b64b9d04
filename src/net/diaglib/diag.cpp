/*
 * Logs each call; the log name is fixed and no dialog opens.
 */
#include "net/diaglib/diag.h"

#include "base/rtl/log.h"

const wchar_t* DiagGetLogName() {
    LogMsg(0, "DiagGetLogName (interim)");
    return L"NetworkDiag.log";
}

void DiagRunDialog(const wchar_t*) {
    LogMsg(0, "DiagRunDialog (interim)");
}
