// CRC-32 of IEEE 802.3, the one of zlib and PNG (reflected polynomial 0xEDB88320). The archive
// header and file table, downloaded files, cached server data and reconnect records carry it.
#pragma once

#include <cstddef>
#include <cstdint>

// Continues the CRC `crc` over `bytes` bytes at `data` and returns it. An initial value of 0 gives
// the standard CRC-32; passing a previous result chains the ranges. Zero bytes return `crc`.
uint32_t CrcCompute(uint32_t crc, const void* data, size_t bytes);
