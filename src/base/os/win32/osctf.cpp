// The text-services client of osctf.h: the framework's objects, the client's life and the
// controls' commands, and where its records leave for the OS input queue.
#include "base/os/win32/osctf.h"

#include "base/os/win32/osctfint.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// The thread manager activates for clients that draw the text services' UI elements themselves.
const DWORD CTF_ACTIVATE_UIELEMENT_ENABLED_ONLY = 4;

// The one client of the process. A set threadMgr tells that the framework is bound, and a set
// store that a window is attached.
CtfClient s_client;

// Makes an in-process COM object. A null pointer under a success code counts as a failure too, and
// `out` is null after any failure, so that the cleanup of a half-built client finds no stale
// pointer.
template <class T>
bool Create(REFCLSID clsid, REFIID iid, T** out) {
    *out = nullptr;
    HRESULT result = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(out));
    if (FAILED(result) || !*out) {
        LogMsg(1, "text services: an object of the framework could not be created (0x%08lx)", result);
        *out = nullptr;
        return false;
    }
    return true;
}

// Asks an object for another interface; on success the caller owns the new reference. A refusal is
// not logged here.
template <class T>
bool Query(IUnknown* unknown, REFIID iid, T** out) {
    *out = nullptr;
    if (FAILED(unknown->QueryInterface(iid, reinterpret_cast<void**>(out))) || !*out) {
        *out = nullptr;
        return false;
    }
    return true;
}

// Registers a sink with the thread manager. The cookie differs from TF_INVALID_COOKIE only after a
// success, which lets UnadviseThreadSink run for a sink that was never registered.
bool AdviseThreadSink(REFIID iid, IUnknown* sink, DWORD* cookie) {
    *cookie = TF_INVALID_COOKIE;
    if (FAILED(s_client.source->AdviseSink(iid, sink, cookie))) {
        *cookie = TF_INVALID_COOKIE;
        return false;
    }
    return true;
}

// Clears the cookie after use, so that a second call does nothing.
void UnadviseThreadSink(DWORD* cookie) {
    if (*cookie != TF_INVALID_COOKIE && s_client.source)
        s_client.source->UnadviseSink(*cookie);
    *cookie = TF_INVALID_COOKIE;
}

// Undoes CtfAttachWindow, as far as it came.
void DetachWindow() {
    CtfClient& c = s_client;
    // CtfAttachWindow sets m_pic only after the edit sink was advised, so a set m_pic means that
    // editCookie is live.
    if (c.sink && c.sink->m_pic) {
        ITfSource* source = nullptr;
        if (Query(c.sink->m_pic, IID_ITfSource, &source)) {
            source->UnadviseSink(c.editCookie);
            source->Release();
        }
        ICtfRelease(&c.sink->m_pic);
    }
    c.editCookie = TF_INVALID_COOKIE;
    if (c.compartments) {
        c.compartments->UnadviseAll();
        ICtfRelease(&c.compartments);
    }
    // The context leaves the document's stack while the references to both are still held.
    if (c.focusDocument && c.context)
        c.focusDocument->Pop(TF_POPF_ALL);
    ICtfRelease(&c.context);
    ICtfRelease(&c.focusDocument);
    ICtfRelease(&c.emptyDocument);
    // Deactivate has to pair with a successful ActivateEx; an attach that failed earlier must not
    // reach it.
    if (c.activated)
        c.threadMgr->Deactivate();
    c.activated = false;
    ICtfRelease(&c.store);
    ICtfReleaseElements();
    c.enabled = false;
}

// Takes down the window's part, then the thread sinks, then the framework's objects. It also runs
// on a half-built client, after CtfInit failed midway.
void ReleaseAll() {
    CtfClient& c = s_client;
    // Set before anything is released: the calls below can make the framework call back into the
    // sinks, and ICtfPost then frees the payloads instead of queueing them.
    c.shuttingDown = true;
    DetachWindow();
    UnadviseThreadSink(&c.elementCookie);
    UnadviseThreadSink(&c.profileCookie);
    if (c.sink) {
        // The sink's reference to the thread manager goes first, because the sink's destructor
        // asserts that it is gone.
        ICtfRelease(&c.sink->m_ptm);
        ICtfRelease(&c.sink);
    }
    ICtfRelease(&c.profiles);
    ICtfRelease(&c.displayAttributeMgr);
    ICtfRelease(&c.categoryMgr);
    ICtfRelease(&c.compartmentMgr);
    ICtfRelease(&c.elementMgr);
    ICtfRelease(&c.source);
    ICtfRelease(&c.messagePump);
    ICtfRelease(&c.keystrokeMgr);
    ICtfRelease(&c.threadMgrEx);
    ICtfRelease(&c.threadMgr);
    // Comes after the last release, since COM must outlive the objects it made. The flag keeps a
    // failed CoInitializeEx from being balanced by mistake.
    if (c.comStarted)
        CoUninitialize();
    c.comStarted = false;
    c.window = nullptr;
}

