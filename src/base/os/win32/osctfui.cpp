// The UI elements of osctfint.h: candidate lists and reading strings that the game draws itself,
// their pages and records, and the controls' commands on the active candidate list.
#include <cstring>

#include "base/os/win32/osctfint.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// A candidate list never pages more entries than this; a text service reporting more is cut.
const UINT CTF_CANDIDATES_MAX = 0x10000;
// A page this full makes `Repaginate` choose the larger size.
const UINT CTF_PAGE_LARGE = 10;
// Also the least `pageSize` reported in a payload, even when the page holds fewer entries.
const UINT CTF_PAGE_SMALL = 9;

// The pointer leads into the shared array, so it must not be used after an element is added or
// deleted.
CtfElement* FindElement(DWORD id) {
    for (CtfElement& element : ICtfClient().elements) {
        if (element.id == id)
            return &element;
    }
    return nullptr;
}

// The element with `id` from the framework, with a reference; null when it has none.
ITfUIElement* LookUp(DWORD id) {
    CtfClient& client = ICtfClient();
    ITfUIElement* element = nullptr;
    if (!client.elementMgr || FAILED(client.elementMgr->GetUIElement(id, &element)))
        return nullptr;
    return element;
}

// On success the caller owns a reference and must release it; a null `unknown` or a refused
// interface gives null.
template <class T>
T* Query(IUnknown* unknown, REFIID iid) {
    T* out = nullptr;
    if (!unknown || FAILED(unknown->QueryInterface(iid, reinterpret_cast<void**>(&out))))
        return nullptr;
    return out;
}

// Starts must begin at 0, rise strictly and stay below `count`: {0, 8} passes for 20 entries, {0,
// 8, 8} and {0, 20} fail, and so does an empty array.
bool IsPaged(const TArray<UINT>& pages, UINT count) {
    for (uint32_t i = 0; i < pages.Count(); ++i) {
        if (pages[i] >= count || (i && pages[i] <= pages[i - 1]))
            return false;
    }
    return pages.Count() && pages[0] == 0;
}

// The page starts of `list`, checked: each inside the list and after the one before.
bool ReadPages(ITfCandidateListUIElement* list, UINT count, TArray<UINT>* pages) {
    UINT pageCount = 0;
    // Without a buffer the call only reports how many pages there are. More pages than entries
    // would mean empty ones, so that is refused before anything is allocated.
    if (FAILED(list->GetPageIndex(nullptr, 0, &pageCount)) || !pageCount || pageCount > count)
        return false;
    pages->SetCount(pageCount);
    UINT filled = 0;
    if (FAILED(list->GetPageIndex(pages->Ptr(), pageCount, &filled)) || filled != pageCount)
        return false;
    return IsPaged(*pages, count);
}

// Pages of 10 when a page of the text service's holds 10 or more, else of 9, so that a page
// always fits the payload and the control's list keeps one size.
void Repaginate(ITfCandidateListUIElement* list, UINT count, TArray<UINT>* pages) {
    UINT size = CTF_PAGE_SMALL;
    for (uint32_t i = 0; i < pages->Count(); ++i) {
        // The last page has no following start, so it ends at `count`. Starts {0, 8} of 20 entries
        // hold 8 and 12, which gives pages of 10 and {0, 10}; {0, 4, 8} of 12 hold 4 each, which
        // gives pages of 9 and {0, 9}.
        UINT end = i + 1 < pages->Count() ? (*pages)[i + 1] : count;
        if (end - (*pages)[i] >= CTF_PAGE_LARGE)
            size = CTF_PAGE_LARGE;
    }
    pages->SetCount(0);
    for (UINT start = 0; start < count; start += size)
        pages->Add(start);
    if (FAILED(list->SetPageIndex(pages->Ptr(), pages->Count())))
        LogMsg(2, "text services: the candidate list refused pages of %u", size);
}

