// Files and archive files as the tests read them back.
#pragma once

#include <cstdint>
#include <string>

#include "base/rtl/file.h"

// The contents of stream `stream` of file `fileId` of `archive`; empty when it is absent.
std::string TestReadArchiveFile(HArchive archive, uint32_t fileId, uint8_t stream = 0);

// The whole of open file `file`, which it closes.
std::string TestReadOpenFile(HFile file);
