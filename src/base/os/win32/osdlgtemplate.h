// Dialog templates built in memory: the program carries no resource script, so its native
// dialogs (the crash dialog, the install-folder dialog) lay out their templates word by word, as
// a resource compiler would. Writes into the caller's buffer and allocates nothing, so that the
// crash dialog can use it on a failing process.
#pragma once

#include <windows.h>

// Writes the words of a dialog template into a buffer that the caller made large enough.
class COsDialogTemplate {
public:
    explicit COsDialogTemplate(WORD* words) : m_start(words), m_at(words) {}
    void Word(WORD value) { *m_at++ = value; }
    void Dword(DWORD value) {
        Word(LOWORD(value));
        Word(HIWORD(value));
    }
    // The text with its terminator.
    void Text(const wchar_t* text) {
        do
            Word(WORD(*text));
        while (*text++);
    }
    // Where the next word goes: the end of what was written.
    WORD* End() const { return m_at; }
    // Pads to a 4-byte boundary, where each control's record starts.
    void AlignDword() {
        if ((m_at - m_start) & 1)
            Word(0);
    }

private:
    WORD* m_start;
    WORD* m_at;
};
