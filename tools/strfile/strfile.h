// Writer of the text system's string files: a file holds one record per string id, in id order,
// each a 6-byte header {u16 bytes, u16 base, u8 bits, u8 reserved} and the text, packed into
// codes of `bits` bits (31 common characters have codes of their own, the others are
// base + code - 32) or plain UTF-16LE, optionally RC4-encrypted under a server's 64-bit key.
// The tests make their string files with it, and the strwriter program fills an archive.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// A record's size, its header included, is a 16-bit field: no record can be larger.
const uint32_t STRFILE_RECORD_MAX_BYTES = 0xFFFF;

// The size of the record of `text`, its header included; one above STRFILE_RECORD_MAX_BYTES
// cannot be written.
uint64_t StrFileRecordBytes(const std::wstring& text);

// The record of `text`: packed when that is shorter, else plain; encrypted with `key` unless 0.
// A text too long for a record is a fatal assertion: writers check StrFileRecordBytes first.
std::string StrFileRecord(const std::wstring& text, uint64_t key = 0);

// A record with the header fields given and `data` after it; for tests of damaged files.
std::string StrFileRawRecord(uint32_t bytes, uint32_t base, uint32_t bits, const std::string& data);

// The file of ids `first` to `first + count - 1`: the text of each id in `texts` (ids absent are
// empty), encrypted with its key in `keys` where it has one.
std::string StrFileBuild(const std::map<uint32_t, std::wstring>& texts, uint32_t first, uint32_t count,
                         const std::map<uint32_t, uint64_t>& keys = {});
