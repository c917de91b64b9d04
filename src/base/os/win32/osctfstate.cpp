// The input-method state of osctfint.h: watched compartments, profile activation and the state
// record.
#include "base/os/win32/osctfint.h"
#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// The 32-bit value of compartment `id`; 0 when it is unset or the text service stored something
// else there.
uint32_t CompartmentValue(REFGUID id) {
    CtfClient& client = ICtfClient();
    ITfCompartment* compartment = nullptr;
    if (!client.compartmentMgr || FAILED(client.compartmentMgr->GetCompartment(id, &compartment)) ||
        !compartment)
        return 0;
    VARIANT value;
    VariantInit(&value);
    uint32_t result = 0;
    if (compartment->GetValue(&value) == S_OK) {
        if (value.vt == VT_I4)
            result = uint32_t(value.lVal);
        else if (value.vt != VT_EMPTY)
            LogMsg(2, "text services: a compartment holds a value of type %u, not a 32-bit integer", value.vt);
    }
    VariantClear(&value);
    compartment->Release();
    return result;
}

void OnCompartmentChange(void*, REFGUID) {
    ICtfPostState();
}

}  // namespace

// --- Compartment sink ---

CCtfCompartmentSink::~CCtfCompartmentSink() {
    ASSERT_MSG(!m_watched.Count(), "every compartment is unadvised before its sink goes");
}

STDMETHODIMP CCtfCompartmentSink::QueryInterface(REFIID iid, void** out) {
    if (!out)
        return E_INVALIDARG;
    if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_ITfCompartmentEventSink)) {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    *out = static_cast<ITfCompartmentEventSink*>(this);
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CCtfCompartmentSink::AddRef() {
    return ++m_refs;
}

STDMETHODIMP_(ULONG) CCtfCompartmentSink::Release() {
    return ICtfDrop(this, &m_refs);
}

STDMETHODIMP CCtfCompartmentSink::OnChange(REFGUID compartment) {
    m_proc(m_user, compartment);
    return S_OK;
}

bool CCtfCompartmentSink::Advise(ITfCompartmentMgr* manager, REFGUID id) {
    Watched watched = {id, nullptr, TF_INVALID_COOKIE};
    if (!manager || FAILED(manager->GetCompartment(id, &watched.compartment)) || !watched.compartment)
        return false;
    ITfSource* source = nullptr;
    if (SUCCEEDED(watched.compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source))) &&
        source) {
        if (FAILED(source->AdviseSink(IID_ITfCompartmentEventSink, static_cast<ITfCompartmentEventSink*>(this),
                                      &watched.cookie)))
            watched.cookie = TF_INVALID_COOKIE;
        source->Release();
    }
    if (watched.cookie == TF_INVALID_COOKIE) {
        watched.compartment->Release();
        return false;
    }
    m_watched.Add(watched);
    return true;
}

void CCtfCompartmentSink::UnadviseAll() {
    for (Watched& watched : m_watched) {
        ITfSource* source = nullptr;
        if (SUCCEEDED(watched.compartment->QueryInterface(IID_ITfSource, reinterpret_cast<void**>(&source))) &&
            source) {
            source->UnadviseSink(watched.cookie);
            source->Release();
        }
        watched.compartment->Release();
    }
    m_watched.SetCount(0);
}

void ICtfAdviseCompartments() {
    CtfClient& client = ICtfClient();
    if (!client.compartmentMgr)
        return;
    if (!client.compartments)
        client.compartments = MemNewObject<CCtfCompartmentSink>(__FILE__, __LINE__, OnCompartmentChange, nullptr);
    client.compartments->UnadviseAll();
    if (!client.compartments->Advise(client.compartmentMgr, CTF_COMPARTMENT_OPENCLOSE) ||
        !client.compartments->Advise(client.compartmentMgr, CTF_COMPARTMENT_KOREAN))
        LogMsg(2, "text services: the open-state compartments could not be watched");
}

// --- State ---

void ICtfPostState() {
    CtfClient& client = ICtfClient();
    uint32_t open = client.language == IME_LANG_KOR ? CompartmentValue(CTF_COMPARTMENT_KOREAN) == 1
                                                    : CompartmentValue(CTF_COMPARTMENT_OPENCLOSE);
    ICtfPostRecord(OS_MSG_IME_STATE, 1, open, client.language);
}

STDMETHODIMP CCtfSink::OnActivated(DWORD type, LANGID language, REFCLSID, REFGUID category, REFGUID profile,
                                   HKL, DWORD flags) {
    CtfClient& client = ICtfClient();
    if (!(flags & TF_IPSINK_FLAG_ACTIVE) || client.shuttingDown)
        return S_OK;
    if (type == TF_PROFILETYPE_KEYBOARDLAYOUT) {
        client.language = IME_LANG_NONE;
        ICtfPostState();
        return S_OK;
    }
    if (type != TF_PROFILETYPE_INPUTPROCESSOR || !IsEqualGUID(category, CTF_CATEGORY_KEYBOARD))
        return S_OK;
    client.language = ImeLanguageOf(language);
    client.flagB = !IsEqualGUID(profile, CTF_PROFILE_NO_FLAG_B);
    ICtfAdviseCompartments();
    ICtfPostState();
    return S_OK;
}