// The test and feed methods for key-down and key-up share this signature, so OfferKey serves both
// directions with a pair of them.
typedef HRESULT (STDMETHODCALLTYPE ITfKeystrokeMgr::*KeyCall)(WPARAM, LPARAM, BOOL*);

// Feeds a key to the text service only when it says it wants it.
bool OfferKey(KeyCall test, KeyCall feed, WPARAM wParam, LPARAM lParam) {
    BOOL eaten = FALSE;
    ITfKeystrokeMgr* keys = s_client.keystrokeMgr;
    if (!keys || FAILED((keys->*test)(wParam, lParam, &eaten)) || !eaten)
        return false;
    // The feed writes `eaten` anew: a service that claimed the key in the test can still let it
    // pass, and the key then goes to the game.
    return SUCCEEDED((keys->*feed)(wParam, lParam, &eaten)) && eaten;
}

// Sets the plain fields to their start values but releases no pointer, which is why
// CtfTestAttachStore runs ReleaseAll before it. Without it a client started again after
// CtfShutdown would still be shutting down and would post nothing.
void Reset() {
    CtfClient& c = s_client;
    c.shuttingDown = false;
    c.enabled = false;
    c.ownUi = false;
    c.flagB = true;
    c.language = IME_LANG_NONE;
    c.clientId = 0;
    c.elementCookie = c.profileCookie = c.editCookie = TF_INVALID_COOKIE;
}

}  // namespace

CtfClient& ICtfClient() {
    return s_client;
}

// Takes ownership of `data`: it either travels in the queued message or is freed here once
// shutdown has begun.
void ICtfPost(UINT message, void* data) {
    if (s_client.shuttingDown) {
        MemFree(data);
        return;
    }
    OsInputMsg msg = {s_client.window, message, 0, 0, data};
    OsInputPost(msg);
}

// Checks before it allocates, so a record that is not wanted is never made; ICtfPost takes over
// the one that is.
void ICtfPostRecord(uint32_t type, int32_t x, uint32_t code, uint32_t flag) {
    if (s_client.shuttingDown || !s_client.enabled)
        return;
    auto* record = MemNewObject<OsMsg>(__FILE__, __LINE__);
    record->type = type;
    record->x = x;
    record->code = code;
    record->flag = flag;
    ICtfPost(CTF_MSG_RECORD, record);
}

// --- The client's sink object ---

CCtfSink::~CCtfSink() {
    // The destructor releases neither pointer. ReleaseAll clears m_ptm and DetachWindow clears
    // m_pic, so one still set here is a reference nobody will give back.
    ASSERT_MSG(!m_ptm, "m_ptm == NULL");
    ASSERT_MSG(!m_pic, "m_pic == NULL");
}

// The object has three interfaces with an IUnknown part each. A query for IUnknown goes through
// ITfUIElementSink every time, because COM compares that pointer to tell whether two interfaces
// belong to one object.
STDMETHODIMP CCtfSink::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITfUIElementSink))
        *out = static_cast<ITfUIElementSink*>(this);
    else if (IsEqualIID(iid, IID_ITfInputProcessorProfileActivationSink))
        *out = static_cast<ITfInputProcessorProfileActivationSink*>(this);
    else if (IsEqualIID(iid, IID_ITfTextEditSink))
        *out = static_cast<ITfTextEditSink*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CCtfSink::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CCtfSink::Release() {
    return ICtfDrop(this, &m_refs);
}

// --- Life ---

