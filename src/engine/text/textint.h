// The text system's internal layer: the per-thread context with its temporary buffers, string
// cache and decode requests, shared by the encoder, the parser, the cache, the decoder and the
// fix-up pass.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/list.h"
#include "engine/text/text.h"

// A string record as stored in a string file: this header, then bytes - 6 bytes of text.
const uint32_t TEXT_RECORD_HEADER_BYTES = 6;
const uint32_t TEXT_RECORD_BITS_MAX = 16;

// Growth chunks of the context's arrays.
const uint32_t TEXT_BUFFER_CHUNK = 128;
const uint32_t TEXT_PENDING_CHUNK = 64;

// At most this many temporary buffers survive a flush.
const uint32_t TEXT_FREE_BUFFERS_MAX = 16;

// A string nobody asked for during this long is dropped; at most so many per update.
const uint32_t TEXT_EVICT_MS = 60000;
const uint32_t TEXT_EVICT_MAX = 128;

// The state of one decode never grows past this many words: string texts that quote their
// parameters several times could otherwise multiply a server's string beyond memory.
const uint32_t TEXT_DECODE_MAX_WORDS = 0x10000;

struct ITextRequest;

// A temporary buffer of the encoder.
struct ITextBuffer {
    TArray<wchar_t> m_words{TEXT_BUFFER_CHUNK};
    TLink<ITextBuffer> m_link;
};

// One string file of one language.
struct ITextFile {
    bool m_requested = false;  // the download function was called for it
    uint32_t m_pollClock = 0;  // ms stepped while it was loading
    wchar_t* m_name = nullptr;
    HFile m_file = nullptr;
    uint32_t m_language = 0;
    uint32_t m_first = 0;  // first string id of the file
    uint32_t m_end = 0;    // one past its last
    TLink<ITextFile> m_loadLink;
};

struct ITextEntryKey {
    uint32_t id;
    uint32_t language;
};

struct ITextEntryKeyType {
    using Arg = ITextEntryKey;
    ITextEntryKey m_value;
    static uint32_t Hash(ITextEntryKey key) { return HashDword(key.id); }
    bool Equals(ITextEntryKey key) const { return m_value.id == key.id && m_value.language == key.language; }
};

// One cached string of one language, with the decodes that wait for it.
struct ITextEntry {
    ITextEntryKeyType m_key;
    THashLink<ITextEntry> m_hashLink;
    TLink<ITextEntry> m_readyLink;
    TArray<ITextRequest*> m_pendingArray{TEXT_PENDING_CHUNK};
    uint8_t* m_record = nullptr;  // a copy of the record, header included; null until it arrives
    uint32_t m_lastUse = 0;
    uint32_t m_serving = 0;  // nonzero while its record is being handed out: it must stay
};

struct ITextRequestKey {
    TextResultFunc func;
    void* param;
};

struct ITextRequestKeyType {
    using Arg = ITextRequestKey;
    ITextRequestKey m_value;
    static uint32_t Hash(ITextRequestKey key) {
        uintptr_t mixed = reinterpret_cast<uintptr_t>(key.func) ^ reinterpret_cast<uintptr_t>(key.param);
        return HashQword(uint64_t(mixed));
    }
    bool Equals(ITextRequestKey key) const { return m_value.func == key.func && m_value.param == key.param; }
};

// One decode in progress (or free, on the context's free list).
struct ITextRequest {
    ITextRequestKeyType m_key;  // func and param, both null once cancelled
    THashLink<ITextRequest> m_hashLink;
    TLink<ITextRequest> m_listLink;  // in the list of requests in progress, or the free list
    TArray<wchar_t> m_buffer[2] = {TArray<wchar_t>(TEXT_BUFFER_CHUNK), TArray<wchar_t>(TEXT_BUFFER_CHUNK)};
    uint32_t m_current = 0;  // the buffer that holds the state
    uint32_t m_language = 0;
    uint32_t m_female = 0;
    uint32_t m_pendingCount = 0;
    bool m_tooLong = false;  // an expansion was cut at TEXT_DECODE_MAX_WORDS
    const char* m_caller = nullptr;  // the function that asked, for the report of a missing string
};

// A fix-up pass span: positions in the source, the end inclusive.
struct ITextSpan {
    uint32_t start;
    uint32_t end;
    uint32_t type;
    const TextFixup* fixup;
};

enum ITextSpanType : uint32_t { SPAN_TYPE_FIXUP, SPAN_TYPE_MARKUP, SPAN_TYPE_WORD, SPAN_TYPE_OTHER };

struct ITextContext {
    ITextContext();
    ~ITextContext();

    // Temporary buffers.
    uint32_t m_inUseCount = 0;
    TList<ITextBuffer> m_inUseList;
    uint32_t m_freeCount = 0;
    TList<ITextBuffer> m_freeList;

