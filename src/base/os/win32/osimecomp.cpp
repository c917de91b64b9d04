// The input-method layer of osime.h: the composition spliced into the focused field's text.
#include <cstring>

#include "base/os/win32/osimeint.h"
#include "base/rtl/log.h"

namespace {

const uint32_t IME_COMPOSITION_CHARS_MAX = 255;
// Clause boundaries the manager may answer: one more than the runs kept.
const uint32_t IME_CLAUSE_BOUNDARIES_MAX = IME_MAX_CLAUSE_RUNS + 1;

// The string `index` of the current context, at most 255 characters; its length, or -1 when the
// manager has none.
int32_t ReadString(HIMC context, DWORD index, wchar_t* text) {
    ImeImm& imm = IImeImm();
    if (!context || !imm.getCompositionString)
        return -1;
    LONG bytes = imm.getCompositionString(context, index, text, IME_COMPOSITION_CHARS_MAX * sizeof(wchar_t));
    if (bytes < 0)
        return -1;
    uint32_t chars = uint32_t(bytes) / sizeof(wchar_t);
    // A longer string was cut by the buffer already; an answer larger than the buffer is the
    // manager's fault and counts as what fits.
    return int32_t(chars < IME_COMPOSITION_CHARS_MAX ? chars : IME_COMPOSITION_CHARS_MAX);
}

// One run per clause of a Japanese composition of `chars` characters placed at `start`. Clause
// boundaries that run backwards or past the string are the manager's fault: no runs then.
void ReadClauses(HIMC context, int32_t start, uint32_t chars, ImeComposition* composition) {
    ImeImm& imm = IImeImm();
    composition->runCount = 0;
    uint8_t attributes[IME_COMPOSITION_CHARS_MAX] = {};
    uint32_t clauses[IME_CLAUSE_BOUNDARIES_MAX] = {};
    LONG attributeBytes = imm.getCompositionString(context, GCS_COMPATTR, attributes, sizeof(attributes));
    LONG clauseBytes = imm.getCompositionString(context, GCS_COMPCLAUSE, clauses, sizeof(clauses));
    if (attributeBytes < 0 || clauseBytes < 0)
        return;
    uint32_t boundaries = uint32_t(clauseBytes) / sizeof(uint32_t);
    if (boundaries > IME_CLAUSE_BOUNDARIES_MAX)
        boundaries = IME_CLAUSE_BOUNDARIES_MAX;
    for (uint32_t i = 0; i + 1 < boundaries; ++i) {
        if (clauses[i] > clauses[i + 1] || clauses[i + 1] > chars) {
            LogMsg(1, "Ime: composition clauses run past the composition (%u of %u)", clauses[i + 1], chars);
            composition->runCount = 0;
            return;
        }
        uint32_t at = clauses[i];
        int32_t attribute = at < uint32_t(attributeBytes) && attributes[at] < IME_ATTR_OTHER ? attributes[at] : IME_ATTR_OTHER;
        composition->runs[composition->runCount++] = {start + int32_t(at), start + int32_t(clauses[i + 1]), attribute};
    }
}

// Splices `chars` units of `text` over start..end of the composition text, start..end clamped to
// the text first; afterwards start..end is the spliced text.
void Splice(ImeComposition* composition, const wchar_t* text, uint32_t chars) {
    TArray<wchar_t>& buffer = composition->text;
    int32_t length = int32_t(buffer.Count() - 1);
    int32_t start = composition->start < 0 ? 0 : composition->start > length ? length : composition->start;
    int32_t end = composition->end < start ? start : composition->end > length ? length : composition->end;
    uint32_t tail = uint32_t(length - end) + 1;  // with the terminator
    uint32_t newCount = uint32_t(start) + chars + tail;
    if (newCount > buffer.Count()) {
        buffer.SetCount(newCount);
        buffer.Move(uint32_t(start) + chars, uint32_t(end), tail);
    } else {
        buffer.Move(uint32_t(start) + chars, uint32_t(end), tail);
        buffer.SetCount(newCount);
    }
    if (chars)
        memcpy(buffer.Ptr() + start, text, chars * sizeof(wchar_t));
    composition->start = start;
    composition->end = start + int32_t(chars);
}

}  // namespace

void IImeUpdateComposition(uint32_t flags) {
    ImeState& ime = IImeState();
    ImeComposition* composition = ime.composition;
    if (!composition)
        return;
    HIMC context = IImeGetContext();
    wchar_t text[IME_COMPOSITION_CHARS_MAX];
    if (flags & GCS_RESULTSTR) {
        int32_t chars = ReadString(context, GCS_RESULTSTR, text);
        if (chars >= 0) {
            Splice(composition, text, uint32_t(chars));
            composition->start = composition->end;
            composition->cursor = composition->end;
            composition->composing = 0;
            composition->runCount = 0;
        }
    }
    if (flags & GCS_COMPSTR) {
        int32_t chars = ReadString(context, GCS_COMPSTR, text);
        if (chars >= 0 && ime.language == IME_LANG_CHT && !ime.description.listed) {
            // This input method shows its reading as the composition: the game draws it as one.
            OsInputMsg reading = {ime.window, IME_MSG_READING, 0, 0,
                                  ImeMakeReadingPayload(true, text, uint32_t(chars), -1)};
            OsInputPost(reading);
        } else if (chars >= 0) {
            LONG cursor = IImeImm().getCompositionString(context, GCS_CURSORPOS, nullptr, 0);
            if (cursor < 0 || cursor > chars)
                cursor = chars;
            Splice(composition, text, uint32_t(chars));
            composition->cursor = composition->start + cursor;
            composition->composing = 1;
            composition->korean = ime.language == IME_LANG_KOR;
            composition->runCount = 0;
            if (ime.language == IME_LANG_JPN)
                ReadClauses(context, composition->start, uint32_t(chars), composition);
        }
    }
    IImeReleaseContext(context);
}

void* IImeMakeComposition(bool ending) {
    ImeComposition* composition = IImeState().composition;
    if (!composition)
        return nullptr;
    if (ending) {
        composition->start = composition->end;
        composition->cursor = 0;
        composition->composing = 0;
        composition->korean = 0;
        composition->runCount = 0;
    }
    ImeCompositionHead head = {composition->start, composition->end, composition->cursor, composition->composing,
                               composition->korean, 0, 0, 0};
    return ImeMakeCompositionPayload(head, composition->text.Ptr(), composition->text.Count() - 1, composition->runs,
                                     composition->runCount);
}
