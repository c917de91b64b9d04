// The template list's folder paths (templatespath.h).
#include "ui/game/templates/templatespath.h"

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "client/account/accountcli.h"

// Keeps a list's folder as text and builds store names from it. Entering a folder writes its
// filtered path with a closing backslash, and going up cuts the text back to the backslash before.
// The path must be set to the root or entered before the other functions read it.
void TemplatesPathSetRoot(wchar_t* path) {
    StrCopy(path, L"\\", TEMPLATES_PATH_CHARS);
}

bool TemplatesPathIsRoot(const wchar_t* path) {
    return !StrCmp(path, L"\\");
}

bool TemplatesPathEnter(wchar_t* path, const wchar_t* dirPath) {
    wchar_t filtered[TEMPLATES_PATH_CHARS];
    if (!AccountTemplateFilterName(filtered, TEMPLATES_PATH_CHARS, dirPath))
        return false;
    // Room for the closing backslash and the terminator.
    const size_t chars = StrLen(filtered);
    // With 260 characters a filtered path of 258 just fits; 259 would need 261 and is refused
    // before path is touched.
    if (chars + 2 > TEMPLATES_PATH_CHARS)
        return false;
    StrCopy(path, filtered, TEMPLATES_PATH_CHARS);
    StrCat(path, L"\\", TEMPLATES_PATH_CHARS);
    return true;
}

void TemplatesPathParent(wchar_t* path) {
    if (TemplatesPathIsRoot(path))
        return;
    size_t chars = StrLen(path);
    ASSERT_MSG(chars && path[chars - 1] == L'\\', "subDir");
    // Without its closing backslash "Sub\Inner\" is cut after the one before, giving "Sub\".
    // "Sub\" has none left and becomes the root.
    path[--chars] = 0;
    wchar_t* previous = const_cast<wchar_t*>(StrChrR(path, L'\\'));
    if (!previous) {
        TemplatesPathSetRoot(path);
        return;
    }
    previous[1] = 0;
}

const wchar_t* TemplatesPathFilter(const wchar_t* path) {
    return TemplatesPathIsRoot(path) ? L"" : path;
}

bool TemplatesPathJoin(const wchar_t* path, const wchar_t* name, wchar_t* out, size_t outChars) {
    ASSERT_MSG(outChars, "outChars");
    // A name of dots alone would otherwise name the folder itself.
    wchar_t filtered[TEMPLATES_PATH_CHARS];
    if (!AccountTemplateFilterName(filtered, TEMPLATES_PATH_CHARS, name))
        return false;
    // Twice the size, so a full path and a full name, 259 characters each, fit with the
    // terminator.
    wchar_t joined[2 * TEMPLATES_PATH_CHARS];
    StrCopy(joined, TemplatesPathFilter(path), TEMPLATES_PATH_CHARS);
    StrCat(joined, filtered, 2 * TEMPLATES_PATH_CHARS);
    return AccountTemplateFilterName(out, outChars, joined);
}
