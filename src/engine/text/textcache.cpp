// The string cache of text.h: string files read on demand, their records kept per string and
// language until nobody has asked for them during a minute, and the decodes waiting for them.
#include "base/crypt/crypt.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "engine/text/textint.h"

namespace {

// Poll clocks below this step every 32 ms, later ones every 128 ms.
const uint32_t POLL_FAST_MS = 256;
const uint32_t POLL_FAST_MASK = ~uint32_t(31);
const uint32_t POLL_SLOW_MASK = ~uint32_t(127);

// The record of an empty string: what a string beyond the string files decodes to.
const uint8_t EMPTY_RECORD[TEXT_RECORD_HEADER_BYTES] = {TEXT_RECORD_HEADER_BYTES, 0, 0, 0, TEXT_RECORD_BITS_MAX, 0};

uint32_t RecordBytes(const uint8_t* record) {
    return uint32_t(record[0]) | (uint32_t(record[1]) << 8);
}

ITextEntry* FindEntry(ITextContext* context, uint32_t language, uint32_t id) {
    return context->m_entries.Find({id, language});
}

ITextEntry* CreateEntry(ITextContext* context, uint32_t language, uint32_t id) {
    ITextEntry* entry = MemNewObject<ITextEntry>(__FILE__, __LINE__);
    entry->m_key.m_value = {id, language};
    context->m_entries.Add(entry, ITextEntryKeyType::Hash(entry->m_key.m_value));
    return entry;
}

void Touch(ITextContext* context, ITextEntry* entry) {
    entry->m_lastUse = context->m_time;
    context->m_entries.MoveToTail(entry);
}

void SetRecord(ITextEntry* entry, const uint8_t* record) {
    uint32_t bytes = RecordBytes(record);
    ASSERT_MSG(bytes, "data->bytes");
    entry->m_record = static_cast<uint8_t*>(MemAllocCopy(record, bytes, 0, __FILE__, __LINE__));
}

void StoreRecord(ITextContext* context, uint32_t language, uint32_t id, const uint8_t* record) {
    ITextEntry* entry = FindEntry(context, language, id);
    if (!entry) {
        if (RecordBytes(record) <= TEXT_RECORD_HEADER_BYTES)
            return;
        entry = CreateEntry(context, language, id);
    }
    Touch(context, entry);
    if (!entry->m_record)
        SetRecord(entry, record);
}

// Hands the entry's record to every request waiting for it, the last added first. The waiting
// array is taken over before anyone is served: a request that asks for this string again while
// being served (an item that has become a leaf with the id of the nested item just replaced)
// lands in the entry anew and is served in turn.
void ServeEntry(ITextContext* context, ITextEntry* entry) {
    context->m_readyList.Unlink(entry);
    if (!entry->m_pendingArray.Count())
        return;
    Touch(context, entry);
    TArray<ITextRequest*> waiting(TEXT_PENDING_CHUNK);
    waiting.Set(entry->m_pendingArray.Ptr(), entry->m_pendingArray.Count());
    entry->m_pendingArray.SetCount(0);
    ++entry->m_serving;
    for (uint32_t i = waiting.Count(); i-- > 0;)
        ITextRequestArrive(context, waiting[i], entry->m_key.m_value.id, entry->m_record);
    --entry->m_serving;
}

void ServeReady(ITextContext* context) {
    while (ITextEntry* entry = context->m_readyList.Head())
        ServeEntry(context, entry);
}

void Evict(ITextContext* context) {
    for (uint32_t deleted = 0; deleted < TEXT_EVICT_MAX; ++deleted) {
        ITextEntry* entry = context->m_entries.Head();
        if (!entry || !entry->m_record || entry->m_pendingArray.Count() || entry->m_serving ||
            context->m_time - entry->m_lastUse <= TEXT_EVICT_MS)
            return;
        context->m_entries.Remove(entry);
        context->m_readyList.Unlink(entry);
        MemFree(entry->m_record);
        MemDeleteObject(entry);
    }
}

}  // namespace