bool CtfInit() {
    CtfClient& c = s_client;
    if (c.threadMgr)
        return true;
    Reset();
    // S_FALSE, for a thread where COM already runs, passes as a success and needs its own
    // CoUninitialize, so comStarted is set for it too. A thread that already joined the
    // multithreaded apartment fails here.
    HRESULT result = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    if (FAILED(result)) {
        LogMsg(1, "text services: COM did not start (0x%08lx)", result);
        return false;
    }
    c.comStarted = true;
    // The chain stops at its first failure, so the thread manager has to come first: the queries
    // after it are made on that object.
    bool bound = Create(CLSID_TF_ThreadMgr, IID_ITfThreadMgr, &c.threadMgr) &&
                 Query(c.threadMgr, IID_ITfThreadMgrEx, &c.threadMgrEx) &&
                 Query(c.threadMgr, IID_ITfKeystrokeMgr, &c.keystrokeMgr) &&
                 Query(c.threadMgr, IID_ITfMessagePump, &c.messagePump) &&
                 Query(c.threadMgr, IID_ITfSource, &c.source) &&
                 Query(c.threadMgr, IID_ITfUIElementMgr, &c.elementMgr) &&
                 Query(c.threadMgr, IID_ITfCompartmentMgr, &c.compartmentMgr) &&
                 Create(CLSID_TF_CategoryMgr, IID_ITfCategoryMgr, &c.categoryMgr) &&
                 Create(CLSID_TF_DisplayAttributeMgr, IID_ITfDisplayAttributeMgr, &c.displayAttributeMgr) &&
                 Create(CLSID_TF_InputProcessorProfiles, IID_ITfInputProcessorProfiles, &c.profiles);
    if (bound) {
        c.sink = MemNewObject<CCtfSink>(__FILE__, __LINE__);
        // The sink holds a reference of its own, separate from the client's, and ReleaseAll gives
        // back both.
        c.sink->m_ptm = c.threadMgr;
        c.threadMgr->AddRef();
        bound = AdviseThreadSink(IID_ITfUIElementSink, static_cast<ITfUIElementSink*>(c.sink), &c.elementCookie) &&
                AdviseThreadSink(IID_ITfInputProcessorProfileActivationSink,
                                 static_cast<ITfInputProcessorProfileActivationSink*>(c.sink), &c.profileCookie);
    }
    if (!bound) {
        LogMsg(1, "text services: the framework is not available, input methods go through imm32");
        ReleaseAll();
        return false;
    }
    LANGID language = 0;
    // When the framework does not answer, the IME_LANG_NONE from Reset stays.
    if (SUCCEEDED(c.profiles->GetCurrentLanguage(&language)))
        c.language = ImeLanguageOf(language);
    return true;
}

void CtfAttachWindow(HWND window) {
    CtfClient& c = s_client;
    c.window = window;
    // After a refused CtfInit the later calls end at a check like this one, so callers need not
    // remember whether it succeeded.
    if (!c.threadMgr || c.store)
        return;
    if (FAILED(c.threadMgrEx->ActivateEx(&c.clientId, CTF_ACTIVATE_UIELEMENT_ENABLED_ONLY))) {
        LogMsg(1, "text services: the thread manager did not activate");
        return;
    }
    c.activated = true;
    // The store takes an atom for GUID_NULL; when none can be registered, 0 serves and the attach
    // goes on.
    TfGuidAtom noBias = 0;
    if (FAILED(c.categoryMgr->RegisterGUID(GUID_NULL, &noBias)))
        noBias = 0;
    c.store = MemNewObject<CCtfTextStore>(__FILE__, __LINE__, window, LONG(noBias));
    TfEditCookie storeCookie = 0;
    ITfSource* contextSource = nullptr;
    // Each step needs the ones before it: the documents, the context over the store made with the
    // client id from ActivateEx, its push, and last the edit sink on that context. The empty
    // document gets no context, so giving it the focus leaves text services nothing to edit.
    bool attached =
        SUCCEEDED(c.threadMgr->CreateDocumentMgr(&c.focusDocument)) && c.focusDocument &&
        SUCCEEDED(c.threadMgr->CreateDocumentMgr(&c.emptyDocument)) && c.emptyDocument &&
        SUCCEEDED(c.focusDocument->CreateContext(c.clientId, 0, static_cast<ITextStoreACP*>(c.store), &c.context,
                                                 &storeCookie)) &&
        c.context && SUCCEEDED(c.focusDocument->Push(c.context)) && Query(c.context, IID_ITfSource, &contextSource) &&
        SUCCEEDED(contextSource->AdviseSink(IID_ITfTextEditSink, static_cast<ITfTextEditSink*>(c.sink),
                                            &c.editCookie));
    // The source was needed only for the advise; this release covers the failed chain as well.
    ICtfRelease(&contextSource);
    if (!attached) {
        LogMsg(1, "text services: no context could be made for the game window");
        // m_pic is not set yet, so DetachWindow skips the unadvise and undoes the rest.
        c.editCookie = TF_INVALID_COOKIE;
        DetachWindow();
        return;
    }
    c.sink->m_pic = c.context;
    c.context->AddRef();
    ICtfAdviseCompartments();
}

