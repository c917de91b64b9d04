// Inside the text-services client: the client's state, the text store, the sinks and the data
// object that osctf*.cpp share. For osctf*.cpp only.
#pragma once

#include <windows.h>

#include <msctf.h>
#include <textstor.h>

#include <cstdint>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osimerecord.h"
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

// --- Interfaces of the framework's function headers, which the toolchain does not ship ---

const IID CTF_IID_CANDIDATE_LIST_ELEMENT = {0xEA1EA138, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
const IID CTF_IID_READING_ELEMENT = {0xEA1EA139, 0x19DF, 0x11D7, {0xA6, 0xD2, 0x00, 0x06, 0x5B, 0x84, 0x43, 0x5C}};
const IID CTF_IID_CANDIDATE_BEHAVIOR = {0x85FAD185, 0x58CE, 0x497A, {0x94, 0x60, 0x35, 0x53, 0x66, 0xB6, 0x4B, 0x9A}};

struct ITfCandidateListUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetDocumentMgr(ITfDocumentMgr** documentMgr) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCount(UINT* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSelection(UINT* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(UINT index, BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPageIndex(UINT* index, UINT size, UINT* pageCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPageIndex(UINT* index, UINT pageCount) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetCurrentPage(UINT* page) = 0;
};

struct ITfCandidateListUIElementBehavior : public ITfCandidateListUIElement {
    virtual HRESULT STDMETHODCALLTYPE SetSelection(UINT index) = 0;
    virtual HRESULT STDMETHODCALLTYPE Finalize() = 0;
    virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
};

struct ITfReadingInformationUIElement : public ITfUIElement {
    virtual HRESULT STDMETHODCALLTYPE GetUpdatedFlags(DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetContext(ITfContext** context) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetString(BSTR* text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxReadingStringLength(UINT* chars) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetErrorIndex(UINT* index) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsVerticalOrderPreferred(BOOL* vertical) = 0;
};

// --- Identifiers the client names ---

// Compartments: the keyboard's open state, and the one that holds it for Korean text services.
const GUID CTF_COMPARTMENT_OPENCLOSE = {0x58273AAD, 0x01BB, 0x4164, {0x95, 0xC6, 0x75, 0x5B, 0xA0, 0xB5, 0x16, 0x2D}};
const GUID CTF_COMPARTMENT_KOREAN = {0x91656349, 0x4BA9, 0x4143, {0xA1, 0xAE, 0x7F, 0xBC, 0x20, 0xB6, 0x31, 0xBC}};
// The profile whose candidate lists carry no flag B.
const GUID CTF_PROFILE_NO_FLAG_B = {0x037B2C25, 0x480C, 0x4D7F, {0xB0, 0x27, 0xD6, 0xCA, 0x6B, 0x69, 0x78, 0x8A}};
// The simplified-Chinese candidate element whose lists carry no flag A.
const GUID CTF_ELEMENT_NO_FLAG_A = {0x414AC301, 0x8D95, 0x43C8, {0x99, 0xD0, 0x3F, 0x25, 0xE4, 0x07, 0x69, 0x45}};
// Text attributes the store answers: mode bias, orientation and vertical writing.
const GUID CTF_ATTR_MODE_BIAS = {0x372E0716, 0x974F, 0x40AC, {0xA0, 0x88, 0x08, 0xCD, 0xC9, 0x2E, 0xBF, 0xBC}};
const GUID CTF_ATTR_ORIENTATION = {0x6BAB707F, 0x8785, 0x4C39, {0x8B, 0x52, 0x96, 0xF8, 0x78, 0x30, 0x3F, 0xFB}};
const GUID CTF_ATTR_VERTICAL = {0x6BBA8195, 0x046F, 0x4EA9, {0xB3, 0x11, 0x97, 0xFD, 0x66, 0xC4, 0x27, 0x4B}};
// The keyboard category of text services.
const GUID CTF_CATEGORY_KEYBOARD = {0x34745C63, 0xB2F0, 0x4784, {0x8B, 0x67, 0x5E, 0x12, 0xC8, 0x70, 0x1A, 0x31}};
// The property that holds a composition's display attributes.
const GUID CTF_PROP_ATTRIBUTE = {0x34B45670, 0x7526, 0x11D2, {0xA1, 0x47, 0x00, 0x10, 0x5A, 0x27, 0x99, 0xB5}};

// The longest composition string the records carry, in characters.
const uint32_t CTF_COMPOSITION_MAX = 255;
// The longest text the store holds: the game's edit fields are far shorter, and a text service
// asking for more is refused rather than trusted.
const uint32_t CTF_TEXT_MAX = 0x10000;

// --- The text store ---

class CCtfTextStore : public ITextStoreACP, public ITfContextOwnerCompositionSink {
public:
    CCtfTextStore(HWND window, LONG modeBiasAtom);
    ~CCtfTextStore();

    // IUnknown, for both interfaces.
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    // ITextStoreACP.
    STDMETHODIMP AdviseSink(REFIID iid, IUnknown* unknown, DWORD mask) override;
    STDMETHODIMP UnadviseSink(IUnknown* unknown) override;
    STDMETHODIMP RequestLock(DWORD flags, HRESULT* session) override;
    STDMETHODIMP GetStatus(TS_STATUS* status) override;
    STDMETHODIMP QueryInsert(LONG start, LONG end, ULONG chars, LONG* resultStart, LONG* resultEnd) override;
    STDMETHODIMP GetSelection(ULONG index, ULONG count, TS_SELECTION_ACP* selection, ULONG* fetched) override;
    STDMETHODIMP SetSelection(ULONG count, const TS_SELECTION_ACP* selection) override;
    STDMETHODIMP GetText(LONG start, LONG end, WCHAR* plain, ULONG plainCapacity, ULONG* plainChars,
                         TS_RUNINFO* runs, ULONG runCapacity, ULONG* runCount, LONG* next) override;
    STDMETHODIMP SetText(DWORD flags, LONG start, LONG end, const WCHAR* text, ULONG chars,
                         TS_TEXTCHANGE* change) override;
    STDMETHODIMP GetFormattedText(LONG start, LONG end, IDataObject** dataObject) override;
    STDMETHODIMP GetEmbedded(LONG pos, REFGUID service, REFIID iid, IUnknown** out) override;
    STDMETHODIMP QueryInsertEmbedded(const GUID* service, const FORMATETC* format, BOOL* insertable) override;
    STDMETHODIMP InsertEmbedded(DWORD flags, LONG start, LONG end, IDataObject* dataObject,
                                TS_TEXTCHANGE* change) override;
    STDMETHODIMP InsertTextAtSelection(DWORD flags, const WCHAR* text, ULONG chars, LONG* start, LONG* end,
                                       TS_TEXTCHANGE* change) override;
    STDMETHODIMP InsertEmbeddedAtSelection(DWORD flags, IDataObject* dataObject, LONG* start, LONG* end,
                                           TS_TEXTCHANGE* change) override;
    STDMETHODIMP RequestSupportedAttrs(DWORD flags, ULONG count, const TS_ATTRID* attrs) override;
    STDMETHODIMP RequestAttrsAtPosition(LONG pos, ULONG count, const TS_ATTRID* attrs, DWORD flags) override;
    STDMETHODIMP RequestAttrsTransitioningAtPosition(LONG pos, ULONG count, const TS_ATTRID* attrs,
                                                     DWORD flags) override;
    STDMETHODIMP FindNextAttrTransition(LONG start, LONG halt, ULONG count, const TS_ATTRID* attrs, DWORD flags,
                                        LONG* next, BOOL* found, LONG* foundOffset) override;
    STDMETHODIMP RetrieveRequestedAttrs(ULONG count, TS_ATTRVAL* values, ULONG* fetched) override;
    STDMETHODIMP GetEndACP(LONG* end) override;
    STDMETHODIMP GetActiveView(TsViewCookie* view) override;
    STDMETHODIMP GetACPFromPoint(TsViewCookie view, const POINT* point, DWORD flags, LONG* pos) override;
    STDMETHODIMP GetTextExt(TsViewCookie view, LONG start, LONG end, RECT* rect, BOOL* clipped) override;
    STDMETHODIMP GetScreenExt(TsViewCookie view, RECT* rect) override;
    STDMETHODIMP GetWnd(TsViewCookie view, HWND* window) override;

    // ITfContextOwnerCompositionSink.
    STDMETHODIMP OnStartComposition(ITfCompositionView* view, BOOL* ok) override;
    STDMETHODIMP OnUpdateComposition(ITfCompositionView* view, ITfRange* newRange) override;
    STDMETHODIMP OnEndComposition(ITfCompositionView* view) override;

    // The client's side: the field's text and selection, written under a lock of the store's own
    // and ignored while the framework holds one.
    void ReplaceText(const wchar_t* text, uint32_t chars);
    void ReplaceSelection(int32_t cursor, int32_t start, int32_t end);
    void SetTextRect(const RECT& rect) { m_textRect = rect; }
    void EndComposing() { m_composing = false; }

    // Reads the composition's display attributes from `context`'s attribute property.
    void ReadAttributes(ITfContext* context, TfEditCookie cookie);
    // Posts the composition record: selection, caret, composing state and attribute runs.
    void PostComposition();

private:
    struct Attr {
        uint32_t requested;  // 0 not asked, 1 asked for existence, 2 asked for the value
        GUID id;
        VARIANT value;
        VARIANT defaultValue;
    };

    bool HasLock(DWORD kind) const { return (m_lockFlags & kind) == kind; }
    uint32_t Length() const { return m_text.Count() - 1; }
    bool IsRange(LONG start, LONG* end) const;
    void Unlocked();
    void Grant(DWORD flags, HRESULT* session);
    void Splice(uint32_t start, uint32_t end, const wchar_t* text, uint32_t chars);
    bool ReadExtent(ITfRange* range, LONG* start, LONG* length) const;
    void MarkAttrs(ULONG count, const TS_ATTRID* attrs, uint32_t requested);
    void ClearComposition();

    ULONG m_refs = 1;
    HWND m_window;
    IUnknown* m_sinkIdentity = nullptr;
    ITextStoreACPSink* m_sink = nullptr;
    ITextStoreACPServices* m_services = nullptr;
    DWORD m_sinkMask = 0;

    DWORD m_lockFlags = 0;
    bool m_pendingWrite = false;
    bool m_textChanged = false;

    TArray<wchar_t> m_text{256};
    int32_t m_selStart = 0;
    int32_t m_selEnd = 0;
    int32_t m_caret = 0;
    bool m_interim = false;

    bool m_composing = false;
    wchar_t m_composition[CTF_COMPOSITION_MAX + 1] = {};
    uint32_t m_compositionChars = 0;
    int32_t m_compositionStart = 0;
    int32_t m_compositionEnd = 0;
    int32_t m_attributes[CTF_COMPOSITION_MAX] = {};
    bool m_attributesRead = false;

    RECT m_textRect = {};
    Attr m_attrs[3];
};

// --- The client's sink: UI elements, profile activation and text edits ---

class CCtfSink : public ITfUIElementSink, public ITfInputProcessorProfileActivationSink, public ITfTextEditSink {
public:
    ~CCtfSink();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;

    STDMETHODIMP BeginUIElement(DWORD id, BOOL* show) override;
    STDMETHODIMP UpdateUIElement(DWORD id) override;
    STDMETHODIMP EndUIElement(DWORD id) override;

    STDMETHODIMP OnActivated(DWORD type, LANGID language, REFCLSID clsid, REFGUID category, REFGUID profile,
                             HKL layout, DWORD flags) override;

    STDMETHODIMP OnEndEdit(ITfContext* context, TfEditCookie cookie, ITfEditRecord* record) override;

    // The framework objects the sink is advised to; each must be null again (unadvised) before
    // the sink goes.
    ITfThreadMgr* m_ptm = nullptr;
    ITfContext* m_pic = nullptr;

private:
    ULONG m_refs = 1;
};

// --- Watched compartments ---

typedef void (*CtfCompartmentProc)(void* user, REFGUID compartment);

class CCtfCompartmentSink : public ITfCompartmentEventSink {
public:
    CCtfCompartmentSink(CtfCompartmentProc proc, void* user) : m_proc(proc), m_user(user) {}
    ~CCtfCompartmentSink();

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override;
    STDMETHODIMP_(ULONG) AddRef() override;
    STDMETHODIMP_(ULONG) Release() override;
    STDMETHODIMP OnChange(REFGUID compartment) override;

    // Watches compartment `id` of `manager`; false when the framework refused.
    bool Advise(ITfCompartmentMgr* manager, REFGUID id);
    // Stops watching every compartment.
    void UnadviseAll();

private:
    struct Watched {
        GUID id;
        ITfCompartment* compartment;
        DWORD cookie;  // TF_INVALID_COOKIE when not advised
    };

    ULONG m_refs = 1;
    CtfCompartmentProc m_proc;
    void* m_user;
    TArray<Watched> m_watched{10};
};

// --- The data object of formatted text ---

// A data object holding `chars` units of `text` as Unicode text; null when no memory was left.
IDataObject* ICtfCreateDataObject(const wchar_t* text, uint32_t chars);

// --- The client ---

// A candidate-list or reading element the client is showing the game's way.
struct CtfElement {
    DWORD id;
    ITfUIElement* element;
    bool candidates;  // else a reading element
    bool updated;     // a candidate list was posted once
    bool flagA;
    TArray<UINT> pages;  // the page starts last seen or set
};

struct CtfClient {
    ITfThreadMgr* threadMgr;
    ITfThreadMgrEx* threadMgrEx;
    ITfKeystrokeMgr* keystrokeMgr;
    ITfMessagePump* messagePump;
    ITfSource* source;
    ITfUIElementMgr* elementMgr;
    ITfCompartmentMgr* compartmentMgr;
    ITfCategoryMgr* categoryMgr;
    ITfDisplayAttributeMgr* displayAttributeMgr;
    ITfInputProcessorProfiles* profiles;
    TfClientId clientId;
    bool activated;
    bool comStarted;

    ITfDocumentMgr* focusDocument;
    ITfDocumentMgr* emptyDocument;
    ITfContext* context;
    CCtfTextStore* store;
    CCtfSink* sink;
    CCtfCompartmentSink* compartments;
    DWORD elementCookie;
    DWORD profileCookie;
    DWORD editCookie;

    HWND window;
    ImeLanguage language;
    bool enabled;
    bool shuttingDown;
    bool ownUi;
    bool flagB;
    TArray<CtfElement> elements;
};

// The one client of the game window.
CtfClient& ICtfClient();

// Appends private message `message` with `data` (owned by the queue from then on) to the OS input
// queue; frees `data` instead while shutting down.
void ICtfPost(UINT message, void* data);
// Posts a finished record of `type` (state or selection) when the client is enabled.
void ICtfPostRecord(uint32_t type, int32_t x, uint32_t code, uint32_t flag);
// Reads the open state and posts the state record.
void ICtfPostState();
// Watches the two compartments of the open state again.
void ICtfAdviseCompartments();
// Forgets every element shown the game's way.
void ICtfReleaseElements();

// Drops a reference of the client's own COM `object` counted in `*refs`, freeing it with the last;
// answers the references left.
template <class T>
ULONG ICtfDrop(T* object, ULONG* refs) {
    ASSERT(*refs);
    ULONG left = --*refs;
    if (!left)
        MemDeleteObject(object);
    return left;
}

// Releases `*object` and nulls it.
template <class T>
void ICtfRelease(T** object) {
    if (*object) {
        (*object)->Release();
        *object = nullptr;
    }
}
