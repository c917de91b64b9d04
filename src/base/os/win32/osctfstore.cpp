// The text store of osctfint.h: its references, the lock protocol and the text operations.
#include <olectl.h>

#include <cstring>

#include "base/os/win32/osctfint.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

const HRESULT CTF_E_ADVISE_LIMIT = CONNECT_E_ADVISELIMIT;  // 0x80040201

void SetInt(VARIANT* value, LONG number) {
    VariantInit(value);
    value->vt = VT_I4;
    value->lVal = number;
}

void SetBool(VARIANT* value, bool flag) {
    VariantInit(value);
    value->vt = VT_BOOL;
    value->boolVal = flag ? VARIANT_TRUE : VARIANT_FALSE;
}

int32_t Clamp(LONG value, uint32_t length) {
    if (value < 0)
        return 0;
    return uint32_t(value) > length ? int32_t(length) : int32_t(value);
}

}  // namespace

CCtfTextStore::CCtfTextStore(HWND window, LONG modeBiasAtom) : m_window(window) {
    m_text.Add(0);
    m_attrs[0].id = CTF_ATTR_MODE_BIAS;
    SetInt(&m_attrs[0].value, modeBiasAtom);
    SetInt(&m_attrs[0].defaultValue, modeBiasAtom);
    m_attrs[1].id = CTF_ATTR_ORIENTATION;
    SetInt(&m_attrs[1].value, 0);
    SetInt(&m_attrs[1].defaultValue, 0);
    m_attrs[2].id = CTF_ATTR_VERTICAL;
    SetBool(&m_attrs[2].value, false);
    SetBool(&m_attrs[2].defaultValue, false);
    for (Attr& attr : m_attrs)
        attr.requested = 0;
}

CCtfTextStore::~CCtfTextStore() {
    ICtfRelease(&m_services);
    ICtfRelease(&m_sink);
    ICtfRelease(&m_sinkIdentity);
}

STDMETHODIMP CCtfTextStore::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_ITextStoreACP))
        *out = static_cast<ITextStoreACP*>(this);
    else if (IsEqualIID(iid, IID_ITfContextOwnerCompositionSink))
        *out = static_cast<ITfContextOwnerCompositionSink*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CCtfTextStore::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CCtfTextStore::Release() {
    return ICtfDrop(this, &m_refs);
}

// --- Sink and lock ---

STDMETHODIMP CCtfTextStore::AdviseSink(REFIID iid, IUnknown* unknown, DWORD mask) {
    if (!IsEqualIID(iid, IID_ITextStoreACPSink) || !unknown)
        return E_INVALIDARG;
    IUnknown* identity = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return E_INVALIDARG;
    if (m_sinkIdentity) {
        bool same = identity == m_sinkIdentity;
        identity->Release();
        if (!same)
            return CTF_E_ADVISE_LIMIT;
        m_sinkMask = mask;
        return S_OK;
    }
    ITextStoreACPSink* sink = nullptr;
    if (FAILED(unknown->QueryInterface(IID_ITextStoreACPSink, reinterpret_cast<void**>(&sink)))) {
        identity->Release();
        return E_INVALIDARG;
    }
    m_sinkIdentity = identity;
    m_sink = sink;
    m_sinkMask = mask;
    // A sink without services still works; they are only kept for the framework's own use.
    if (FAILED(sink->QueryInterface(IID_ITextStoreACPServices, reinterpret_cast<void**>(&m_services))))
        m_services = nullptr;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::UnadviseSink(IUnknown* unknown) {
    if (!unknown || !m_sinkIdentity)
        return CONNECT_E_NOCONNECTION;
    IUnknown* identity = nullptr;
    if (FAILED(unknown->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity))))
        return CONNECT_E_NOCONNECTION;
    bool same = identity == m_sinkIdentity;
    identity->Release();
    if (!same)
        return CONNECT_E_NOCONNECTION;
    ICtfRelease(&m_services);
    ICtfRelease(&m_sink);
    ICtfRelease(&m_sinkIdentity);
    m_sinkMask = 0;
    return S_OK;
}

void CCtfTextStore::Grant(DWORD flags, HRESULT* session) {
    m_lockFlags = flags & TS_LF_READWRITE;
    HRESULT result = m_sink->OnLockGranted(m_lockFlags);
    m_lockFlags = 0;
    if (session)
        *session = result;
}