void CtfShutdown() {
    ReleaseAll();
}

// --- Commands ---

void CtfEnable() {
    CtfClient& c = s_client;
    if (!c.focusDocument || FAILED(c.threadMgr->SetFocus(c.focusDocument)))
        return;
    // Set before the state is posted, because ICtfPostRecord drops records while it is false.
    c.enabled = true;
    ICtfPostState();
}

void CtfDisable() {
    CtfClient& c = s_client;
    // When the focus cannot be moved, the client stays enabled, as the text service is still on
    // the game's text.
    if (!c.emptyDocument || FAILED(c.threadMgr->SetFocus(c.emptyDocument)))
        return;
    c.enabled = false;
}

void CtfSetText(const wchar_t* text, uint32_t chars) {
    if (s_client.store)
        s_client.store->ReplaceText(text, chars);
}

void CtfSetSelection(int32_t cursor, int32_t start, int32_t end) {
    if (s_client.store)
        s_client.store->ReplaceSelection(cursor, start, end);
}

void CtfSetTextRect(const RECT& rect) {
    if (s_client.store)
        s_client.store->SetTextRect(rect);
}

void CtfSetOwnUi(bool ownUi) {
    s_client.ownUi = ownUi;
}

void CtfTerminateComposition() {
    CtfClient& c = s_client;
    // The store stops composing first and whatever happens next: a missing context or a refused
    // call below does not leave it in a composition.
    if (c.store)
        c.store->EndComposing();
    ITfContextOwnerCompositionServices* services = nullptr;
    if (!c.context || !Query(c.context, IID_ITfContextOwnerCompositionServices, &services))
        return;
    // Null asks for every composition of the context, not one chosen view.
    if (FAILED(services->TerminateComposition(nullptr)))
        LogMsg(2, "text services: the composition could not be ended");
    services->Release();
}

bool CtfKeyDown(WPARAM wParam, LPARAM lParam) {
    return OfferKey(&ITfKeystrokeMgr::TestKeyDown, &ITfKeystrokeMgr::KeyDown, wParam, lParam);
}

bool CtfKeyUp(WPARAM wParam, LPARAM lParam) {
    return OfferKey(&ITfKeystrokeMgr::TestKeyUp, &ITfKeystrokeMgr::KeyUp, wParam, lParam);
}

BOOL CtfGetMessage(MSG* msg, HWND window, UINT first, UINT last) {
    BOOL result = FALSE;
    // The HRESULT only tells whether the pump worked; the message's own answer, such as 0 for
    // WM_QUIT, comes through `result`. The system's function is called only when the pump is
    // missing or failed.
    if (s_client.messagePump && SUCCEEDED(s_client.messagePump->GetMessageW(msg, window, first, last, &result)))
        return result;
    return GetMessageW(msg, window, first, last);
}

BOOL CtfPeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove) {
    BOOL result = FALSE;
    // A pump that worked but found no message answers FALSE here and does not go on to the
    // system's call.
    if (s_client.messagePump &&
        SUCCEEDED(s_client.messagePump->PeekMessageW(msg, window, first, last, remove, &result)))
        return result;
    return PeekMessageW(msg, window, first, last, remove);
}

// --- Test hooks ---

ITextStoreACP* CtfTestAttachStore(HWND window, ITfUIElementMgr* elements) {
    CtfClient& c = s_client;
    // Ends an earlier setup; Reset then clears the shuttingDown flag that this leaves set.
    ReleaseAll();
    Reset();
    c.window = window;
    c.enabled = true;
    c.ownUi = true;
    c.store = MemNewObject<CCtfTextStore>(__FILE__, __LINE__, window, LONG(0));
    c.sink = MemNewObject<CCtfSink>(__FILE__, __LINE__);
    // The client takes its own reference below, since ReleaseAll gives one back.
    c.elementMgr = elements;
    if (elements)
        elements->AddRef();
    // This reference is the caller's; the one from creation stays with the client.
    c.store->AddRef();
    return c.store;
}

IUnknown* CtfTestSink() {
    if (!s_client.sink)
        return nullptr;
    s_client.sink->AddRef();
    // The same interface that QueryInterface answers for IUnknown.
    return static_cast<ITfUIElementSink*>(s_client.sink);
}