bool ITextWalkRecords(ITextContext* context, ITextFile* file, const uint8_t* data, uint32_t size) {
    uint64_t offset = 0;
    for (uint32_t id = file->m_first; id < file->m_end; ++id) {
        const uint8_t* record = data + offset;
        bool valid = offset + TEXT_RECORD_HEADER_BYTES <= size;
        if (valid) {
            uint32_t bytes = RecordBytes(record);
            uint32_t bits = record[4];
            // A record shorter than its header would never advance the walk, and packed text of
            // 0 bits per character cannot be unpacked.
            valid = bytes >= TEXT_RECORD_HEADER_BYTES && offset + bytes <= size && bits <= TEXT_RECORD_BITS_MAX &&
                    (bits || bytes == TEXT_RECORD_HEADER_BYTES);
        }
        if (!valid) {
            LogMsg(2, "Invalid text string file data at language %u string %u", file->m_language, id);
            return false;
        }
        StoreRecord(context, file->m_language, id, record);
        offset += RecordBytes(record);
    }
    return true;
}

namespace {

bool PollDue(ITextFile* file, uint32_t ms) {
    uint32_t old = file->m_pollClock;
    uint32_t now = old + ms;
    file->m_pollClock = now;
    if (!old)
        return true;
    uint32_t mask = old <= POLL_FAST_MS ? POLL_FAST_MASK : POLL_SLOW_MASK;
    return (old & mask) != (now & mask);
}

void StepFile(ITextContext* context, ITextFile* file, uint32_t ms) {
    if (!PollDue(file, ms))
        return;
    if (!file->m_requested && file->m_name && ExtractArchiveFileId(file->m_name, nullptr)) {
        file->m_requested = true;
        ASSERT_MSG(context->m_downloadFunc, "m_downloadFunc");
        context->m_downloadFunc(ExtractArchiveFileId(file->m_name, nullptr));
    }
    if (!file->m_file) {
        if (!file->m_name)
            return;
        file->m_file = FileOpen(file->m_name, FILE_OPEN_READ, nullptr);
        if (!file->m_file)
            return;
    }
    if (!FileIsReady(file->m_file))
        return;
    uint32_t size = 0;
    const void* data = FileLockData(file->m_file, &size);
    bool good = ITextWalkRecords(context, file, static_cast<const uint8_t*>(data), size);
    FileUnlockData(file->m_file, data);
    HandleClose(file->m_file);
    file->m_file = nullptr;
    file->m_pollClock = 0;
    context->m_loadingList.Unlink(file);
    if (!good)
        return;
    // An empty string keeps no entry; one asked for while this file's strings are served waits
    // for the file to be read again, which the request has queued.
    for (uint32_t id = file->m_first; id < file->m_end; ++id) {
        ITextEntry* entry = FindEntry(context, file->m_language, id);
        if (entry && entry->m_record)
            ServeEntry(context, entry);
    }
}

}  // namespace

void ITextRequestString(ITextContext* context, uint32_t language, uint32_t id, ITextRequest* request) {
    ASSERT_MSG(language < LANGUAGES, "language < arrsize(m_fileArray)");
    uint64_t covered = uint64_t(context->m_stringsPerFile) * context->m_fileArray[language].Count();
    ITextEntry* entry = FindEntry(context, language, id);
    if (!entry) {
        entry = CreateEntry(context, language, id);
        // Ids come from servers too: one beyond the string files is shown as an empty string.
        if (id >= covered) {
            LogMsg(2, "Text: string %u lies beyond the string files of language %u", id, language);
            SetRecord(entry, EMPTY_RECORD);
        }
    }
    Touch(context, entry);
    entry->m_pendingArray.Add(request);
    if (entry->m_record) {
        context->m_readyList.Link(entry);
        return;
    }
    ITextFile* file = context->m_fileArray[language][uint32_t(id / context->m_stringsPerFile)];
    context->m_loadingList.Link(file);
}