    // The parse under way and, while the decoder substitutes, the string text it expands.
    const wchar_t* parserDebugDataStart = nullptr;
    const wchar_t* parserDebugDataTerm = nullptr;
    uint32_t substituteId = 0;
    const wchar_t* substituteText = nullptr;

    // String cache.
    TextDownloadFunc m_downloadFunc = nullptr;
    uint32_t m_stringsPerFile = 0;
    uint32_t m_time = 0;
    TArray<ITextFile*> m_fileArray[LANGUAGES];
    THashTable<ITextEntry, ITextEntryKeyType> m_entries;
    TList<ITextEntry> m_readyList;
    TList<ITextFile> m_loadingList;

    // Scratch arrays of every decode.
    TArray<uint8_t> m_recordBytes{256};
    TArray<uint32_t> decodeIdArray{64};
    TArray<wchar_t> m_recordText{TEXT_BUFFER_CHUNK};

    // Decode requests.
    TList<ITextRequest> m_freeRequests;
    TList<ITextRequest> m_requests;
    THashTable<ITextRequest, ITextRequestKeyType> m_requestHash;

    TArray<ITextSpan> m_spanArray{16};

    uint32_t m_female = 0;
    uint32_t m_language = 0;
    uint32_t strCount = 0;
    const uint32_t* m_secureBits = nullptr;
};

// The calling thread's text context; the thread must have one.
ITextContext* ITextContextGet();

// A temporary buffer of the context, not emptied.
TArray<wchar_t>* ITextTakeTempBuffer(ITextContext* context);

// The position one past the terminator of the zero-terminated `data`.
const wchar_t* ITextTerm(const wchar_t* data);

// Whether a parameter tag is of a nested, respectively literal, parameter.
inline bool ITextIsParamSegment(wchar_t tag) {
    return tag >= WORD_VALUE_BASE + TEXT_PARAM_SEG1 && tag <= WORD_VALUE_BASE + TEXT_PARAM_SEG3;
}
inline bool ITextIsParamLiteral(wchar_t tag) {
    return tag >= WORD_VALUE_BASE + TEXT_PARAM_STR1 && tag <= WORD_VALUE_BASE + TEXT_PARAM_STR3;
}

// Logs the words of [data, term) at severity 2, "%04x " each, eight to a line.
void ITextLogWords(const wchar_t* data, const wchar_t* term);

// Applies the RC4 stream of a server's 64-bit string key to `bytes` bytes at `data` into `out`:
// the same call encrypts and decrypts.
void ITextApplyKey(uint64_t key, uint32_t bytes, const void* data, TArray<uint8_t>* out);

// A value read from validated words at `*data`, which moves past it; 32 or 64 bits.
uint32_t ITextReadValue(const wchar_t** data);
uint64_t ITextReadKey(const wchar_t** data);

// Validates the range strictly to its end, with the context's diagnostic bracketing.
void ITextValidateStrict(const wchar_t* data, const wchar_t* term);

// Records the string text that the decoder is expanding, for the parser's diagnostic dump.
void ITextParserSetSubstitute(ITextContext* context, uint32_t id, const wchar_t* text);

// Strict-mode failure of the parser or of the decoder's walks: dumps the string being parsed (and
// the substitute text) to the log, then fails the assertion `text`.
[[noreturn]] void ITextParserFail(const char* text, const char* file, uint32_t line);
#define TEXT_PARSER_CHECK(condition, text) \
    ((condition) ? (void)0 : ITextParserFail(text, __FILE__, __LINE__))

// Asks the cache for string `id` of `language` on behalf of `request`.
void ITextRequestString(ITextContext* context, uint32_t language, uint32_t id, ITextRequest* request);

// Stores the records of a string file's `size` bytes at `data`, which must cover the file's ids
// with records that lie within the data and can be decoded. False, with a warning naming the
// first bad record, when they do not.
bool ITextWalkRecords(ITextContext* context, ITextFile* file, const uint8_t* data, uint32_t size);

// The text of `record` (decrypted with `key` unless it is 0) into the context's record text array,
// zero-terminated. Characters that no string text may hold come out as TEXT_CHAR_INVALID.
void ITextDecodeRecord(ITextContext* context, const uint8_t* record, uint64_t key);
const wchar_t TEXT_CHAR_INVALID = 0x1A;

// Hands the record of `id` to `request`, which was waiting for it.
void ITextRequestArrive(ITextContext* context, ITextRequest* request, uint32_t id, const uint8_t* record);

// Writes the final text of the fully substituted coded string `source` into `dest`, ending in 0.
void ITextFixup(ITextContext* context, TArray<wchar_t>* dest, const wchar_t* source, uint32_t language,
                uint32_t female);

// Frees every request record of the context.
void ITextFreeRequests(ITextContext* context);
