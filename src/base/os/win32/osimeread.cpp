// The input-method layer of osime.h: the reading strings of the listed Chinese input methods.
#include "base/os/win32/osimeint.h"

namespace {

const UINT IME_READING_CHARS_MAX = 255;

}  // namespace

void* IImeReadReading() {
    ImeState& ime = IImeState();
    // Input methods without "GetReadingString" keep their reading in private context data whose
    // layout is theirs alone: nothing is read there and the reading stays empty.
    if (!ime.getReading)
        return ImeMakeReadingPayload(false, nullptr, 0, -1);
    HIMC context = IImeGetContext();
    INT error = -1;
    BOOL vertical = FALSE;
    UINT maxChars = 0;
    UINT chars = ime.getReading(context, 0, nullptr, &error, &vertical, &maxChars);
    if (chars > IME_READING_CHARS_MAX)
        chars = IME_READING_CHARS_MAX;
    wchar_t text[IME_READING_CHARS_MAX + 1] = {};
    if (chars) {
        UINT read = ime.getReading(context, chars, text, &error, &vertical, &maxChars);
        chars = read < chars ? read : chars;
    }
    IImeReleaseContext(context);
    int32_t errorPos = error >= 0 && UINT(error) < chars ? error : -1;
    return ImeMakeReadingPayload(!vertical, text, chars, errorPos);
}