void TextUpdate(uint32_t ms) {
    ITextContext* context = ITextContextGet();
    context->m_time += ms;
    Evict(context);
    // Serving may call result functions, which may start decodes and so reach this list again:
    // step the files that were loading when the update began, each only while it still is.
    TArray<ITextFile*> loading(16);
    for (ITextFile* file = context->m_loadingList.Head(); file; file = context->m_loadingList.Next(file))
        loading.Add(file);
    for (ITextFile* file : loading) {
        if (file->m_loadLink.IsLinked())
            StepFile(context, file, ms);
    }
    ServeReady(context);
}

void ITextApplyKey(uint64_t key, uint32_t bytes, const void* data, TArray<uint8_t>* out) {
    uint8_t keyBytes[8];
    for (uint32_t i = 0; i < 8; ++i)
        keyBytes[i] = uint8_t(key >> (8 * i));
    TArray<uint8_t> folded;
    CryptFoldKey(CRYPT_ALGORITHM_RC4, sizeof(keyBytes), keyBytes, &folded);
    HCryptKey cipher = CryptKeyCreate(CRYPT_ALGORITHM_RC4, folded.Count(), folded.Ptr());
    CryptKeyApply(cipher, out, bytes, data);
    HandleClose(cipher);
}

void ITextDecodeRecord(ITextContext* context, const uint8_t* record, uint64_t key) {
    uint32_t bytes = RecordBytes(record);
    ASSERT_MSG(bytes >= TEXT_RECORD_HEADER_BYTES, "data->bytes >= sizeof(StringHeader)");
    uint32_t base = uint32_t(record[2]) | (uint32_t(record[3]) << 8);
    uint32_t bits = record[4];
    uint32_t length = bytes - TEXT_RECORD_HEADER_BYTES;
    const uint8_t* data = record + TEXT_RECORD_HEADER_BYTES;

    TArray<uint8_t>& plain = context->m_recordBytes;
    if (key && length) {
        ITextApplyKey(key, length, data, &plain);
    } else {
        plain.Set(data, length);
    }

    TArray<wchar_t>& text = context->m_recordText;
    text.SetCount(0);
    if (!length) {
        text.Add(0);
        return;
    }
    if (base == 0 && bits == TEXT_RECORD_BITS_MAX && !(length & 1)) {
        for (uint32_t i = 0; i < length; i += 2) {
            wchar_t ch = wchar_t(plain[i] | (plain[i + 1] << 8));
            if (!ch)
                break;
            text.Add(ch < STRING_CHAR_FIRST ? TEXT_CHAR_INVALID : ch);
        }
        text.Add(0);
        return;
    }
    static const wchar_t PACKED_CHARS[31] = {'0', '1', '2', '3', '4', '5', '6', 's', 't', 'r', 'n',
                                             'u', 'm', '(', ')', '[', ']', '<', '>', '%', '#', '/',
                                             ':', '-', '\'', '"', ' ', ',', '.', '!', '\n'};
    uint64_t codes = uint64_t(length) * 8 / bits + 1;
    uint32_t accumulator = 0;
    uint32_t held = 0;
    uint32_t next = 0;
    uint32_t mask = (1u << bits) - 1;
    for (uint64_t i = 0; i < codes; ++i) {
        while (held <= 24 && next < length) {
            accumulator |= uint32_t(plain[next++]) << held;
            held += 8;
        }
        uint32_t code = accumulator & mask;
        accumulator >>= bits;
        held = held >= bits ? held - bits : 0;
        if (!code)
            break;
        uint32_t ch = code < 32 ? PACKED_CHARS[code - 1] : base + code - 32;
        // A base near the top of the range could carry a code past the last UTF-16 unit.
        text.Add(ch < STRING_CHAR_FIRST || ch > 0xFFFF ? TEXT_CHAR_INVALID : wchar_t(ch));
    }
    text.Add(0);
}