// After a lock ends: a read-write request that waited for it, then the layout the text changed.
void CCtfTextStore::Unlocked() {
    if (m_pendingWrite && m_sink) {
        m_pendingWrite = false;
        Grant(TS_LF_READWRITE, nullptr);
    }
    if (m_textChanged && m_sink) {
        m_textChanged = false;
        m_sink->OnLayoutChange(TS_LC_CHANGE, 0);
    }
}

STDMETHODIMP CCtfTextStore::RequestLock(DWORD flags, HRESULT* session) {
    if (!m_sink)
        return E_UNEXPECTED;
    if (!session)
        return E_INVALIDARG;
    if (!m_lockFlags) {
        // The sink may let go of the store while it holds the lock.
        AddRef();
        Grant(flags, session);
        Unlocked();
        Release();
        return S_OK;
    }
    if (flags & TS_LF_SYNC) {
        *session = TS_E_SYNCHRONOUS;
        return S_OK;
    }
    if (m_lockFlags == TS_LF_READ && (flags & TS_LF_READWRITE) == TS_LF_READWRITE) {
        m_pendingWrite = true;
        *session = TS_S_ASYNC;
        return S_OK;
    }
    return E_FAIL;
}

STDMETHODIMP CCtfTextStore::GetStatus(TS_STATUS* status) {
    if (!status)
        return E_INVALIDARG;
    status->dwDynamicFlags = 0;
    status->dwStaticFlags = TS_SS_REGIONS;
    return S_OK;
}

// --- Selection and text ---

// Whether `start` to `*end` lies in the text; an end of -1, the text's end, is made a position.
bool CCtfTextStore::IsRange(LONG start, LONG* end) const {
    uint32_t length = Length();
    if (*end == -1)
        *end = LONG(length);
    return start >= 0 && uint32_t(start) <= length && *end >= start && uint32_t(*end) <= length;
}

