// The text of the coded-text controls: the coded text and its terminator, followed by its decoded
// text once the text system has delivered it (message 54), or a plain text alone. Interactive
// thread only.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

class CCtlCodedText {
public:
    static const uint32_t PENDING = 0xFFFFFFFF;

    CCtlCodedText() : m_text(TEXT_CHUNK) {}

    // Stores `coded` and asks the text system to decode it for `frameId` with `param`.
    void SetCoded(uint32_t frameId, const wchar_t* coded, uint32_t param);
    // Stores at most `maximum` characters of `text` as plain text, shown at once.
    void SetPlain(const wchar_t* text, uint32_t maximum = 0xFFFFFFFF);
    // Forgets the text.
    void Clear();
    // Appends the decoded text, which is shown from now on.
    void OnDecoded(const wchar_t* decoded);
    // For a new language: a coded text drops its decoded part and is decoded again with `param`;
    // answers whether it was. Plain text stays.
    bool Redecode(uint32_t frameId, uint32_t param);

    // The shown text; null while there is none.
    const wchar_t* Shown() const;
    // The coded text, respectively the plain text; null when there is none.
    const wchar_t* Stored() const { return m_text.Count() ? m_text.Ptr() : nullptr; }
    bool IsPlain() const { return m_text.Count() && m_decodedStart == 0; }

private:
    static const uint32_t TEXT_CHUNK = 128;
    TArray<wchar_t> m_text;
    uint32_t m_decodedStart = PENDING;
};
