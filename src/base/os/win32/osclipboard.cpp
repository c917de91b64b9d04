/*
 * Copies Unicode text between the Windows clipboard and the program's memory, opening and closing
 * the clipboard within each call. Reading copies out of the clipboard's own block while it is
 * locked, and adds the terminator on every path. Writing fills a new block and gives it away.
 */
#include "base/os/win32/osclipboard.h"

#include <windows.h>

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"

const wchar_t* OsClipboardGetText(uint32_t maxChars, TArray<wchar_t>* text) {
    ASSERT(maxChars);
    ASSERT(text);
    ASSERT(!text->Count());
    if (IsClipboardFormatAvailable(CF_UNICODETEXT) && OpenClipboard(nullptr)) {
        HANDLE data = GetClipboardData(CF_UNICODETEXT);
        const wchar_t* locked = data ? static_cast<const wchar_t*>(GlobalLock(data)) : nullptr;
        if (locked) {
            // Another program's block need not be terminated: never read past its size.
            size_t blockChars = GlobalSize(data) / sizeof(wchar_t);
            // One place is kept for the terminator: maxChars 50 takes at most 49 characters, and 1
            // takes none.
            size_t limit = maxChars - 1 < blockChars ? maxChars - 1 : blockChars;
            uint32_t count = 0;
            while (count < limit && locked[count])
                ++count;
            text->AddRange(locked, count);
            GlobalUnlock(data);
        }
        CloseClipboard();
    }
    // Reached after a failure too, which then reads as an empty string.
    text->Add(0);
    return text->Ptr();
}

void OsClipboardSetText(const wchar_t* text) {
    ASSERT(text);
    if (!OpenClipboard(nullptr))
        return;
    if (EmptyClipboard()) {
        size_t bytes = StrBytes(text);
        // SetClipboardData requires movable memory.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, bytes);
        void* locked = block ? GlobalLock(block) : nullptr;
        if (locked) {
            std::memcpy(locked, text, bytes);
            GlobalUnlock(block);
            // The clipboard owns the block once it takes it.
            if (!SetClipboardData(CF_UNICODETEXT, block))
                GlobalFree(block);
        } else if (block) {
            GlobalFree(block);
        }
    }
    CloseClipboard();
}
