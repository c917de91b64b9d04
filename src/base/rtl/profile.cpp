/*
 * Parses, queries, edits and saves settings text made of [section] headings and lines of a key
 * with comma-separated values. Adding a file only opens and queues it; the next operation that
 * goes through GetProfile parses the queued files in order, so a later file replaces values that
 * an earlier one set. A lookup goes from the section table to that section's key table and then to
 * an indexed value. Enumerators walk the same tables, and saving writes them out as text that the
 * parser can read.
 */
#include "base/rtl/profile.h"

#include <cstddef>
#include <cwchar>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/rtl/file.h"
#include "base/rtl/hash.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"

namespace {

// Each written piece is formatted into this many characters and cut to one less.
const size_t PROFILE_PIECE_CHARS = 4096;
// The Unicode byte order mark: the parser refuses a file that doesn't start with it, and
// ProfileSave writes it first.
const wchar_t PROFILE_MARK = 0xFEFF;

// What a handle of this module designates, told apart since their handles all take any key.
const uint32_t PROFILE_OBJECT_PROFILE = 1;
const uint32_t PROFILE_OBJECT_SECTION_ENUM = 2;
const uint32_t PROFILE_OBJECT_KEY_ENUM = 3;

// One key of a section. Its values are addressed by index, and it may have none at all when its
// line had no '=' or nothing after it.
struct ProfKey {
    THashKeyStrI key;  // the name, owned
    THashLink<ProfKey> link;
    TFArray<wchar_t*> values;  // heap strings or null
};

struct ProfSection {
    ProfSection() { keys.SetLinkOffset(int32_t(offsetof(ProfKey, link))); }
    THashKeyStrI key;  // the name, owned
    THashLink<ProfSection> link;
    THashTable<ProfKey, THashKeyStrI> keys;
};

// The common base that lets ProfObjectGet check which kind of object a handle designates before a
// caller casts it to the derived class.
class CProfObject : public CHandleObject {
public:
    explicit CProfObject(uint32_t type) : m_type(type) {}
    const uint32_t m_type;
};

class CProfile : public CProfObject {
public:
    CProfile() : CProfObject(PROFILE_OBJECT_PROFILE) {
        m_sections.SetLinkOffset(int32_t(offsetof(ProfSection, link)));
    }
    ~CProfile() override;

    THashTable<ProfSection, THashKeyStrI> m_sections;
    TArray<HFile> m_pending;  // added, not yet parsed
};

// A cursor over the sections of a profile, or over the keys of one section.
class CProfEnum : public CProfObject {
public:
    // The reference keeps the sections and keys that the cursor points at alive for as long as the
    // enumerator exists.
    CProfEnum(uint32_t type, CProfile* profile) : CProfObject(type), m_profile(profile) { profile->AddRef(); }
    ~CProfEnum() override { m_profile->Release(); }