// Posts the page the list is on as one payload. It leaves without posting when the list is empty,
// a query fails or the pages cannot be used.
void PostCandidates(CtfElement* element, ITfCandidateListUIElement* list) {
    CtfClient& client = ICtfClient();
    UINT count = 0;
    UINT selection = 0;
    UINT page = 0;
    if (FAILED(list->GetCount(&count)) || !count || FAILED(list->GetSelection(&selection)) ||
        FAILED(list->GetCurrentPage(&page)))
        return;
    if (count > CTF_CANDIDATES_MAX) {
        LogMsg(2, "text services: a candidate list of %u entries is cut to %u", count, CTF_CANDIDATES_MAX);
        count = CTF_CANDIDATES_MAX;
    }
    TArray<UINT> pages;
    if (!ReadPages(list, count, &pages)) {
        LogMsg(2, "text services: a candidate list of %u entries has no usable pages", count);
        return;
    }
    // `element->pages` holds the starts set last and is empty at first, so the first update always
    // repaginates. Later updates skip it until the text service reports other starts. The counts
    // are compared first, so that `memcmp` only sees arrays of equal size.
    bool changed = pages.Count() != element->pages.Count() ||
                   memcmp(pages.Ptr(), element->pages.Ptr(), pages.Bytes()) != 0;
    if (changed) {
        Repaginate(list, count, &pages);
        // The page index read earlier counted the old pages. An entry 10 on page 2 of {0, 4, 8} is
        // on page 1 of {0, 9}, so the index is asked for again.
        if (FAILED(list->GetCurrentPage(&page)))
            return;
        element->pages = pages;
    }
    // The index comes from the text service and may lie past the starts held here; the last page
    // is used then.
    if (page >= pages.Count())
        page = pages.Count() - 1;
    UINT start = pages[page];
    UINT end = page + 1 < pages.Count() ? pages[page + 1] : count;
    // Starts can stay the same while the list grows: {0, 10} with 35 entries leaves 25 on the last
    // page. The cut keeps the loop below inside its two arrays.
    if (end > start + IME_CANDIDATE_PAGE_MAX)
        end = start + IME_CANDIDATE_PAGE_MAX;

    BSTR strings[IME_CANDIDATE_PAGE_MAX] = {};
    const wchar_t* texts[IME_CANDIDATE_PAGE_MAX];
    for (UINT i = start; i < end; ++i) {
        // An entry that cannot be read becomes an empty text, so that the ones after it keep their
        // positions.
        if (FAILED(list->GetString(i, &strings[i - start])))
            strings[i - start] = nullptr;
        texts[i - start] = strings[i - start] ? strings[i - start] : L"";
    }
    ImeCandidateHead head = {};
    head.flagA = element->flagA ? 1 : 0;
    head.total = count;
    head.flagB = client.flagB ? 1 : 0;
    // The selection counts from the start of the whole list, not of the page; Korean gets -1 for
    // none.
    head.selected = client.language == IME_LANG_KOR ? -1 : int32_t(selection);
    head.pageStart = start;
    head.pageSize = end - start > CTF_PAGE_SMALL ? end - start : CTF_PAGE_SMALL;
    // `texts` points into the BSTRs, so the payload has to be made before they are freed. Unused
    // slots are null, which `SysFreeString` accepts.
    void* payload = ImeMakeCandidatePayload(head, texts, end - start);
    for (BSTR string : strings)
        SysFreeString(string);
    // The first successful post opens the list for the receiver, each later one changes it.
    ICtfPost(element->updated ? CTF_MSG_CANDIDATES_CHANGED : CTF_MSG_CANDIDATES_OPENED, payload);
    element->updated = true;
}

// Posts even when a query fails, with a default in place of the answer: no text, no error position
// or horizontal order.
void PostReading(ITfReadingInformationUIElement* reading) {
    BSTR text = nullptr;
    UINT error = 0;
    BOOL vertical = FALSE;
    if (FAILED(reading->GetString(&text)))
        text = nullptr;
    // The largest UINT is never below `chars`, so it turns into -1 below.
    if (FAILED(reading->GetErrorIndex(&error)))
        error = UINT(-1);
    if (FAILED(reading->IsVerticalOrderPreferred(&vertical)))
        vertical = FALSE;
    uint32_t chars = text ? SysStringLen(text) : 0;
    if (chars > CTF_COMPOSITION_MAX)
        chars = CTF_COMPOSITION_MAX;
    // Compared after the cut, so an error in the part cut off counts as none too. With 3
    // characters, index 1 stays 1 and index 7 becomes -1.
    int32_t errorPos = error < chars ? int32_t(error) : -1;
    ICtfPost(CTF_MSG_READING, ImeMakeReadingPayload(!vertical, text, chars, errorPos));
    SysFreeString(text);
}

// The candidate list shown last, the one the controls' commands reach.
ITfCandidateListUIElementBehavior* ActiveBehavior() {
    TArray<CtfElement>& elements = ICtfClient().elements;
    for (uint32_t i = elements.Count(); i--;) {
        if (elements[i].candidates)
            return Query<ITfCandidateListUIElementBehavior>(elements[i].element, CTF_IID_CANDIDATE_BEHAVIOR);
    }
    return nullptr;
}

}  // namespace

