// Fakes of the framework's side for the text-services client's tests: the objects a text
// service and the framework hand to the client, a text store set up around the client, and the
// client's records read back from the OS input queue.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <msctf.h>
#include <olectl.h>
#include <textstor.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osctfint.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/mem.h"

// The fakes below live on the test's stack: they count references without freeing themselves, so
// a test can check that the client handed back every reference it took.
#define FAKE_REFCOUNT                                         \
    ULONG refs = 1;                                           \
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; } \
    STDMETHODIMP_(ULONG) Release() override { return --refs; }

// Shared tail of the fakes' QueryInterface. The address stored is the fake's own, which serves for
// each interface it accepts because every fake derives from a single interface chain. A fake that
// gained a second base would need a cast for each interface.
template <class T>
inline HRESULT Answer(T* object, void** out) {
    *out = object;
    // A successful QueryInterface hands out a reference of its own. Without this, the caller's
    // Release would take the count below the 1 the fake starts with, and the tests' check that
    // `refs` is back at 1 would no longer hold.
    object->AddRef();
    return S_OK;
}

// A framework-side sink of the text store: lock grants run the test's code.
struct FakeStoreSink : ITextStoreACPSink {
    FAKE_REFCOUNT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITextStoreACPSink))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP OnTextChange(DWORD, const TS_TEXTCHANGE*) override { return S_OK; }
    STDMETHODIMP OnSelectionChange() override { return S_OK; }
    STDMETHODIMP OnLayoutChange(TsLayoutCode code, TsViewCookie view) override {
        layoutChanges.push_back({code, view});
        return S_OK;
    }
    STDMETHODIMP OnStatusChange(DWORD) override { return S_OK; }
    STDMETHODIMP OnAttrsChange(LONG, LONG, ULONG, const TS_ATTRID*) override { return S_OK; }
    STDMETHODIMP OnLockGranted(DWORD flags) override {
        // Recorded before the callback runs, so code inside `onGrant` already finds its own grant
        // as the last entry.
        grants.push_back(flags);
        // Calling an empty std::function throws, so a grant outside a test's callback is just
        // recorded.
        if (onGrant)
            onGrant(flags);
        return S_OK;
    }
    STDMETHODIMP OnStartEditTransaction() override { return S_OK; }
    STDMETHODIMP OnEndEditTransaction() override { return S_OK; }

    // Runs inside the lock grant, while the store still holds the lock. CtfStoreTest::Locked()
    // replaces it and leaves it empty, so a callback set by hand has to be set again after such a
    // call.
    std::function<void(DWORD)> onGrant;
    // Flags of each grant in order. Nothing here empties it, and the fixture's Locked(), ReadAll()
    // and Selection() cause grants too, so a test that counts entries has to allow for those or
    // clear the vector first.
    std::vector<DWORD> grants;
    std::vector<std::pair<TsLayoutCode, TsViewCookie>> layoutChanges;
};

