#include "base/rtl/log.h"

// Interim: no sink exists until the log queue is built, so messages reach nobody.
void LogMsg(int, const char*, ...) {}

// Interim: as LogMsg.
void LogMsgUnicode(int, const wchar_t*, ...) {}
