// The compressed stream, the one format of all compressed content: data streams of the local
// archive, files from the file server and the content-download client, and the server-supplied
// profile. A dictionary coder over a 32 KB window with per-block Huffman codes, or that plus
// copies from an older copy of the same data (delta). Data that does not shrink by at least 4
// bytes is stored as it is, recognised by equal compressed and output sizes. The caller always
// knows the decoded size; the stream does not carry it. Both calls are reentrant.
#pragma once

#include <cstdint>

const uint32_t CMP_METHOD_DICTIONARY = 0;
const uint32_t CMP_METHOD_DELTA = 1;

// Decodes `compressedBytes` bytes at `compressedData` (a compressed stream, or the stored form when
// the two sizes are equal) into exactly `outputBytes` bytes at `outputData`. A delta stream copies
// from `oldSourceData` (`oldSourceBytes` bytes; null and 0 otherwise). Returns false on corrupt
// data (a compressed size above the output size included), without reading or writing outside the
// given ranges, and logs "CmpDecompress(): corrupt data" at severity 2; the output then holds
// whatever was decoded before the fault. Missing bits at the end of a stream read as zeros. The
// output must overlap neither the input nor the old data.
bool CmpDecompress(void* outputData, uint32_t outputBytes, const void* compressedData, uint32_t compressedBytes,
                   const void* oldSourceData, uint32_t oldSourceBytes);

// Compresses `sourceBytes` bytes into `outputData`, which must hold `sourceBytes` bytes and overlap
// neither the source nor the old data; `flags` must be 0. With old data of similar size (each at
// most twice the other) the delta method is used. Sets `*outputBytes` to the compressed size, a
// multiple of 4 and at most sourceBytes - 4, or to sourceBytes when the data was stored as it is.
void CmpCompress(void* outputData, uint32_t* outputBytes, const void* sourceData, uint32_t sourceBytes,
                 const void* oldSourceData, uint32_t oldSourceBytes, uint32_t flags);
