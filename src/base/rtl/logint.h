// The inner layer of logging, shared by the log and the log queue.
#pragma once

#include "base/rtl/lock.h"
#include "base/rtl/log.h"

// The one lock over the sink table, the repeat table of the rate-limited forms and the log
// queue. Recursive: the queue installs its sink with the lock held.
OsCritSect* ILogLock();

// Takes `sink` out of the sink table, if it is there, without waiting for calls under way: for a
// sink that checks under the log lock whether it is still wanted, removed with that lock held.
void ILogSinkRemove(LogSinkProc sink);
