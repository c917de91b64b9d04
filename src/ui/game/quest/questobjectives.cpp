// QuestObjectivesParse of questobjectives.h.
#include "ui/game/quest/questobjectives.h"

#include <cwctype>

#include "base/rtl/assertion.h"

namespace {

// The length of the marker at `at` ("{s}" or "{sc}" in any case), 0 when none starts there.
uint32_t MarkerLength(const wchar_t* at, bool* completed) {
    if (at[0] != L'{' || std::towlower(at[1]) != L's')
        return 0;
    if (at[2] == L'}') {
        *completed = false;
        return 3;
    }
    if (std::towlower(at[2]) == L'c' && at[3] == L'}') {
        *completed = true;
        return 4;
    }
    return 0;
}

}  // namespace

void QuestObjectivesParse(const wchar_t* text, QuestObjectiveLineFunc onLine, void* user) {
    ASSERT(text && onLine);
    const wchar_t* cursor = text;
    while (*cursor) {
        bool completed = false;
        cursor += MarkerLength(cursor, &completed);
        if (!*cursor)
            return;
        // The search starts after the line's first character, so a '{' that opens no marker
        // still makes progress and stays in its line.
        const wchar_t* end = cursor + 1;
        while (*end && *end != L'{')
            ++end;
        onLine({cursor, uint32_t(end - cursor), completed}, user);
        cursor = end;
    }
}
