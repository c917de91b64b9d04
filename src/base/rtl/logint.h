// The inner layer of logging, shared by the log and the log queue.
#pragma once

#include "base/rtl/lock.h"

// The one lock over the sink table, the repeat table of the rate-limited forms and the log
// queue. Recursive: the queue installs its sink with the lock held.
OsCritSect* ILogLock();