STDMETHODIMP CCtfTextStore::QueryInsert(LONG start, LONG end, ULONG, LONG* resultStart, LONG* resultEnd) {
    if (!resultStart || !resultEnd || start < 0 || start > end || uint32_t(end) > Length())
        return E_INVALIDARG;
    *resultStart = start;
    *resultEnd = end;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetSelection(ULONG index, ULONG count, TS_SELECTION_ACP* selection, ULONG* fetched) {
    if (!HasLock(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!fetched || (count && !selection))
        return E_INVALIDARG;
    *fetched = 0;
    if (index != 0 && index != ULONG(TS_DEFAULT_SELECTION))
        return E_INVALIDARG;
    if (!count)
        return S_OK;
    selection->acpStart = m_selStart;
    selection->acpEnd = m_selEnd;
    selection->style.fInterimChar = m_interim;
    if (m_interim)
        selection->style.ase = TS_AE_NONE;
    else
        selection->style.ase = m_caret == m_selStart ? TS_AE_START : TS_AE_END;
    *fetched = 1;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::SetSelection(ULONG count, const TS_SELECTION_ACP* selection) {
    if (!m_lockFlags)
        return TS_E_NOLOCK;
    if (count > 1 || (count && !selection))
        return E_INVALIDARG;
    if (!count)
        return S_OK;
    int32_t start = Clamp(selection->acpStart, Length());
    int32_t end = Clamp(selection->acpEnd, Length());
    if (start > end) {
        int32_t swap = start;
        start = end;
        end = swap;
    }
    m_selStart = start;
    m_selEnd = end;
    m_interim = selection->style.fInterimChar != FALSE;
    m_caret = selection->style.ase == TS_AE_START && !m_interim ? start : end;
    if (!m_composing)
        ICtfPostRecord(OS_MSG_IME_SELECTION, m_caret, uint32_t(m_selStart), uint32_t(m_selEnd));
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetText(LONG start, LONG end, WCHAR* plain, ULONG plainCapacity, ULONG* plainChars,
                                    TS_RUNINFO* runs, ULONG runCapacity, ULONG* runCount, LONG* next) {
    if (!HasLock(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!plainChars || !runCount || !next || (plainCapacity && !plain) || (runCapacity && !runs))
        return E_INVALIDARG;
    if (!IsRange(start, &end))
        return TS_E_INVALIDPOS;
    ULONG chars = ULONG(end - start);
    if (chars > plainCapacity)
        chars = plainCapacity;
    if (chars)
        memcpy(plain, m_text.Ptr() + start, chars * sizeof(wchar_t));
    *plainChars = chars;
    *runCount = 0;
    if (runCapacity) {
        runs[0].uCount = chars;
        runs[0].type = TS_RT_PLAIN;
        *runCount = 1;
    }
    *next = start + LONG(chars);
    return S_OK;
}

STDMETHODIMP CCtfTextStore::SetText(DWORD, LONG start, LONG end, const WCHAR* text, ULONG chars,
                                    TS_TEXTCHANGE* change) {
    if (!m_lockFlags)
        return TS_E_NOLOCK;
    TS_SELECTION_ACP selection = {start, end, {TS_AE_END, FALSE}};
    HRESULT result = SetSelection(1, &selection);
    if (FAILED(result))
        return result;
    return InsertTextAtSelection(TS_IAS_NOQUERY, text, chars, nullptr, nullptr, change);
}

STDMETHODIMP CCtfTextStore::GetFormattedText(LONG start, LONG end, IDataObject** dataObject) {
    if (!HasLock(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!dataObject)
        return E_INVALIDARG;
    *dataObject = nullptr;
    if (!IsRange(start, &end))
        return TS_E_INVALIDPOS;
    *dataObject = ICtfCreateDataObject(m_text.Ptr() + start, uint32_t(end - start));
    return *dataObject ? S_OK : E_OUTOFMEMORY;
}

void CCtfTextStore::Splice(uint32_t start, uint32_t end, const wchar_t* text, uint32_t chars) {
    uint32_t length = Length();
    uint32_t tail = length - end + 1;  // with the terminator
    uint32_t newCount = start + chars + tail;
    if (newCount > m_text.Count()) {
        m_text.SetCount(newCount);
        m_text.Move(start + chars, end, tail);
    } else {
        m_text.Move(start + chars, end, tail);
        m_text.SetCount(newCount);
    }
    if (chars)
        memcpy(m_text.Ptr() + start, text, chars * sizeof(wchar_t));
}

STDMETHODIMP CCtfTextStore::InsertTextAtSelection(DWORD flags, const WCHAR* text, ULONG chars, LONG* start,
                                                  LONG* end, TS_TEXTCHANGE* change) {
    if (!m_lockFlags)
        return TS_E_NOLOCK;
    bool queryOnly = flags & TS_IAS_QUERYONLY;
    bool noQuery = flags & TS_IAS_NOQUERY;
    if ((queryOnly && noQuery) || (noQuery && !text) || (!text && chars))
        return E_INVALIDARG;
    if (queryOnly) {
        if (!start || !end)
            return E_INVALIDARG;
        *start = m_selStart;
        *end = m_selEnd;
        return S_OK;
    }
    uint64_t newLength = uint64_t(Length()) - uint64_t(m_selEnd - m_selStart) + chars;
    if (newLength > CTF_TEXT_MAX) {
        LogMsg(2, "InsertTextAtSelection: %lu characters refused, the text would exceed %u", chars, CTF_TEXT_MAX);
        return E_INVALIDARG;
    }
    int32_t at = m_selStart;
    int32_t oldEnd = m_selEnd;
    Splice(uint32_t(at), uint32_t(oldEnd), text, chars);
    m_selEnd = at + int32_t(chars);
    m_caret = m_selEnd;
    m_textChanged = true;
    if (start)
        *start = at;
    if (end)
        *end = m_selEnd;
    if (change) {
        change->acpStart = at;
        change->acpOldEnd = oldEnd;
        change->acpNewEnd = m_selEnd;
    }
    return S_OK;
}

// --- Attributes ---

void CCtfTextStore::MarkAttrs(ULONG count, const TS_ATTRID* attrs, uint32_t requested) {
    for (ULONG i = 0; i < count; ++i) {
        for (Attr& attr : m_attrs) {
            if (IsEqualGUID(attrs[i], attr.id))
                attr.requested = requested;
        }
    }
}

STDMETHODIMP CCtfTextStore::RequestSupportedAttrs(DWORD flags, ULONG count, const TS_ATTRID* attrs) {
    if (count && !attrs)
        return E_INVALIDARG;
    MarkAttrs(count, attrs, (flags & TS_ATTR_FIND_WANT_VALUE) ? 2 : 1);
    return S_OK;
}

STDMETHODIMP CCtfTextStore::RequestAttrsAtPosition(LONG pos, ULONG count, const TS_ATTRID* attrs, DWORD) {
    if ((count && !attrs) || pos < 0 || uint32_t(pos) > Length())
        return E_INVALIDARG;
    MarkAttrs(count, attrs, 2);
    return S_OK;
}

STDMETHODIMP CCtfTextStore::RetrieveRequestedAttrs(ULONG count, TS_ATTRVAL* values, ULONG* fetched) {
    if (!fetched || (count && !values))
        return E_INVALIDARG;
    ULONG filled = 0;
    for (Attr& attr : m_attrs) {
        if (!attr.requested || filled == count)
            continue;
        TS_ATTRVAL& out = values[filled++];
        out.idAttr = attr.id;
        out.dwOverlapId = 0;
        VariantInit(&out.varValue);
        VariantCopy(&out.varValue, attr.requested == 2 ? &attr.value : &attr.defaultValue);
        attr.requested = 0;
    }
    *fetched = filled;
    return S_OK;
}

// --- Geometry ---

STDMETHODIMP CCtfTextStore::GetEndACP(LONG* end) {
    if (!m_lockFlags)
        return TS_E_NOLOCK;
    if (!end)
        return E_INVALIDARG;
    // The end of the document: ranges of a text service may reach past the selection.
    *end = LONG(Length());
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetActiveView(TsViewCookie* view) {
    if (!view)
        return E_INVALIDARG;
    *view = 0;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetTextExt(TsViewCookie, LONG, LONG, RECT* rect, BOOL* clipped) {
    if (!HasLock(TS_LF_READ))
        return TS_E_NOLOCK;
    if (!rect || !clipped)
        return E_INVALIDARG;
    if (!m_window)
        return TS_E_NOLAYOUT;
    RECT client;
    if (!GetClientRect(m_window, &client))
        return TS_E_NOLAYOUT;
    RECT text = m_textRect;
    *clipped = FALSE;
    RECT inside;
    if (!IntersectRect(&inside, &text, &client) || !EqualRect(&inside, &text)) {
        text = inside;
        *clipped = TRUE;
    }
    MapWindowPoints(m_window, HWND_DESKTOP, reinterpret_cast<POINT*>(&text), 2);
    *rect = text;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetScreenExt(TsViewCookie, RECT* rect) {
    if (!rect)
        return E_INVALIDARG;
    if (!m_window || !GetClientRect(m_window, rect))
        return TS_E_NOLAYOUT;
    MapWindowPoints(m_window, HWND_DESKTOP, reinterpret_cast<POINT*>(rect), 2);
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetWnd(TsViewCookie, HWND* window) {
    if (!window)
        return E_INVALIDARG;
    *window = m_window;
    return S_OK;
}

// --- What the game's fields have no use for ---

STDMETHODIMP CCtfTextStore::QueryInsertEmbedded(const GUID*, const FORMATETC*, BOOL* insertable) {
    if (!insertable)
        return E_INVALIDARG;
    *insertable = FALSE;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::GetEmbedded(LONG, REFGUID, REFIID, IUnknown**) {
    return E_NOTIMPL;
}

STDMETHODIMP CCtfTextStore::InsertEmbedded(DWORD, LONG, LONG, IDataObject*, TS_TEXTCHANGE*) {
    return E_NOTIMPL;
}

STDMETHODIMP CCtfTextStore::InsertEmbeddedAtSelection(DWORD, IDataObject*, LONG*, LONG*, TS_TEXTCHANGE*) {
    return E_NOTIMPL;
}

STDMETHODIMP CCtfTextStore::RequestAttrsTransitioningAtPosition(LONG, ULONG, const TS_ATTRID*, DWORD) {
    return E_NOTIMPL;
}

STDMETHODIMP CCtfTextStore::FindNextAttrTransition(LONG, LONG, ULONG, const TS_ATTRID*, DWORD, LONG*, BOOL*,
                                                   LONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CCtfTextStore::GetACPFromPoint(TsViewCookie, const POINT*, DWORD, LONG*) {
    return E_NOTIMPL;
}

// --- The client's writes ---

void CCtfTextStore::ReplaceText(const wchar_t* text, uint32_t chars) {
    if (m_lockFlags)
        return;
    if (chars > CTF_TEXT_MAX)
        chars = CTF_TEXT_MAX;
    m_lockFlags = TS_LF_READWRITE;
    m_text.SetCount(0);
    m_text.AddRange(text, chars);
    m_text.Add(0);
    m_selStart = Clamp(m_selStart, chars);
    m_selEnd = Clamp(m_selEnd, chars);
    m_caret = Clamp(m_caret, chars);
    m_lockFlags = 0;
    m_textChanged = true;
    Unlocked();
}

void CCtfTextStore::ReplaceSelection(int32_t cursor, int32_t start, int32_t end) {
    if (m_lockFlags)
        return;
    m_lockFlags = TS_LF_READWRITE;
    uint32_t length = Length();
    m_selStart = Clamp(start < end ? start : end, length);
    m_selEnd = Clamp(start < end ? end : start, length);
    m_caret = Clamp(cursor, length);
    m_lockFlags = 0;
    Unlocked();
}
