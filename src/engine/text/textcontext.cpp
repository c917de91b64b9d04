// The text context of text.h: its slot in the property context, the temporary buffers and the
// settings the UI gives at start.
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "engine/text/textint.h"

namespace {

// The records hold growable arrays and so are not standard layout; without virtual bases their
// links still lie at fixed offsets.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
const int32_t BUFFER_LINK = int32_t(offsetof(ITextBuffer, m_link));
const int32_t FILE_LINK = int32_t(offsetof(ITextFile, m_loadLink));
const int32_t ENTRY_HASH_LINK = int32_t(offsetof(ITextEntry, m_hashLink));
const int32_t ENTRY_READY_LINK = int32_t(offsetof(ITextEntry, m_readyLink));
const int32_t REQUEST_HASH_LINK = int32_t(offsetof(ITextRequest, m_hashLink));
// One link serves both the active and the free request list, so a request is on one of them at a
// time. The hash has a link of its own because a request is in it while also on the active list.
const int32_t REQUEST_LIST_LINK = int32_t(offsetof(ITextRequest, m_listLink));
#pragma GCC diagnostic pop

void* CreateContext() {
    return MemNewObject<ITextContext>(__FILE__, __LINE__);
}

void DestroyContext(void* context) {
    MemDeleteObject(static_cast<ITextContext*>(context));
}

// Constructing the one static instance hands both functions to the property system, which makes
// and destroys the context through them.
struct SlotRegistration {
    SlotRegistration() {
        PropRegisterCreate(PROP_SLOT_TEXT, CreateContext);
        PropRegisterDestroy(PROP_SLOT_TEXT, DestroyContext);
    }
};

const SlotRegistration s_registration;

void DeleteBuffers(TList<ITextBuffer>* list) {
    while (ITextBuffer* buffer = list->Head()) {
        list->Unlink(buffer);
        MemDeleteObject(buffer);
    }
}

}  // namespace

ITextContext::ITextContext()
    : m_inUseList(BUFFER_LINK),
      m_freeList(BUFFER_LINK),
      m_entries(ENTRY_HASH_LINK),
      m_readyList(ENTRY_READY_LINK),
      m_loadingList(FILE_LINK),
      m_freeRequests(REQUEST_LIST_LINK),
      m_requests(REQUEST_LIST_LINK),
      m_requestHash(REQUEST_HASH_LINK) {}

// Requests go first, without their result functions being called. Entries are owned through the
// hash and files through m_fileArray; the ready and loading lists only refer to them, so these are
// unlinked before their members are deleted.
ITextContext::~ITextContext() {
    ITextFreeRequests(this);
    m_readyList.UnlinkAll();
    while (ITextEntry* entry = m_entries.Head()) {
        m_entries.Remove(entry);
        MemFree(entry->m_record);
        MemDeleteObject(entry);
    }
    m_loadingList.UnlinkAll();
    for (TArray<ITextFile*>& files : m_fileArray) {
        for (ITextFile* file : files) {
            HandleCloseSafe(file->m_file);
            MemFree(file->m_name);
            MemDeleteObject(file);
        }
    }
    DeleteBuffers(&m_inUseList);
    DeleteBuffers(&m_freeList);
}

ITextContext* ITextContextGet() {
    ITextContext* context = static_cast<ITextContext*>(PropGet(PROP_SLOT_TEXT));
    ASSERT(context);
    return context;
}

// The array stays owned by the context and is the caller's until the next TextFlushTempBuffers. A
// reused buffer is not emptied here.
TArray<wchar_t>* ITextTakeTempBuffer(ITextContext* context) {
    ITextBuffer* buffer = context->m_freeList.Head();
    if (buffer) {
        ASSERT(context->m_freeCount);
        --context->m_freeCount;
    } else {
        buffer = MemNewObject<ITextBuffer>(__FILE__, __LINE__);
    }
    // Both lists use the same link, so linking here also takes a reused buffer off the free list.
    context->m_inUseList.Link(buffer);
    ++context->m_inUseCount;
    return &buffer->m_words;
}

// Ends the use of every temporary buffer handed out so far. The whole in-use list is spliced onto
// the free list in one step, so the counts are adjusted by hand: 20 in use and none free become 20
// free, then the surplus over TEXT_FREE_BUFFERS_MAX is deleted.
void TextFlushTempBuffers() {
    ITextContext* context = ITextContextGet();
    context->m_freeList.Link(&context->m_inUseList, nullptr, nullptr, LIST_LINK_BEFORE, nullptr);
    context->m_freeCount += context->m_inUseCount;
    context->m_inUseCount = 0;
    while (context->m_freeCount > TEXT_FREE_BUFFERS_MAX) {
        ITextBuffer* buffer = context->m_freeList.Head();
        context->m_freeList.Unlink(buffer);
        MemDeleteObject(buffer);
        --context->m_freeCount;
    }
}

// The position just past the closing zero, which is the end the validator expects: for "hi" it is
// data + 3.
const wchar_t* ITextTerm(const wchar_t* data) {
    return data + StrLen(data) + 1;
}

// Must come before TextSetLanguageFiles, which computes each file's range of ids from
// stringsPerFile.
void TextSetDownloadFunc(TextDownloadFunc func, uint32_t stringsPerFile) {
    ITextContext* context = ITextContextGet();
    context->m_downloadFunc = func;
    context->m_stringsPerFile = stringsPerFile;
}

// Can be called once per language, as long as that call added files. File i covers ids from
// m_first up to but not including m_end, so with 16 strings to a file, file 1 holds 16 to 31.
void TextSetLanguageFiles(uint32_t language, uint32_t count, const wchar_t* const* names) {
    ITextContext* context = ITextContextGet();
    ASSERT_MSG(language < LANGUAGES, "language < LANGUAGES");
    TArray<ITextFile*>& files = context->m_fileArray[language];
    ASSERT_MSG(!files.Count(), "!m_fileArray[language].Count()");
    ASSERT_MSG(context->m_stringsPerFile, "m_stringsPerFile");
    for (uint32_t i = 0; i < count; ++i) {
        ITextFile* file = MemNewObject<ITextFile>(__FILE__, __LINE__);
        // A null name still gets a file record, which keeps the later files at their right index
        // and range.
        file->m_name = names[i] ? StrDup(names[i]) : nullptr;
        file->m_language = language;
        file->m_first = i * context->m_stringsPerFile;
        file->m_end = file->m_first + context->m_stringsPerFile;
        files.Add(file);
    }
}

// The bits are not copied, so the caller's array must outlive its use by the context. A later call
// may replace the array but must keep a count that was already set to a nonzero value.
void TextSetSecureStrings(uint32_t count, const uint32_t* bits) {
    ITextContext* context = ITextContextGet();
    ASSERT_MSG(!context->strCount || (context->strCount == count), "!context->strCount || (context->strCount == count)");
    context->strCount = count;
    context->m_secureBits = bits;
}

// Each decode request copies the language when it starts, so a change affects later decodes only.
void TextSetLanguage(uint32_t language) {
    ITextContextGet()->m_language = language;
}

uint32_t TextGetLanguage() {
    return ITextContextGet()->m_language;
}

// Copied into each request at its start, like the language, and handed to the fix-up pass when the
// request finishes.
void TextSetPlayerFemale(uint32_t female) {
    ITextContextGet()->m_female = female;
}
