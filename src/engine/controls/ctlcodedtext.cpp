// The coded text of ctlcodedtext.h.
#include "engine/controls/ctlcodedtext.h"

#include "base/rtl/str.h"
#include "engine/frame/frtext.h"

// Keeps a coded text and its decoded form in one array, with m_decodedStart as the index where the
// shown text begins: PENDING until OnDecoded runs, 0 for plain text. A coded text of three
// characters takes four entries, so its decoded text starts at 4. PENDING is set before
// FrameDecodeText, or a result delivered during that call would be lost.
void CCtlCodedText::SetCoded(uint32_t frameId, const wchar_t* coded, uint32_t param) {
    m_text.SetCount(0);
    m_text.AddRange(coded, uint32_t(StrLen(coded)) + 1);
    m_decodedStart = PENDING;
    FrameDecodeText(frameId, coded, param);
}

void CCtlCodedText::SetPlain(const wchar_t* text, uint32_t maximum) {
    size_t length = StrLen(text);
    if (length > maximum)
        length = maximum;
    m_text.SetCount(0);
    m_text.AddRange(text, uint32_t(length));
    m_text.Add(0);
    m_decodedStart = 0;
}

void CCtlCodedText::Clear() {
    m_text.SetCount(0);
    m_decodedStart = PENDING;
}

void CCtlCodedText::OnDecoded(const wchar_t* decoded) {
    m_decodedStart = m_text.Count();
    m_text.AddRange(decoded, uint32_t(StrLen(decoded)) + 1);
}

bool CCtlCodedText::Redecode(uint32_t frameId, uint32_t param) {
    if (!m_text.Count() || m_decodedStart == 0)
        return false;
    // StrLen stops at the coded text's own terminator, so this cuts off the old decoded part.
    m_text.SetCount(uint32_t(StrLen(m_text.Ptr())) + 1);
    m_decodedStart = PENDING;
    FrameDecodeText(frameId, m_text.Ptr(), param);
    return true;
}

const wchar_t* CCtlCodedText::Shown() const {
    if (m_decodedStart == PENDING || m_decodedStart >= m_text.Count())
        return nullptr;
    return m_text.Ptr() + m_decodedStart;
}