// A range of the store's text that only knows its extent.
struct FakeRange : ITfRangeACP {
    FakeRange(LONG start, LONG length) : start(start), length(length) {}
    FAKE_REFCOUNT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfRange) || IsEqualIID(iid, IID_ITfRangeACP))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Reads the fields at the time of the call, so a test can move the range between two calls by
    // writing `start` and `length`.
    STDMETHODIMP GetExtent(LONG* outStart, LONG* outLength) override {
        *outStart = start;
        *outLength = length;
        return S_OK;
    }
    // From here on each method refuses with E_NOTIMPL and leaves its out parameters untouched.
    // Client code that starts to use one of them needs a real answer here.
    STDMETHODIMP SetExtent(LONG, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetText(TfEditCookie, DWORD, WCHAR*, ULONG, ULONG*) override { return E_NOTIMPL; }
    STDMETHODIMP SetText(TfEditCookie, DWORD, const WCHAR*, LONG) override { return E_NOTIMPL; }
    STDMETHODIMP GetFormattedText(TfEditCookie, IDataObject**) override { return E_NOTIMPL; }
    STDMETHODIMP GetEmbedded(TfEditCookie, REFGUID, REFIID, IUnknown**) override { return E_NOTIMPL; }
    STDMETHODIMP InsertEmbedded(TfEditCookie, DWORD, IDataObject*) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStart(TfEditCookie, LONG, LONG*, const TF_HALTCOND*) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEnd(TfEditCookie, LONG, LONG*, const TF_HALTCOND*) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStartToRange(TfEditCookie, ITfRange*, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEndToRange(TfEditCookie, ITfRange*, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftStartRegion(TfEditCookie, TfShiftDir, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP ShiftEndRegion(TfEditCookie, TfShiftDir, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsEmpty(TfEditCookie, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP Collapse(TfEditCookie, TfAnchor) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqualStart(TfEditCookie, ITfRange*, TfAnchor, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP IsEqualEnd(TfEditCookie, ITfRange*, TfAnchor, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP CompareStart(TfEditCookie, ITfRange*, TfAnchor, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP CompareEnd(TfEditCookie, ITfRange*, TfAnchor, LONG*) override { return E_NOTIMPL; }
    STDMETHODIMP AdjustForInsert(TfEditCookie, ULONG, BOOL*) override { return E_NOTIMPL; }
    STDMETHODIMP GetGravity(TfGravity*, TfGravity*) override { return E_NOTIMPL; }
    STDMETHODIMP SetGravity(TfEditCookie, TfGravity, TfGravity) override { return E_NOTIMPL; }
    STDMETHODIMP Clone(ITfRange**) override { return E_NOTIMPL; }
    STDMETHODIMP GetContext(ITfContext**) override { return E_NOTIMPL; }

    LONG start;
    LONG length;
};

// A composition whose range the test moves.
struct FakeView : ITfCompositionView {
    // Borrows the range without taking a reference, so the range has to outlive the view and must
    // not be null: GetRange() uses it unchecked.
    explicit FakeView(FakeRange* range) : range(range) {}
    FAKE_REFCOUNT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfCompositionView))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetOwnerClsid(CLSID* clsid) override {
        *clsid = GUID_NULL;
        return S_OK;
    }
    STDMETHODIMP GetRange(ITfRange** out) override {
        *out = range;
        // This reference belongs to the caller. The range's count thus shows whether the client
        // released what GetRange() gave it.
        range->AddRef();
        return S_OK;
    }
    FakeRange* range;
};

// The parts every fake UI element shares.
#define FAKE_ELEMENT                                                            \
    STDMETHODIMP GetDescription(BSTR* text) override {                          \
        *text = nullptr;                                                        \
        return E_NOTIMPL;                                                       \
    }                                                                           \
    STDMETHODIMP GetGUID(GUID* out) override {                                  \
        *out = guid;                                                            \
        return S_OK;                                                            \
    }                                                                           \
    STDMETHODIMP Show(BOOL show) override {                                     \
        shown = show;                                                           \
        return S_OK;                                                            \
    }                                                                           \
    STDMETHODIMP IsShown(BOOL* show) override {                                 \
        *show = shown;                                                          \
        return S_OK;                                                            \
    }                                                                           \
    GUID guid = GUID_NULL;                                                      \
    BOOL shown = FALSE;

// A candidate list driven from both sides: the test fills the fields directly, while the client
// reads them through the getters and writes `selection` and `pages` through the setters.
// `pagesSet` and `aborts` count calls, so a test can tell a repeated call from a single one even
// if the values stay the same.
struct FakeCandidates : ITfCandidateListUIElementBehavior {
    FAKE_REFCOUNT
    FAKE_ELEMENT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfUIElement) ||
            IsEqualIID(iid, CTF_IID_CANDIDATE_LIST_ELEMENT) || IsEqualIID(iid, CTF_IID_CANDIDATE_BEHAVIOR))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The answer does not depend on what the test changed: the same low eight bits are set on each
    // call, so the element never reports itself as unchanged.
    STDMETHODIMP GetUpdatedFlags(DWORD* flags) override {
        *flags = 0xFF;
        return S_OK;
    }
    STDMETHODIMP GetDocumentMgr(ITfDocumentMgr**) override { return E_NOTIMPL; }
    // A non-zero `reportedCount` wins over the real number of strings. With 3 strings and
    // `reportedCount` 500 the client is told 500; with 0 it is told 3.
    STDMETHODIMP GetCount(UINT* count) override {
        *count = reportedCount ? reportedCount : UINT(strings.size());
        return S_OK;
    }
    STDMETHODIMP GetSelection(UINT* index) override {
        *index = selection;
        return S_OK;
    }
    STDMETHODIMP GetString(UINT index, BSTR* text) override {
        // An index past the strings fails only while the count is the real one. With
        // `reportedCount` set, any such index yields "x", even one beyond `reportedCount` itself.
        // The BSTR is a fresh allocation that the caller frees.
        if (index >= strings.size() && !reportedCount)
            return E_INVALIDARG;
        *text = SysAllocString(index < strings.size() ? strings[index].c_str() : L"x");
        return S_OK;
    }
    STDMETHODIMP GetPageIndex(UINT* index, UINT size, UINT* pageCount) override {
        *pageCount = UINT(pages.size());
        // A null `index` just asks for the page count. Otherwise the copy stops at the shorter of
        // the two sizes: with 3 pages and `size` 2, two entries are written and `*pageCount` still
        // says 3.
        for (UINT i = 0; index && i < size && i < pages.size(); ++i)
            index[i] = pages[i];
        return S_OK;
    }
    STDMETHODIMP SetPageIndex(UINT* index, UINT pageCount) override {
        // Replaces the old pages as a whole. The entries are stored as given, each being the index
        // of the first candidate on its page.
        pages.assign(index, index + pageCount);
        ++pagesSet;
        return S_OK;
    }
    STDMETHODIMP GetCurrentPage(UINT* page) override {
        *page = 0;
        // Picks the last page whose first candidate is not past the selection, which relies on
        // `pages` being in ascending order. With pages {0, 5, 9} and selection 6, pages 0 and 1
        // match and the answer is 1. With no pages the answer stays 0.
        for (UINT i = 0; i < pages.size(); ++i) {
            if (pages[i] <= selection)
                *page = i;
        }
        return S_OK;
    }
    STDMETHODIMP SetSelection(UINT index) override {
        selection = index;
        return S_OK;
    }
    STDMETHODIMP Finalize() override { return S_OK; }
    STDMETHODIMP Abort() override {
        ++aborts;
        return S_OK;
    }

    std::vector<std::wstring> strings;
    UINT reportedCount = 0;  // a count of the test's choosing, strings made up on request
    // First candidate index of each page, ascending; GetCurrentPage() depends on that order.
    std::vector<UINT> pages;
    UINT selection = 0;
    int pagesSet = 0;
    int aborts = 0;
};

// A reading string element whose answers come straight from `text`, `error` and `vertical`, so a
// test changes what the client sees by assigning to them before the next query.
struct FakeReading : ITfReadingInformationUIElement {
    FAKE_REFCOUNT
    FAKE_ELEMENT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfUIElement) ||
            IsEqualIID(iid, CTF_IID_READING_ELEMENT))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetUpdatedFlags(DWORD* flags) override {
        *flags = 0xFF;
        return S_OK;
    }
    STDMETHODIMP GetContext(ITfContext**) override { return E_NOTIMPL; }
    // Allocates a new BSTR on each call, owned by the caller; a later change of `text` does not
    // reach strings already handed out.
    STDMETHODIMP GetString(BSTR* out) override {
        *out = SysAllocString(text.c_str());
        return S_OK;
    }
    STDMETHODIMP GetMaxReadingStringLength(UINT* chars) override {
        *chars = 16;
        return S_OK;
    }
    STDMETHODIMP GetErrorIndex(UINT* index) override {
        *index = error;
        return S_OK;
    }
    STDMETHODIMP IsVerticalOrderPreferred(BOOL* out) override {
        *out = vertical;
        return S_OK;
    }

    std::wstring text;
    UINT error = 0;
    BOOL vertical = FALSE;
};

// Looks up elements by id for the client. The test registers them by adding to `elements`;
// beginning, updating and ending an element through the manager is refused, so a test has to
// notify the client's element sink itself.
struct FakeElementMgr : ITfUIElementMgr {
    FAKE_REFCOUNT
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfUIElementMgr))
            return Answer(this, out);
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP BeginUIElement(ITfUIElement*, BOOL*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP UpdateUIElement(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EndUIElement(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP GetUIElement(DWORD id, ITfUIElement** element) override {
        // The first entry with the id wins, so a second entry under the same id is never reached.
        // An unknown id gives a null element and E_INVALIDARG.
        for (auto& entry : elements) {
            if (entry.first == id) {
                *element = entry.second;
                entry.second->AddRef();
                return S_OK;
            }
        }
        *element = nullptr;
        return E_INVALIDARG;
    }
    STDMETHODIMP EnumUIElements(IEnumTfUIElements**) override { return E_NOTIMPL; }

    // Borrowed pointers: adding an entry takes no reference, so the elements must live as long as
    // the client may ask for them.
    std::vector<std::pair<DWORD, ITfUIElement*>> elements;
};

// One private message of the client as the OS input queue held it, its payload copied.
struct Record {
    UINT message;
    std::vector<uint8_t> bytes;

    // `offset` is in bytes and is not checked: `offset + sizeof(T)` must stay within `bytes`.
    // Copying with memcpy allows offsets that are not aligned for T, and needs T to be trivially
    // copyable.
    template <class T>
    T Field(size_t offset) const {
        T value;
        memcpy(&value, bytes.data() + offset, sizeof(value));
        return value;
    }
    // Valid only for CTF_MSG_RECORD, the message whose payload is copied as a whole OsMsg. The
    // reference points into `bytes` and ends with this Record.
    const OsMsg& Msg() const { return *reinterpret_cast<const OsMsg*>(bytes.data()); }
    // `offset` counts bytes but `chars` counts wchar_t units of two bytes: offset 32 with 3 chars
    // reads bytes 32 to 37.
    std::wstring Text(size_t offset, size_t chars) const {
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data() + offset), chars);
    }
};

// Works out how much to copy from the message kind and, for payloads of varying length, from the
// byte counts in their heads. A change to those head layouts has to be followed here, or records
// come out cut short or read past the payload.
inline size_t PayloadBytes(UINT message, const uint8_t* data) {
    uint32_t head[8];
    switch (message) {
    case CTF_MSG_RECORD: return sizeof(OsMsg);
    // Words 6 and 7 of the head are the byte lengths of what follows it. With 8 and 4 there, the
    // size is the head plus 12 bytes.
    case CTF_MSG_COMPOSITION:
        memcpy(head, data, sizeof(head));
        return sizeof(ImeCompositionHead) + head[6] + head[7];
    case CTF_MSG_CANDIDATES_OPENED:
    case CTF_MSG_CANDIDATES_CHANGED: return IME_CANDIDATE_PAYLOAD_BYTES;
    // Word 3 of the head is the byte length of the data after it. The copy fills `head`, so
    // ImeReadingHead must not grow beyond its 32 bytes.
    case CTF_MSG_READING:
        memcpy(head, data, sizeof(ImeReadingHead));
        return sizeof(ImeReadingHead) + head[3];
    // Other messages are still recorded by TakeRecords(), with empty `bytes`, so Field(), Msg()
    // and Text() must not be used on them.
    default: return 0;
    }
}

// Everything queued since the last call, the payloads freed.
inline std::vector<Record> TakeRecords() {
    std::vector<Record> records;
    OsInputMsg msg;
    // Drains the queue in order until nothing is left, taking messages of any kind. A second call
    // right after returns an empty vector, so a test has to keep the first result.
    while (OsInputTakeMessage(&msg)) {
        const auto* data = static_cast<const uint8_t*>(msg.data);
        size_t bytes = data ? PayloadBytes(msg.message, data) : 0;
        // The copy has to come before MemFree, since the record outlives the queue's payload. A
        // null payload gives a size of 0 and an empty vector.
        records.push_back({msg.message, std::vector<uint8_t>(data, data + bytes)});
        MemFree(msg.data);
    }
    return records;
}

// A test's text store, the client set up around it and a sink advised to it.
class CtfStoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Drops what an earlier test left in the queue, so the records read later belong to this
        // test.
        TakeRecords();
        window = CreateWindowExW(0, L"STATIC", L"ctf", WS_POPUP | WS_VISIBLE, 100, 80, 320, 200, nullptr, nullptr,
                                 nullptr, nullptr);
        // The client gets a pointer to the fixture's `elements`, so tests can add elements after
        // this point. The store reference returned here is given back in TearDown().
        store = CtfTestAttachStore(window, &elements);
        ASSERT_EQ(store->AdviseSink(IID_ITextStoreACPSink, &sink, TS_AS_ALL_SINKS), S_OK);
        // Reaches the client's sink the way the framework would, through its interfaces, so tests
        // can call the element callbacks directly. Both pointers hold references that TearDown()
        // releases.
        sinkUnknown = CtfTestSink();
        sinkUnknown->QueryInterface(IID_ITfUIElementSink, reinterpret_cast<void**>(&elementSink));
        store->QueryInterface(IID_ITfContextOwnerCompositionSink, reinterpret_cast<void**>(&composition));
    }

    void TearDown() override {
        // The interfaces fetched in SetUp() go first, since `composition` was queried from the
        // store and would otherwise still count as a use of it.
        composition->Release();
        elementSink->Release();
        sinkUnknown->Release();
        store->UnadviseSink(&sink);
        // Has to precede the checks below: the client gives up its own references here, and only
        // then do the counts show leaks.
        CtfShutdown();
        // The fixture's reference must be the last one. A result above 0 means that someone still
        // holds the store.
        EXPECT_EQ(store->Release(), 0u);
        // Back to the initial 1, the fake's own count: higher means a reference was kept, lower
        // means one was released too often.
        EXPECT_EQ(sink.refs, 1u);
        EXPECT_EQ(elements.refs, 1u);
        DestroyWindow(window);
        TakeRecords();
    }

    // Runs `body` under a granted lock of `flags`; the session's result is checked to be S_OK.
    void Locked(DWORD flags, const std::function<void()>& body) {
        // The lambda holds `body` by reference, which is sound because TS_LF_SYNC below makes the
        // grant happen before RequestLock returns. The granted flags are not passed on;
        // `sink.grants` has them.
        sink.onGrant = [&](DWORD) { body(); };
        // Starts as a failure, so a store that never writes the session result does not pass the
        // check.
        HRESULT session = E_FAIL;
        ASSERT_EQ(store->RequestLock(flags | TS_LF_SYNC, &session), S_OK);
        EXPECT_EQ(session, S_OK);
        // `body` may be gone once this function returns, so a later grant must not find the lambda
        // still in place.
        sink.onGrant = nullptr;
    }

    std::wstring ReadAll() {
        std::wstring text;
        Locked(TS_LF_READ, [&] {
            // Sets the limit of ReadAll(): text beyond 256 UTF-16 units is not returned, so tests
            // should keep their text shorter.
            WCHAR buffer[256];
            ULONG chars = 0;
            ULONG runs = 0;
            LONG next = 0;
            // An end of -1 means up to the end of the text. No run information is asked for, hence
            // the null array of size 0. A failed ASSERT leaves only the lambda, and ReadAll() then
            // returns an empty string.
            ASSERT_EQ(store->GetText(0, -1, buffer, 256, &chars, nullptr, 0, &runs, &next), S_OK);
            text.assign(buffer, chars);
        });
        return text;
    }

    TS_SELECTION_ACP Selection() {
        TS_SELECTION_ACP selection = {};
        // Takes a read lock of its own, so call this and ReadAll() from outside a Locked() body: a
        // nested call would replace the `onGrant` that is running.
        Locked(TS_LF_READ, [&] {
            ULONG fetched = 0;
            EXPECT_EQ(store->GetSelection(TS_DEFAULT_SELECTION, 1, &selection, &fetched), S_OK);
            EXPECT_EQ(fetched, 1u);
        });
        return selection;
    }

    HWND window = nullptr;
    // The fakes are members, so they are built anew for each test and outlive TearDown(), where
    // their counts are checked.
    FakeStoreSink sink;
    FakeElementMgr elements;
    ITextStoreACP* store = nullptr;
    IUnknown* sinkUnknown = nullptr;
    ITfUIElementSink* elementSink = nullptr;
    ITfContextOwnerCompositionSink* composition = nullptr;
};