    CProfile* m_profile;
    ProfSection* m_section = nullptr;  // the next section, or the section whose keys are enumerated
    ProfKey* m_key = nullptr;          // the next key
};

// Copies text that need not be terminated, such as a slice of a file, and terminates the copy. The
// caller owns the result and releases it with MemFree.
wchar_t* CopyRange(const wchar_t* text, size_t chars) {
    wchar_t* copy = static_cast<wchar_t*>(MemAlloc((chars + 1) * sizeof(wchar_t), 0, __FILE__, __LINE__));
    for (size_t i = 0; i < chars; ++i)
        copy[i] = text[i];
    copy[chars] = 0;
    return copy;
}

// Frees a key that has already been removed from its table, as the link lies inside the key.
void FreeKey(ProfKey* key) {
    for (wchar_t* value : key->values)
        MemFree(value);
    MemFree(const_cast<wchar_t*>(key->key.m_str));
    MemDeleteObject(key);
}

void FreeSection(ProfSection* section) {
    while (ProfKey* key = section->keys.Head()) {
        section->keys.Remove(key);
        FreeKey(key);
    }
    MemFree(const_cast<wchar_t*>(section->key.m_str));
    MemDeleteObject(section);
}

CProfile::~CProfile() {
    // Files that were added but never parsed still have open handles.
    for (HFile file : m_pending)
        HandleClose(file);
    while (ProfSection* section = m_sections.Head()) {
        m_sections.Remove(section);
        FreeSection(section);
    }
}

// The section named by `chars` characters of `name`, created when missing.
ProfSection* TakeSection(CProfile* profile, const wchar_t* name, size_t chars) {
    // The name may be a slice in the middle of a file's text, so it is copied first to give Find a
    // terminated string. The copy either becomes the new section's name or is freed.
    wchar_t* copy = CopyRange(name, chars);
    if (ProfSection* section = profile->m_sections.Find(copy)) {
        MemFree(copy);
        return section;
    }
    ProfSection* section = MemNewObject<ProfSection>(__FILE__, __LINE__);
    section->key.m_str = copy;
    profile->m_sections.Add(section, StrHashI(copy));
    return section;
}

// Works like TakeSection. A key met again yields the existing record, so its values merge by
// index: k=a,b,c followed by k=x leaves x,b,c.
ProfKey* TakeKey(ProfSection* section, const wchar_t* name, size_t chars) {
    wchar_t* copy = CopyRange(name, chars);
    if (ProfKey* key = section->keys.Find(copy)) {
        MemFree(copy);
        return key;
    }
    ProfKey* key = MemNewObject<ProfKey>(__FILE__, __LINE__);
    key->key.m_str = copy;
    section->keys.Add(key, StrHashI(copy));
    return key;
}

// Stores `chars` characters of `value` (null: a null value) at `index`, growing the array with nulls.
void StoreValue(ProfKey* key, uint32_t index, const wchar_t* value, size_t chars) {
    uint32_t count = key->values.Count();
    // Writing index 3 when there is one value grows the array to 4 and nulls slots 1 to 3, so the
    // free below and later lookups never see an unset pointer.
    if (index >= count) {
        key->values.SetCount(index + 1);
        key->values.ZeroRange(count, index + 1 - count);
    }
    MemFree(key->values[index]);
    key->values[index] = value ? CopyRange(value, chars) : nullptr;
}

// --- The parser ---

bool IsSpace(wchar_t ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

// Leaves out line ends, unlike IsSpace: trimming around keys and values must not run on into the
// next line.
bool IsBlank(wchar_t ch) {
    return ch == ' ' || ch == '\t';
}

bool IsLineEnd(wchar_t ch) {
    return ch == '\r' || ch == '\n';
}

// The text after the mark, read character by character; a 0 character ends it like its end does.
class CProfParser {
public:
    CProfParser(CProfile* profile, const wchar_t* text, size_t chars)
        : m_profile(profile), m_text(text), m_chars(chars) {}

    void Run() {
        // The length is tested first, so an empty file is refused without reading its text.
        if (!m_chars || m_text[0] != PROFILE_MARK) {
            LogMsg(2, "Profile: Invalid unicode file");
            return;
        }
        m_pos = 1;
        for (;;) {
            // This also passes over the line end at which a key, value or comment stopped.
            while (IsSpace(At(m_pos)))
                ++m_pos;
            wchar_t ch = At(m_pos);
            if (!ch)
                return;
            if (IsCommentStart(m_pos))
                SkipLine();
            else if (ch == '[')
                ReadSection();
            else
                ReadKey();
        }
    }

private:
    // Positions past the end read as 0, so the scanning loops need no bounds check of their own.
    wchar_t At(size_t pos) const { return pos < m_chars ? m_text[pos] : 0; }

    // ';' starts a comment as the first character after the mark or after white space.
    bool IsCommentStart(size_t pos) const { return At(pos) == ';' && (pos == 1 || IsSpace(m_text[pos - 1])); }

    void SkipLine() {
        while (At(m_pos) && !IsLineEnd(At(m_pos)))
            ++m_pos;
    }

    // Reads the heading up to ']' or the line end, keeping blanks in the name. Text after ']' on
    // the same line goes back to Run, so "[a] b=1" sets b in section a.
    void ReadSection() {
        size_t start = ++m_pos;
        while (At(m_pos) && At(m_pos) != ']' && !IsLineEnd(At(m_pos)))
            ++m_pos;
        m_section = TakeSection(m_profile, m_text + start, m_pos - start);
        if (At(m_pos) == ']')
            ++m_pos;
    }

    void ReadKey() {
        size_t start = m_pos;
        // A ';' inside a name belongs to it: "a;b=1" sets key "a;b", while "a ;b=1" gives key "a"
        // without values and leaves the rest as a comment.
        while (At(m_pos) && At(m_pos) != '=' && !IsLineEnd(At(m_pos)) && !IsCommentStart(m_pos))
            ++m_pos;
        size_t end = m_pos;
        while (end > start && IsBlank(m_text[end - 1]))
            --end;
        // Keys ahead of a file's first heading go to a section with a zero-length name.
        if (!m_section)
            m_section = TakeSection(m_profile, L"", 0);
        // The key is created even if no '=' follows; enumeration then lists it, but its lookups
        // yield the default.
        ProfKey* key = TakeKey(m_section, m_text + start, end - start);
        if (At(m_pos) != '=')
            return;
        ++m_pos;
        for (uint32_t index = 0;; ++index) {
            if (!ReadValue(key, index))
                return;
        }
    }

    // Reads value `index` and stores it; answers whether a ',' follows it.
    bool ReadValue(ProfKey* key, uint32_t index) {
        while (IsBlank(At(m_pos)))
            ++m_pos;
        TArray<wchar_t> value;
        uint32_t kept = 0;  // white space after the value, outside quotes, is dropped
        bool quoted = false;
        for (wchar_t ch; (ch = At(m_pos)) != 0; ++m_pos) {
            // Inside quotes commas, semicolons and line ends are content, so a value can span
            // lines. Dropping '\r' turns a CR LF pair into a single '\n'.
            if (quoted) {
                if (ch == '"')
                    quoted = false;
                else if (ch != '\r')
                    kept = value.Add(ch) + 1;
                continue;
            }
            if (ch == '"') {
                quoted = true;
                // Keeps blanks that stand between earlier text and the opening quote: a "b"
                // becomes a b, without the quotes.
                kept = value.Count();
                continue;
            }
            if (ch == ',' || IsLineEnd(ch) || IsCommentStart(m_pos))
                break;
            // Add returns the new element's index, so one more is the count. For "a b  ;note" five
            // characters are added but kept stays at 3, which stores "a b".
            uint32_t count = value.Add(ch) + 1;
            if (!IsBlank(ch))
                kept = count;
        }
        // "k=a,,b" stores three values with an empty one in the middle, while "k=a," stores only
        // the first. The literal below stands in for a null Ptr(), which StoreValue would take as
        // a null value instead of an empty one.
        bool more = At(m_pos) == ',';
        // An empty value is kept only when another follows it.
        if (more || kept)
            StoreValue(key, index, value.Ptr() ? value.Ptr() : L"", kept);
        // Only the comma is consumed; a line end or comment start is left for Run.
        if (more)
            ++m_pos;
        return more;
    }

    CProfile* m_profile;
    const wchar_t* m_text;
    size_t m_chars;
    size_t m_pos = 0;
    // Null until the file's first heading or key. Each file gets a new parser, so a section
    // doesn't carry over from one file to the next.
    ProfSection* m_section = nullptr;
};

// --- Handles ---

CProfObject* ProfObjectGet(HHandle handle, uint32_t type) {
    CProfObject* object = static_cast<CProfObject*>(HandleGet(handle, 0));
    // A handle of another kind is fatal, but a null object passes through for the caller to judge.
    ASSERT_MSG(!object || object->m_type == type, "type");
    return object;
}

// Parses the files added since the last operation, in the order they were added.
void ParsePending(CProfile* profile) {
    for (HFile file : profile->m_pending) {
        uint32_t bytes = 0;
        const wchar_t* text = FileLockText(file, &bytes);
        // The division drops an incomplete character at the end of the file.
        CProfParser(profile, text, bytes / sizeof(wchar_t)).Run();
        // The text can be released now because the parser stored copies of all names and values.
        FileUnlockData(file, text);
        HandleClose(file);
    }
    // The handles are closed, so they must leave the list before the next operation or the
    // destructor would close them again.
    profile->m_pending.SetCount(0);
}

// The common entry for reading, changing, saving and enumerating: it insists on a profile and
// brings its tables up to date. `text` is the message of the assertion.
CProfile* GetProfile(HProfile handle, const char* text) {
    CProfile* profile = static_cast<CProfile*>(ProfObjectGet(handle, PROFILE_OBJECT_PROFILE));
    ASSERT_MSG(profile, text);
    ParsePending(profile);
    return profile;
}

// Looks up without creating anything, unlike TakeSection and TakeKey, so reading a missing setting
// leaves the profile unchanged.
ProfKey* FindKey(CProfile* profile, const wchar_t* section, const wchar_t* key) {
    ASSERT_MSG(section, "sectionStr");
    ASSERT_MSG(key, "keyStr");
    ProfSection* found = profile->m_sections.Find(section);
    return found ? found->keys.Find(key) : nullptr;
}

// The stored value, or null when it is missing, null or empty.
const wchar_t* FindValue(HProfile handle, const wchar_t* section, const wchar_t* key, uint32_t index) {
    ProfKey* found = FindKey(GetProfile(handle, "profile"), section, key);
    if (!found || index >= found->values.Count())
        return nullptr;
    const wchar_t* value = found->values[index];
    return value && value[0] ? value : nullptr;
}

// Checks the end of a numeric conversion of `value`; answers whether anything was converted.
bool CheckConverted(const wchar_t* section, const wchar_t* key, const wchar_t* value, const wchar_t* end,
                    const wchar_t* typeWord) {
    // Nothing was converted, so the caller falls back to its default.
    if (end == value) {
        LogMsgUnicode(2, L"The profile string [%s]:%s:'%s' is not a valid %s.", section, key, value, typeWord);
        return false;
    }
    // White space after the number is fine. Anything else is only logged and the number still
    // counts: as a float, "1.5x" gives 1.5.
    for (; *end; ++end) {
        if (!std::wcschr(L"\t\n\v\f\r ", *end)) {
            LogMsgUnicode(1, L"The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.",
                          section, key, value);
            break;
        }
    }
    return true;
}

// The value converted by `convert` (which sets where it stopped), or the default when it is missing
// or does not convert.
template <class T, class Convert>
T GetNumber(HProfile profile, const wchar_t* section, const wchar_t* key, T defaultValue, uint32_t index,
            const wchar_t* typeWord, Convert convert) {
    const wchar_t* value = FindValue(profile, section, key, index);
    if (!value)
        return defaultValue;
    // Starting at the value itself means that a conversion which leaves `end` alone counts as
    // failed.
    const wchar_t* end = value;
    T result = convert(value, &end);
    return CheckConverted(section, key, value, end, typeWord) ? result : defaultValue;
}

// Adds the characters without their terminator, so that successive pieces join into one text.
void Append(TArray<wchar_t>* out, const wchar_t* text) {
    out->AddRange(text, uint32_t(StrLen(text)));
}

// Appends one formatted piece, cut to what its buffer holds.
void AppendPiece(TArray<wchar_t>* out, const wchar_t* format, const wchar_t* text) {
    wchar_t piece[PROFILE_PIECE_CHARS];
    StrPrintf(piece, PROFILE_PIECE_CHARS, format, text);
    Append(out, piece);
}

}  // namespace

HProfile ProfileCreate() {
    return HandleCreate(MemNewObject<CProfile>(__FILE__, __LINE__), "HProfile", 0, nullptr, nullptr);
}

// A file that can't be opened is reported here, but one without the leading mark only shows up in
// the log when it is parsed. The file stays open until then. A null profile gives false here
// instead of an assertion.
bool ProfileAddFile(HProfile profile, const wchar_t* path) {
    CProfile* object = static_cast<CProfile*>(ProfObjectGet(profile, PROFILE_OBJECT_PROFILE));
    ASSERT_MSG(path, "path");
    if (!object)
        return false;
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    object->m_pending.Add(file);
    return true;
}

const wchar_t* ProfileGetString(HProfile profile, const wchar_t* section, const wchar_t* key,
                                const wchar_t* defaultValue, uint32_t index) {
    // The result is not a copy: it points at the string stored in the profile, or is
    // `defaultValue` itself.
    const wchar_t* value = FindValue(profile, section, key, index);
    return value ? value : defaultValue;
}

int32_t ProfileGetInt(HProfile profile, const wchar_t* section, const wchar_t* key, int32_t defaultValue,
                      uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, L"integer",
                     [](const wchar_t* value, const wchar_t** end) { return StrToInt(value, end, 0); });
}

