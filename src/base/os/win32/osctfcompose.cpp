// The compositions of osctfint.h: the store's composition sink, the display attributes of the
// composition and the composition record that every finished edit posts.
#include <cstring>

#include "base/os/win32/osctfint.h"
#include "base/rtl/log.h"

namespace {

// The input-method attribute of a composition range's display attribute, IME_ATTR_OTHER when the
// text service names none the controls know.
int32_t AttributeOf(ITfReadOnlyProperty* property, TfEditCookie cookie, ITfRange* range) {
    CtfClient& client = ICtfClient();
    int32_t attribute = IME_ATTR_OTHER;
    VARIANT value;
    VariantInit(&value);
    if (FAILED(property->GetValue(cookie, range, &value)) || value.vt != VT_I4 || !client.categoryMgr ||
        !client.displayAttributeMgr) {
        VariantClear(&value);
        return attribute;
    }
    GUID guid;
    ITfDisplayAttributeInfo* info = nullptr;
    TF_DISPLAYATTRIBUTE display;
    if (SUCCEEDED(client.categoryMgr->GetGUID(TfGuidAtom(value.lVal), &guid)) &&
        SUCCEEDED(client.displayAttributeMgr->GetDisplayAttributeInfo(guid, &info, nullptr)) && info &&
        SUCCEEDED(info->GetAttributeInfo(&display)) && display.bAttr >= TF_ATTR_INPUT &&
        display.bAttr <= TF_ATTR_FIXEDCONVERTED)
        attribute = int32_t(display.bAttr);
    ICtfRelease(&info);
    VariantClear(&value);
    return attribute;
}

}  // namespace

// The extent of `range` in text positions; false (logged) when the framework's range is not one
// of this store's text.
bool CCtfTextStore::ReadExtent(ITfRange* range, LONG* start, LONG* length) const {
    if (!range)
        return false;
    ITfRangeACP* acp = nullptr;
    if (FAILED(range->QueryInterface(IID_ITfRangeACP, reinterpret_cast<void**>(&acp))) || !acp)
        return false;
    HRESULT result = acp->GetExtent(start, length);
    acp->Release();
    if (FAILED(result))
        return false;
    if (*start < 0 || *length < 0 || uint64_t(*start) + uint64_t(*length) > Length()) {
        LogMsg(2, "text services: range %ld+%ld lies outside the text of %u characters", *start, *length,
               Length());
        return false;
    }
    return true;
}

void CCtfTextStore::ClearComposition() {
    m_compositionChars = 0;
    m_composition[0] = 0;
    m_attributesRead = false;
    // The caret goes back to the selection's end, where no composition holds it any more.
    m_caret = m_selEnd;
}

STDMETHODIMP CCtfTextStore::OnStartComposition(ITfCompositionView*, BOOL* ok) {
    if (ok)
        *ok = TRUE;
    m_composing = true;
    m_attributesRead = false;
    m_caret = m_selEnd;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::OnUpdateComposition(ITfCompositionView* view, ITfRange* newRange) {
    LONG oldStart = 0;
    LONG oldLength = 0;
    LONG newStart = 0;
    LONG newLength = 0;
    ITfRange* oldRange = nullptr;
    bool haveOld = view && SUCCEEDED(view->GetRange(&oldRange)) && ReadExtent(oldRange, &oldStart, &oldLength);
    ICtfRelease(&oldRange);
    if (!ReadExtent(newRange, &newStart, &newLength))
        return S_OK;
    // The text service committed the front of its composition: the caret may not stay inside it.
    if (haveOld && newStart > oldStart && newLength < oldLength && m_selEnd < newStart) {
        m_selEnd = newStart;
        if (m_selStart > m_selEnd)
            m_selStart = m_selEnd;
    }
    uint32_t chars = uint32_t(newLength) < CTF_COMPOSITION_MAX ? uint32_t(newLength) : CTF_COMPOSITION_MAX;
    const wchar_t* text = m_text.Ptr() + newStart;
    if (chars != m_compositionChars || memcmp(text, m_composition, chars * sizeof(wchar_t))) {
        memcpy(m_composition, text, chars * sizeof(wchar_t));
        m_composition[chars] = 0;
        m_compositionChars = chars;
    }
    m_compositionStart = newStart;
    m_compositionEnd = newStart + newLength;
    return S_OK;
}

STDMETHODIMP CCtfTextStore::OnEndComposition(ITfCompositionView* view) {
    LONG start = 0;
    LONG length = 0;
    ITfRange* range = nullptr;
    bool haveRange = view && SUCCEEDED(view->GetRange(&range)) && ReadExtent(range, &start, &length);
    ICtfRelease(&range);
    if (haveRange && length > 0)
        m_selEnd = m_selStart;
    m_composing = false;
    ClearComposition();
    if (haveRange)
        m_compositionStart = m_compositionEnd = start + length;
    return S_OK;
}

void CCtfTextStore::ReadAttributes(ITfContext* context, TfEditCookie cookie) {
    if (!context || !m_compositionChars)
        return;
    ITfProperty* property = nullptr;
    IEnumTfRanges* ranges = nullptr;
    if (FAILED(context->GetProperty(CTF_PROP_ATTRIBUTE, &property)) || !property ||
        FAILED(property->EnumRanges(cookie, &ranges, nullptr)) || !ranges) {
        ICtfRelease(&property);
        return;
    }
    for (uint32_t i = 0; i < m_compositionChars; ++i)
        m_attributes[i] = IME_ATTR_OTHER;
    ITfRange* range = nullptr;
    ULONG fetched = 0;
    while (ranges->Next(1, &range, &fetched) == S_OK && fetched == 1 && range) {
        LONG start = 0;
        LONG length = 0;
        if (ReadExtent(range, &start, &length)) {
            int32_t attribute = AttributeOf(property, cookie, range);
            int64_t from = start > m_compositionStart ? start : m_compositionStart;
            int64_t to = int64_t(start) + length;
            if (to > int64_t(m_compositionStart) + m_compositionChars)
                to = int64_t(m_compositionStart) + m_compositionChars;
            for (int64_t at = from; at < to; ++at)
                m_attributes[at - m_compositionStart] = attribute;
        }
        ICtfRelease(&range);
    }
    ranges->Release();
    property->Release();
    m_attributesRead = true;
}

void CCtfTextStore::PostComposition() {
    ImeClauseRun runs[CTF_COMPOSITION_MAX];
    uint32_t runCount = 0;
    for (uint32_t i = 0; m_attributesRead && i < m_compositionChars;) {
        uint32_t end = i + 1;
        while (end < m_compositionChars && m_attributes[end] == m_attributes[i])
            ++end;
        runs[runCount++] = {m_compositionStart + int32_t(i), m_compositionStart + int32_t(end), m_attributes[i]};
        i = end;
    }
    ImeCompositionHead head = {};
    head.start = m_selStart;
    head.end = m_selEnd;
    head.cursor = m_caret;
    head.composing = m_compositionChars ? 1 : 0;
    head.korean = m_interim ? 1 : 0;
    ICtfPost(CTF_MSG_COMPOSITION, ImeMakeCompositionPayload(head, m_text.Ptr(), Length(), runs, runCount));
}

STDMETHODIMP CCtfSink::OnEndEdit(ITfContext* context, TfEditCookie cookie, ITfEditRecord*) {
    CtfClient& client = ICtfClient();
    if (client.shuttingDown || !client.store)
        return S_OK;
    client.store->ReadAttributes(context, cookie);
    client.store->PostComposition();
    return S_OK;
}
