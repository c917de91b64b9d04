// The data object of osctfint.h: the text of a range, handed to the framework as Unicode text.
#include <cstring>

#include "base/os/win32/osctfint.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

class CCtfDataObject : public IDataObject {
public:
    explicit CCtfDataObject(HGLOBAL text, SIZE_T bytes) : m_text(text), m_bytes(bytes) {}
    ~CCtfDataObject() { GlobalFree(m_text); }

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_INVALIDARG;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IDataObject)) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = static_cast<IDataObject*>(this);
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++m_refs; }
    STDMETHODIMP_(ULONG) Release() override { return ICtfDrop(this, &m_refs); }

    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium)
            return E_INVALIDARG;
        HRESULT result = QueryGetData(format);
        if (FAILED(result))
            return result;
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE | GMEM_ZEROINIT, m_bytes);
        if (!block)
            return E_OUTOFMEMORY;
        if (!CopyInto(block)) {
            GlobalFree(block);
            return E_OUTOFMEMORY;
        }
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = block;
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }

    STDMETHODIMP GetDataHere(FORMATETC* format, STGMEDIUM* medium) override {
        if (!medium)
            return E_INVALIDARG;
        HRESULT result = QueryGetData(format);
        if (FAILED(result))
            return result;
        if (medium->tymed != TYMED_HGLOBAL || !medium->hGlobal)
            return DV_E_TYMED;
        if (GlobalSize(medium->hGlobal) < m_bytes)
            return STG_E_MEDIUMFULL;
        return CopyInto(medium->hGlobal) ? S_OK : E_OUTOFMEMORY;
    }

    STDMETHODIMP QueryGetData(FORMATETC* format) override {
        if (!format)
            return E_INVALIDARG;
        if (format->cfFormat != CF_UNICODETEXT)
            return DV_E_FORMATETC;
        if (format->dwAspect != DVASPECT_CONTENT)
            return DV_E_DVASPECT;
        if (format->lindex != -1)
            return DV_E_LINDEX;
        if (!(format->tymed & TYMED_HGLOBAL))
            return DV_E_TYMED;
        return S_OK;
    }

    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC* in, FORMATETC* out) override {
        if (!in || !out)
            return E_INVALIDARG;
        *out = *in;
        out->ptd = nullptr;
        return DATA_S_SAMEFORMATETC;
    }

    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    bool CopyInto(HGLOBAL block) const {
        void* to = GlobalLock(block);
        if (!to)
            return false;
        memcpy(to, m_text, m_bytes);
        GlobalUnlock(block);
        return true;
    }

    ULONG m_refs = 1;
    HGLOBAL m_text;  // fixed memory: the handle is the address
    SIZE_T m_bytes;
};

}  // namespace

IDataObject* ICtfCreateDataObject(const wchar_t* text, uint32_t chars) {
    SIZE_T bytes = (SIZE_T(chars) + 1) * sizeof(wchar_t);
    HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, bytes);
    if (!block)
        return nullptr;
    if (chars)
        memcpy(block, text, chars * sizeof(wchar_t));
    return MemNewObject<CCtfDataObject>(__FILE__, __LINE__, block, bytes);
}