uint32_t ProfileGetUnsigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t defaultValue,
                            uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, L"unsigned integer",
                     [](const wchar_t* value, const wchar_t** end) { return StrToUnsigned(value, end, 0); });
}

float ProfileGetFloat(HProfile profile, const wchar_t* section, const wchar_t* key, float defaultValue,
                      uint32_t index) {
    return GetNumber(profile, section, key, defaultValue, index, L"float",
                     [](const wchar_t* value, const wchar_t** end) {
                         // wcstod wants a pointer to a non-const wchar_t*, so the stop position
                         // passes through a local.
                         wchar_t* stop = nullptr;
                         float result = float(std::wcstod(value, &stop));
                         *end = stop;
                         return result;
                     });
}

void ProfileSetString(HProfile profile, const wchar_t* section, const wchar_t* key, const wchar_t* value,
                      uint32_t index) {
    // Parsing the pending files first matters here: otherwise a file added before this call would
    // be parsed later and overwrite the new value.
    CProfile* object = GetProfile(profile, "profile");
    ASSERT_MSG(section, "sectionStr");
    ASSERT_MSG(key, "keyStr");
    ASSERT_MSG(value, "valuestr");
    ProfSection* found = TakeSection(object, section, StrLen(section));
    StoreValue(TakeKey(found, key, StrLen(key)), index, value, StrLen(value));
}

void ProfileSetUnsigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t value,
                        uint32_t index) {
    // The longest value, 4294967295, needs 10 digits and a terminator.
    wchar_t text[16];
    StrPrintf(text, 16, L"%u", value);
    ProfileSetString(profile, section, key, text, index);
}

bool ProfileSave(HProfile profile, const wchar_t* path) {
    // Pending files are parsed and closed here, so the output includes them and the profile holds
    // none of them open when `path` is opened.
    CProfile* object = GetProfile(profile, "prof");
    ASSERT_MSG(path, "path");
    TArray<wchar_t> out;
    out.Add(PROFILE_MARK);
    for (ProfSection* section = object->m_sections.Head(); section; section = object->m_sections.Next(section)) {
        AppendPiece(&out, L"[%s]\r\n", section->key.m_str);
        for (ProfKey* key = section->keys.Head(); key; key = section->keys.Next(key)) {
            AppendPiece(&out, L"%s=", key->key.m_str);
            for (uint32_t i = 0; i < key->values.Count(); ++i) {
                // A null value is written as empty text, so a, null, b becomes "a,,b". Read back
                // it is an empty string, which lookups treat as missing just like null.
                const wchar_t* value = key->values[i] ? key->values[i] : L"";
                AppendPiece(&out, i ? L",%s" : L"%s", value);
            }
            Append(&out, L"\r\n");
        }
        Append(&out, L"\r\n");
    }
    HFile file = FileOpen(path, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    // Writes exactly the collected characters, with no terminator. The file is closed whether or
    // not the write succeeded.
    bool written = FileWrite(file, out.Ptr(), out.Count() * sizeof(wchar_t));
    HandleClose(file);
    return written;
}

HProfSectionEnum ProfileSectionEnumCreate(HProfile profile) {
    CProfile* object = GetProfile(profile, "prof");
    CProfEnum* enumerator = MemNewObject<CProfEnum>(__FILE__, __LINE__, PROFILE_OBJECT_SECTION_ENUM, object);
    enumerator->m_section = object->m_sections.Head();
    return HandleCreate(enumerator, "HProfSectionEnum", 0, nullptr, nullptr);
}

const wchar_t* ProfileSectionEnumNext(HProfSectionEnum enumerator) {
    CProfEnum* object = static_cast<CProfEnum*>(ProfObjectGet(enumerator, PROFILE_OBJECT_SECTION_ENUM));
    ASSERT_MSG(object, "enumerator");
    ProfSection* section = object->m_section;
    if (!section)
        return nullptr;
    // Steps ahead before returning the name. Sections leave the table only when the profile is
    // destroyed, so the stored pointer stays valid between calls.
    object->m_section = object->m_profile->m_sections.Next(section);
    return section->key.m_str;
}

HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const wchar_t* section) {
    CProfile* object = GetProfile(profile, "prof");
    ASSERT_MSG(section, "sectionStr");
    CProfEnum* enumerator = MemNewObject<CProfEnum>(__FILE__, __LINE__, PROFILE_OBJECT_KEY_ENUM, object);
    // An unknown section is no error: the key cursor stays null and the first call for a key
    // returns null.
    enumerator->m_section = object->m_sections.Find(section);
    enumerator->m_key = enumerator->m_section ? enumerator->m_section->keys.Head() : nullptr;
    return HandleCreate(enumerator, "HProfKeyEnum", 0, nullptr, nullptr);
}

const wchar_t* ProfileKeyEnumNext(HProfKeyEnum enumerator) {
    CProfEnum* object = static_cast<CProfEnum*>(ProfObjectGet(enumerator, PROFILE_OBJECT_KEY_ENUM));
    ASSERT_MSG(object, "enumerator");
    ProfKey* key = object->m_key;
    if (!key)
        return nullptr;
    // A key cursor is set only when the section was found, so m_section can't be null here.
    object->m_key = object->m_section->keys.Next(key);
    return key->key.m_str;
}