// Claims candidate lists and reading strings for the game by answering FALSE in `show`. Anything
// else, or an id already recorded, keeps TRUE and adds no record.
STDMETHODIMP CCtfSink::BeginUIElement(DWORD id, BOOL* show) {
    CtfClient& client = ICtfClient();
    if (!show)
        return E_INVALIDARG;
    *show = TRUE;
    if (!client.ownUi || client.shuttingDown)
        return S_OK;
    ITfUIElement* element = LookUp(id);
    auto* list = Query<ITfCandidateListUIElement>(element, CTF_IID_CANDIDATE_LIST_ELEMENT);
    auto* reading = Query<ITfReadingInformationUIElement>(element, CTF_IID_READING_ELEMENT);
    if ((list || reading) && !FindElement(id)) {
        *show = FALSE;
        CtfElement& added = client.elements[client.elements.Add(CtfElement())];
        added.id = id;
        added.element = element;
        // The record keeps its own reference until `EndUIElement` or `ICtfReleaseElements`; the
        // one from `LookUp` is dropped below.
        element->AddRef();
        added.candidates = list != nullptr;
        added.updated = false;
        GUID guid = GUID_NULL;
        // The GUID is asked for only with Simplified Chinese; if that fails, flag A stays set.
        bool plainChinese = client.language == IME_LANG_CHS && SUCCEEDED(element->GetGUID(&guid)) &&
                            IsEqualGUID(guid, CTF_ELEMENT_NO_FLAG_A);
        added.flagA = client.language != IME_LANG_KOR && !plainChinese;
    }
    ICtfRelease(&list);
    ICtfRelease(&reading);
    ICtfRelease(&element);
    return S_OK;
}

// Ids that `BeginUIElement` did not record are ignored, which covers elements the text service
// shows itself.
STDMETHODIMP CCtfSink::UpdateUIElement(DWORD id) {
    CtfClient& client = ICtfClient();
    CtfElement* element = FindElement(id);
    if (!element || client.shuttingDown)
        return S_OK;
    if (element->candidates) {
        auto* list = Query<ITfCandidateListUIElement>(element->element, CTF_IID_CANDIDATE_LIST_ELEMENT);
        if (list)
            PostCandidates(element, list);
        ICtfRelease(&list);
    } else {
        auto* reading = Query<ITfReadingInformationUIElement>(element->element, CTF_IID_READING_ELEMENT);
        if (reading)
            PostReading(reading);
        ICtfRelease(&reading);
    }
    return S_OK;
}

// Works during shutdown too, unlike the other two calls, so that the reference is still released.
STDMETHODIMP CCtfSink::EndUIElement(DWORD id) {
    CtfClient& client = ICtfClient();
    CtfElement* element = FindElement(id);
    if (!element)
        return S_OK;
    // Read before the deletion, after which `element` no longer points to this record.
    bool candidates = element->candidates;
    element->element->Release();
    client.elements.DeleteOrdered(uint32_t(element - client.elements.Ptr()));
    if (!candidates) {
        ICtfPost(CTF_MSG_READING_CLOSED, nullptr);
        return S_OK;
    }
    // Another list may still be open; the closing message waits until the last one ends.
    for (const CtfElement& other : client.elements) {
        if (other.candidates)
            return S_OK;
    }
    ICtfPost(CTF_MSG_CANDIDATES_CLOSED, nullptr);
    return S_OK;
}

// Drops the references without posting any closing message.
void ICtfReleaseElements() {
    TArray<CtfElement>& elements = ICtfClient().elements;
    for (CtfElement& element : elements)
        element.element->Release();
    elements.SetCount(0);
}

// `index` goes to the list unchanged; without an active list nothing happens.
void CtfSelectCandidate(uint32_t index) {
    ITfCandidateListUIElementBehavior* behavior = ActiveBehavior();
    if (behavior && FAILED(behavior->SetSelection(index)))
        LogMsg(2, "text services: candidate %u could not be selected", index);
    ICtfRelease(&behavior);
}

// Only asks the list to abort; its record stays until `EndUIElement` arrives.
void CtfCloseCandidate() {
    ITfCandidateListUIElementBehavior* behavior = ActiveBehavior();
    if (behavior)
        behavior->Abort();
    ICtfRelease(&behavior);
}
