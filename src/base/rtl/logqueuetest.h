// For tests of the log queue only: the number of messages it keeps.
#pragma once

#include <cstdint>

uint32_t LogQueueTestMessageCount();
