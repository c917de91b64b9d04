// The build-template store: template files under the user-data folder, listed per type, read on
// first use, saved, renamed and deleted, each change told to the interface (accountcli.h).
#include <cwctype>

#include "base/os/win32/exe/exefile.h"
#include "base/os/win32/osapp.h"
#include "base/os/win32/ospath.h"
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "base/rtl/path.h"
#include "base/rtl/str.h"
#include "client/account/accountcli.h"
#include "client/account/acctcliint.h"
#include "engine/frame/frame.h"

namespace {

// Keeps an in-memory index of the template files on disk and changes both together. Loading a type
// lists its folders and files into records with ids; a record's data stays zero until the first
// get reads and decodes its file. Saving encodes the data, replaces the file through a temporary
// one and only then updates or creates the record, so the index never runs ahead of the disk.
// Renaming is a save under the new name followed by a delete of the old template. The records live
// in the account context, and changes to templates are broadcast by id.
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_ADDED = 0x10000002;
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_DELETED = 0x10000003;
const uint32_t UI_MSG_ACCOUNT_TEMPLATES_LOADED = 0x10000004;
const uint32_t UI_MSG_ACCOUNT_TEMPLATE_CHANGED = 0x10000005;

// The state is kept per type; STATE_NOT_LOADED must stay 0, since the store's state array starts
// zeroed.
enum TemplateState : uint32_t { STATE_NOT_LOADED = 0, STATE_LOADING = 1, STATE_LOADED = 2 };

// Indexed by template type, so the order must follow ACCOUNT_TEMPLATE_TYPE_SKILL and
// ACCOUNT_TEMPLATE_TYPE_EQUIP.
const wchar_t* const s_directory[ACCOUNT_TEMPLATE_TYPES] = {L"Templates\\Skills", L"Templates\\Equipment"};
const wchar_t EXTENSION[] = L".txt";
// The length of EXTENSION without its terminator; both must change together.
const size_t EXTENSION_CHARS = 4;
// The suffixes go after the extension, as in "Run.txt.new", so a leftover file does not end in
// ".txt" and is not listed as a template.
const wchar_t TEMP_SUFFIX[] = L".new";
const wchar_t OLD_SUFFIX[] = L".old";

// Names Windows keeps for devices: a file part so named opens the device, not a file.
const wchar_t* const DEVICE_NAMES[] = {L"CON",  L"PRN",  L"AUX",  L"NUL",  L"COM1", L"COM2", L"COM3", L"COM4",
                                       L"COM5", L"COM6", L"COM7", L"COM8", L"COM9", L"LPT1", L"LPT2", L"LPT3",
                                       L"LPT4", L"LPT5", L"LPT6", L"LPT7", L"LPT8", L"LPT9"};

AccountTemplateStore* Store() {
    return &IAccountCliGetContext()->templates;
}

// Folds a to z only, without regard to the locale; accented letters that differ in case stay
// different.
wchar_t FoldAscii(wchar_t ch) {
    return ch >= L'a' && ch <= L'z' ? wchar_t(ch - L'a' + L'A') : ch;
}

// Equal but for the case of A to Z.
bool SameName(const wchar_t* a, const wchar_t* b) {
    for (; *a && FoldAscii(*a) == FoldAscii(*b); ++a, ++b) {
    }
    // The loop stops at the first difference or at the end of `a`, so this is true only when both
    // strings end together: "ab" against "abc" compares the terminator with "C" and fails.
    return FoldAscii(*a) == FoldAscii(*b);
}

// `part` need not be terminated, hence the length. The whole part must match: "con" is a device,
// "COM10" is not, as "COM1" ends one character earlier. An empty part matches nothing.
bool IsDevicePart(const wchar_t* part, size_t chars) {
    for (const wchar_t* device : DEVICE_NAMES) {
        size_t i = 0;
        while (i < chars && device[i] && FoldAscii(part[i]) == device[i])
            ++i;
        if (i == chars && !device[i])
            return true;
    }
    return false;
}

// The backslash is missing here because it separates folders. Dropping each dot turns a ".." part
// into an empty one, so a filtered name cannot climb out of its type folder.
bool IsDropped(wchar_t ch) {
    return ch < 32 || ch == L'.' || ch == L'*' || ch == L':' || ch == L'/' || ch == L'<' || ch == L'>' || ch == L'|' ||
           ch == L'"' || ch == L'?';
}

// The folder of `type` under the user-data folder.
void TypeFolder(uint32_t type, wchar_t* folder, size_t chars) {
    ASSERT(type < ACCOUNT_TEMPLATE_TYPES);
    wchar_t dataDir[MAX_PATH];
    OsGetDataDir(MAX_PATH, dataDir);
    PathAddFilename(folder, dataDir, s_directory[type], chars);
}

// The file of template `name` of `type`, with `suffix` after its extension.
void TemplateFile(uint32_t type, const wchar_t* name, const wchar_t* suffix, wchar_t* path, size_t chars) {
    wchar_t folder[MAX_PATH];
    TypeFolder(type, folder, MAX_PATH);
    wchar_t file[MAX_PATH];
    // Name "Farm\Run" with an empty suffix gives "Farm\Run.txt"; the folders in the name become
    // folders on disk.
    StrPrintf(file, MAX_PATH, L"%s%s%s", name, EXTENSION, suffix);
    PathAddFilename(path, folder, file, chars);
}

// A linear search by store, type and name without regard to case, as Windows file names normally
// compare; free ids are null and skipped.
AccountTemplateRecord* FindTemplate(const wchar_t* name, uint32_t store, uint32_t type) {
    for (AccountTemplateRecord* record : Store()->templates) {
        if (record && record->store == store && record->type == type && SameName(record->name, name))
            return record;
    }
    return nullptr;
}

bool HasDir(const wchar_t* path, uint32_t type) {
    for (const AccountTemplateDir* dir : Store()->dirs) {
        if (dir && dir->type == type && SameName(dir->path, path))
            return true;
    }
    return false;
}

// The lowest free id of `table` (id 0 stays unused).
template <class T>
uint32_t TakeId(TArray<T*>* table) {
    // The first use puts a null in slot 0, so that 0 can mean no template or the start of an
    // enumeration.
    if (!table->Count())
        table->Add(nullptr);
    // Gaps are reused before the table grows: with slots null, A, null, C the result is 2. The id
    // is not reserved, so the caller must store its pointer there before the next call. An id held
    // after its record is gone may later name another one.
    for (uint32_t id = 1; id < table->Count(); ++id) {
        if (!(*table)[id])
            return id;
    }
    table->Add(nullptr);
    return table->Count() - 1;
}

// The record owns a copy of the name, and its zeroed data marks it as not yet read. Nothing is
// broadcast here: a save announces the single template, a load the whole type.
AccountTemplateRecord* CreateTemplate(const wchar_t* name, uint32_t store, uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "No valid case for switch variable 'type'");
    TArray<AccountTemplateRecord*>& templates = Store()->templates;
    AccountTemplateRecord* record = MemNewObject<AccountTemplateRecord>(__FILE__, __LINE__);
    *record = {};
    record->id = TakeId(&templates);
    record->name = StrDup(name);
    record->store = store;
    record->type = type;
    templates[record->id] = record;
    return record;
}

// The slot is emptied before the broadcast, so a listener that enumerates no longer finds the
// template. The store is a parameter so that the destructor can pass itself instead of going
// through the context.
void DestroyTemplate(AccountTemplateStore* store, AccountTemplateRecord* record) {
    store->templates[record->id] = nullptr;
    IAccountCliPostWord(UI_MSG_ACCOUNT_TEMPLATE_DELETED, record->id);
    MemFree(record->name);
    MemDeleteObject(record);
}

// Folders go without a broadcast, unlike templates.
void DestroyDir(AccountTemplateStore* store, AccountTemplateDir* dir) {
    store->dirs[dir->id] = nullptr;
    MemFree(dir->path);
    MemDeleteObject(dir);
}

// Ids from callers are turned into records here: 0, an id beyond the table and a freed id all
// assert.
AccountTemplateRecord* ValidTemplate(uint32_t templateId) {
    TArray<AccountTemplateRecord*>& templates = Store()->templates;
    ASSERT_MSG(templateId && templateId < templates.Count() && templates[templateId],
               "m_templateIdManager.Validate(templateId)");
    return templates[templateId];
}

const AccountTemplateDir* ValidDir(uint32_t dirId) {
    TArray<AccountTemplateDir*>& dirs = Store()->dirs;
    ASSERT_MSG(dirId && dirId < dirs.Count() && dirs[dirId], "m_templateDirIdManager.Validate(dirId)");
    return dirs[dirId];
}

// Whether `text` holds `filter` with no backslash after its first occurrence.
bool MatchesFilter(const wchar_t* text, const wchar_t* filter) {
    // An empty filter is found at the start of the text, which leaves just the names without any
    // backslash, those at the top.
    const wchar_t* at = std::wcsstr(text, filter);
    return at && !std::wcschr(at + StrLen(filter), L'\\');
}

// The path of `found` below `folder`, without `dropChars` characters at its end, filtered.
bool RelativeName(const wchar_t* folder, const wchar_t* found, size_t dropChars, wchar_t* name) {
    const size_t folderChars = StrLen(folder);
    // The 1 is the backslash after the folder; at least one character must remain once the
    // extension is gone.
    if (StrLen(found) <= folderChars + 1 + dropChars)
        return false;
    wchar_t relative[MAX_PATH];
    // The size includes the terminator. With a folder of 10 characters, "Run.txt" below it makes
    // 18 in all, and 18 - 10 - 4 = 4 holds "Run" and its terminator.
    StrCopy(relative, found + folderChars + 1, StrLen(found) - folderChars - dropChars);
    return AccountTemplateFilterName(name, MAX_PATH, relative);
}

bool IsTemplateFile(const wchar_t* path) {
    const size_t chars = StrLen(path);
    // Strictly longer than the extension, so the four characters ".txt" alone do not count; the
    // case of the extension does not matter.
    return chars > EXTENSION_CHARS && SameName(path + chars - EXTENSION_CHARS, EXTENSION);
}

bool ReadFileText(const wchar_t* path, TArray<wchar_t>* text) {
    HFile file = FileOpen(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    uint32_t bytes = 0;
    const uint8_t* data = static_cast<const uint8_t*>(FileLockData(file, &bytes));
    // Asked while the file is still open; the result is returned after the data is unlocked and
    // the handle closed, so a failed read releases them too.
    const bool failed = FileHasFailed(file);
    text->SetCount(0);
    // Each byte becomes one wide character with no code page applied, the reverse of the narrowing
    // in WriteTemplateFile.
    for (uint32_t i = 0; i < bytes; ++i)
        text->Add(wchar_t(data[i]));
    // The decoder takes a plain string, so the text needs its terminator; an empty file gives an
    // empty string.
    text->Add(L'\0');
    FileUnlockData(file, data);
    HandleClose(file);
    return !failed;
}

bool WriteFileBytes(const wchar_t* path, const TArray<char>& bytes) {
    HFile file = FileOpen(path, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    // The handle is closed on failure as well; the caller removes the partly written file.
    const bool written = FileWrite(file, bytes.Ptr(), bytes.Count()) && !FileHasFailed(file);
    HandleClose(file);
    return written;
}

// Writes the code through a new file beside the template's, so that a failure keeps the old one.
bool WriteTemplateFile(uint32_t type, const wchar_t* name, const TArray<uint8_t>& bits, bool overwrite) {
    wchar_t path[MAX_PATH], temp[MAX_PATH], old[MAX_PATH];
    TemplateFile(type, name, L"", path, MAX_PATH);
    TemplateFile(type, name, TEMP_SUFFIX, temp, MAX_PATH);
    TemplateFile(type, name, OLD_SUFFIX, old, MAX_PATH);
    const bool exists = PathIsFile(path);
    // This is how a rename refuses a name already taken on disk; Save reports it as
    // ACCOUNT_TEMPLATE_ERROR_FILE.
    if (exists && !overwrite)
        return false;
    // The name may hold folders that do not exist yet, and the file cannot be created before they
    // do.
    if (PathCreateDirectory(path, PATH_DIR_ALL | PATH_DIR_IS_FILE) != PATH_CREATE_OK)
        return false;
    CBitReader reader;
    BitReaderInitArray(&reader, bits);
    TArray<wchar_t> code;
    TemplateBitsToText(&reader, &code);
    TArray<char> bytes;
    for (wchar_t ch : code) {
        // The code array may hold a terminator, which must not end up in the file.
        if (ch)
            bytes.Add(char(ch));
    }
    // Clears what an interrupted save may have left under the temporary name.
    PathDeleteFile(temp);
    if (!WriteFileBytes(temp, bytes)) {
        PathDeleteFile(temp);
        return false;
    }
    PathDeleteFile(old);
    // The order keeps a good copy at each step: the new file is complete before the present one is
    // moved aside, and that one is deleted only when the new one is in place.
    if (exists && !ExeFileMove(path, old)) {
        PathDeleteFile(temp);
        return false;
    }
    if (!ExeFileMove(temp, path)) {
        // The new file could not take the name, so the previous one is moved back.
        if (exists)
            ExeFileMove(old, path);
        PathDeleteFile(temp);
        return false;
    }
    PathDeleteFile(old);
    return true;
}

// Saves `data` written by `write` as template `name`; the record's data is set by `store`.
template <class Data>
uint32_t Save(uint32_t store, const wchar_t* name, const Data& data, uint32_t* error, uint32_t type,
              void (*write)(CBitWriter*, const Data&), Data AccountTemplateRecord::*member, bool overwrite) {
    ASSERT_MSG(store < ACCOUNT_TEMPLATE_STORES, "store < ACCOUNT_TEMPLATE_STORES");
    ASSERT_MSG(name, "name");
    ASSERT_MSG(error, "error");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    wchar_t filtered[MAX_PATH];
    if (!AccountTemplateFilterName(filtered, MAX_PATH, name)) {
        *error = ACCOUNT_TEMPLATE_ERROR_NAME;
        return 0;
    }
    TArray<uint8_t> bits;
    CBitWriter writer;
    BitWriterInit(&writer, &bits);
    write(&writer, data);
    // The writer must be flushed before `bits` is turned into text.
    BitWriterFlush(&writer);
    // A template known under another case keeps its file's name.
    AccountTemplateRecord* existing = FindTemplate(filtered, store, type);
    // Saving "farm" when "Farm" is known writes Farm.txt again and keeps that record and its id.
    // On failure the record is untouched, so memory still agrees with the file.
    if (!WriteTemplateFile(type, existing ? existing->name : filtered, bits, overwrite)) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    if (AccountTemplateRecord* record = existing) {
        // The record takes the saved data, so a later get needs no read of the file.
        record->*member = data;
        IAccountCliPostWord(UI_MSG_ACCOUNT_TEMPLATE_CHANGED, record->id);
    } else {
        record = CreateTemplate(filtered, store, type);
        record->*member = data;
        IAccountCliPostWord(UI_MSG_ACCOUNT_TEMPLATE_ADDED, record->id);
    }
    return 1;
}

// Reads the record's data from its file unless it holds it already.
template <class Data>
uint32_t Get(uint32_t templateId, Data* data, uint32_t* error, uint32_t type, Data AccountTemplateRecord::*member,
             bool (*read)(CBitReader*, Data*), bool (*isRead)(const Data&)) {
    ASSERT_MSG(data, "data");
    ASSERT_MSG(error, "error");
    AccountTemplateRecord* record = ValidTemplate(templateId);
    ASSERT_MSG(record->type == type, "recordBase->type == type");
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    *data = {};
    // Data read or saved earlier is answered from memory; later changes to the file on disk are
    // not seen until the type is unloaded and loaded again.
    if (isRead(record->*member)) {
        *data = record->*member;
        return 1;
    }
    ASSERT_MSG(record->store == ACCOUNT_TEMPLATE_STORE_LOCAL, "ACCOUNT_TEMPLATE_STORE_LOCAL == record->store");
    wchar_t path[MAX_PATH];
    TemplateFile(record->type, record->name, L"", path, MAX_PATH);
    TArray<wchar_t> text;
    if (!ReadFileText(path, &text)) {
        *error = ACCOUNT_TEMPLATE_ERROR_FILE;
        return 0;
    }
    TArray<uint8_t> bits;
    TemplateTextToBits(text.Ptr(), &bits);
    CBitReader reader;
    BitReaderInitArray(&reader, bits);
    if (!read(&reader, &(record->*member))) {
        // The reader may have filled part of the data before it failed. Zeroing it keeps the
        // record unread, so the next get tries the file again instead of returning the partial
        // data.
        record->*member = {};
        *error = ACCOUNT_TEMPLATE_ERROR_INVALID;
        return 0;
    }
    *data = record->*member;
    return 1;
}

// A primary profession of 0 stands for data not read, so no separate flag is kept.
bool SkillIsRead(const AccountTemplateDataSkill& data) {
    return data.profPrimary != 0;
}

// The item count serves the same purpose; a template with no items is therefore read from its file
// at each get.
bool EquipIsRead(const AccountTemplateDataEquip& data) {
    return data.count != 0;
}

uint32_t DeleteTemplate(AccountTemplateRecord* record, uint32_t* error) {
    if (record->store == ACCOUNT_TEMPLATE_STORE_LOCAL) {
        wchar_t path[MAX_PATH];
        TemplateFile(record->type, record->name, L"", path, MAX_PATH);
        // The file goes first: if that fails, the record stays and the template remains listed.
        if (!PathDeleteFile(path)) {
            *error = ACCOUNT_TEMPLATE_ERROR_FILE;
            return 0;
        }
    }
    DestroyTemplate(Store(), record);
    return 1;
}

}  // namespace

// Frees the records and folders with their strings and broadcasts each template as deleted; no
// file is touched.
AccountTemplateStore::~AccountTemplateStore() {
    for (AccountTemplateRecord* record : templates) {
        if (record)
            DestroyTemplate(this, record);
    }
    for (AccountTemplateDir* dir : dirs) {
        if (dir)
            DestroyDir(this, dir);
    }
}

bool AccountTemplateFilterName(wchar_t* dest, size_t destChars, const wchar_t* src) {
    ASSERT(destChars);
    // Blanks are skipped first and dots second; whatever blanks follow the dots are trimmed with
    // the first part below.
    while (*src && *src <= 32)
        ++src;
    while (*src == L'.')
        ++src;
    // Each part between backslashes loses its own outer blanks; empty parts and device names go.
    size_t out = 0;
    while (*src) {
        const wchar_t* end = src;
        while (*end && *end != L'\\')
            ++end;
        wchar_t part[MAX_PATH];
        size_t chars = 0;
        // Takes at most MAX_PATH - 1 characters of a part; characters that are dropped do not
        // count towards this.
        for (const wchar_t* ch = src; ch < end && chars + 1 < MAX_PATH; ++ch) {
            if (!IsDropped(*ch))
                part[chars++] = *ch;
        }
        size_t first = 0;
        while (first < chars && part[first] <= 32)
            ++first;
        while (chars > first && part[chars - 1] <= 32)
            --chars;
        // Tested after dropping and trimming, on the name that would reach the disk: " c.on "
        // becomes "con" and is refused. One such part empties the whole result.
        if (IsDevicePart(part + first, chars - first)) {
            dest[0] = 0;
            return false;
        }
        if (chars > first) {
            // A separator is written only before a part that follows another, so "a\\\\b" gives
            // "a\b" and the result never starts with a backslash.
            if (out && out + 1 < destChars)
                dest[out++] = L'\\';
            for (size_t i = first; i < chars && out + 1 < destChars; ++i)
                dest[out++] = part[i];
        }
        // Steps over the backslash, or stays on the terminator, which ends the loop.
        src = *end ? end + 1 : end;
    }
    dest[out] = 0;
    return out != 0;
}

void AccountCliTemplateLoad(uint32_t type) {
    AccountTemplateStore* store = Store();
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(m_state)");
    // STATE_LOADING returns as well, so a nested call during the listing does nothing.
    if (store->state[type] != STATE_NOT_LOADED)
        return;
    store->state[type] = STATE_LOADING;
    wchar_t folder[MAX_PATH], pattern[MAX_PATH], name[MAX_PATH];
    TypeFolder(type, folder, MAX_PATH);
    PathAddFilename(pattern, folder, L"*", MAX_PATH);
    TArray<PathFindRecord> found;
    PathFindFiles(&found, pattern, PATH_FIND_DIR | PATH_FIND_RECURSE);
    for (const PathFindRecord& entry : found) {
        if (!RelativeName(folder, entry.path, 0, name) || HasDir(name, type))
            continue;
        AccountTemplateDir* dir = MemNewObject<AccountTemplateDir>(__FILE__, __LINE__);
        dir->id = TakeId(&store->dirs);
        dir->path = StrDup(name);
        dir->type = type;
        store->dirs[dir->id] = dir;
    }
    // The same array serves the second search, so the folders must be cleared from it first.
    found.SetCount(0);
    PathFindFiles(&found, pattern, PATH_FIND_FILE | PATH_FIND_RECURSE);
    for (const PathFindRecord& entry : found) {
        if (!IsTemplateFile(entry.path) || !RelativeName(folder, entry.path, EXTENSION_CHARS, name))
            continue;
        // Templates can be saved before the type is loaded; those keep their record, id and data
        // instead of being listed twice.
        if (!FindTemplate(name, ACCOUNT_TEMPLATE_STORE_LOCAL, type))
            CreateTemplate(name, ACCOUNT_TEMPLATE_STORE_LOCAL, type);
    }
    // Set before the broadcast, so a listener that asks AccountCliTemplateIsReady gets 1.
    store->state[type] = STATE_LOADED;
    IAccountCliPostWord(UI_MSG_ACCOUNT_TEMPLATES_LOADED, type);
}

uint32_t AccountCliTemplateIsReady(uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < arrsize(m_state)");
    return Store()->state[type] == STATE_LOADED ? 1 : 0;
}

void AccountCliTemplateUnload(uint32_t type) {
    ASSERT_MSG(type < ACCOUNT_TEMPLATE_TYPES, "type < ACCOUNT_TEMPLATE_TYPES");
    AccountTemplateStore* store = Store();
    // Destroying only nulls the slot and never shrinks the table, so it is safe to go on with the
    // loop. The files stay on disk, while the ids become free for reuse.
    for (AccountTemplateDir* dir : store->dirs) {
        if (dir && dir->type == type)
            DestroyDir(store, dir);
    }
    for (AccountTemplateRecord* record : store->templates) {
        if (record && record->type == type && record->store == ACCOUNT_TEMPLATE_STORE_LOCAL)
            DestroyTemplate(store, record);
    }
    store->state[type] = STATE_NOT_LOADED;
}

uint32_t AccountCliTemplateDirEnum(uint32_t type, const wchar_t* filterPath, uint32_t* dirId) {
    ASSERT_MSG(filterPath, "filterPath");
    ASSERT_MSG(dirId, "dirId");
    // The id to go on from must still be valid: a caller cannot unload the type between two steps.
    if (*dirId)
        ASSERT_MSG(ValidDir(*dirId)->type == type, "record->type == type");
    const TArray<AccountTemplateDir*>& dirs = Store()->dirs;
    // The ids themselves are the cursor: 0 starts at 1, and 3 goes on at 4. The order is that of
    // the ids, not of the paths.
    for (uint32_t id = *dirId + 1; id < dirs.Count(); ++id) {
        const AccountTemplateDir* dir = dirs[id];
        if (dir && dir->type == type && MatchesFilter(dir->path, filterPath)) {
            *dirId = id;
            return 1;
        }
    }
    *dirId = 0;
    return 0;
}

uint32_t AccountCliTemplateEnum(uint32_t type, const wchar_t* filterPath, uint32_t* templateId) {
    ASSERT_MSG(filterPath, "filterPath");
    ASSERT_MSG(templateId, "templateId");
    // Deleting the current template before asking for the next one asserts here; fetch the next id
    // first.
    if (*templateId) {
        const AccountTemplateRecord* record = ValidTemplate(*templateId);
        ASSERT_MSG(record->type == type, "record->type == type");
        ASSERT_MSG(record->store == ACCOUNT_TEMPLATE_STORE_LOCAL, "record->store == store");
    }
    const TArray<AccountTemplateRecord*>& templates = Store()->templates;
    for (uint32_t id = *templateId + 1; id < templates.Count(); ++id) {
        const AccountTemplateRecord* record = templates[id];
        if (record && record->type == type && record->store == ACCOUNT_TEMPLATE_STORE_LOCAL &&
            MatchesFilter(record->name, filterPath)) {
            *templateId = id;
            return 1;
        }
    }
    *templateId = 0;
    return 0;
}

const wchar_t* AccountCliTemplateDirGetPath(uint32_t dirId) {
    return ValidDir(dirId)->path;
}

const wchar_t* AccountCliTemplateGetName(uint32_t templateId) {
    const wchar_t* name = ValidTemplate(templateId)->name;
    const wchar_t* last = std::wcsrchr(name, L'\\');
    // "Farm\Run" gives "Run". The pointer leads into the record's own name and ends with the
    // record.
    return last ? last + 1 : name;
}

uint32_t AccountCliTemplateGetStore(uint32_t templateId) {
    return ValidTemplate(templateId)->store;
}

uint32_t AccountCliTemplateGetType(uint32_t templateId) {
    return ValidTemplate(templateId)->type;
}

void AccountCliTemplateGetFolder(uint32_t type, uint32_t, wchar_t* path) {
    TypeFolder(type, path, MAX_PATH);
}

uint32_t AccountCliTemplateGetSkill(uint32_t templateId, AccountTemplateDataSkill* data, uint32_t* error) {
    uint32_t local;
    // `local` takes the error when the caller passes null, since Get needs somewhere to write it;
    // the other entry points do the same.
    return Get(templateId, data, error ? error : &local, ACCOUNT_TEMPLATE_TYPE_SKILL, &AccountTemplateRecord::skill,
               TemplateReadSkill, SkillIsRead);
}

uint32_t AccountCliTemplateGetEquip(uint32_t templateId, AccountTemplateDataEquip* data, uint32_t* error) {
    uint32_t local;
    return Get(templateId, data, error ? error : &local, ACCOUNT_TEMPLATE_TYPE_EQUIP, &AccountTemplateRecord::equip,
               TemplateReadEquip, EquipIsRead);
}

uint32_t AccountCliTemplateSaveSkill(uint32_t store, const wchar_t* name, const AccountTemplateDataSkill& data,
                                     uint32_t* error) {
    uint32_t local;
    // The last argument allows overwriting: saving under a known name replaces that template.
    return Save(store, name, data, error ? error : &local, ACCOUNT_TEMPLATE_TYPE_SKILL, TemplateWriteSkill,
                &AccountTemplateRecord::skill, true);
}

uint32_t AccountCliTemplateSaveEquip(uint32_t store, const wchar_t* name, const AccountTemplateDataEquip& data,
                                     uint32_t* error) {
    uint32_t local;
    return Save(store, name, data, error ? error : &local, ACCOUNT_TEMPLATE_TYPE_EQUIP, TemplateWriteEquip,
                &AccountTemplateRecord::equip, true);
}

uint32_t AccountCliTemplateRename(uint32_t templateId, const wchar_t* newName, uint32_t* error) {
    ASSERT_MSG(newName, "newName");
    ASSERT_MSG(templateId, "templateId");
    uint32_t local;
    error = error ? error : &local;
    AccountTemplateRecord* record = ValidTemplate(templateId);
    // The data goes as it stands in memory: an unread template is read first.
    if (record->type == ACCOUNT_TEMPLATE_TYPE_SKILL) {
        AccountTemplateDataSkill data;
        // `data` is only a place for the result; the read matters because it fills record->skill,
        // which the save below passes on. If it fails, nothing has been written and the error is
        // already set.
        if (!SkillIsRead(record->skill) && !AccountCliTemplateGetSkill(templateId, &data, error))
            return 0;
        // The result is judged by `error` below, as Save clears it at its start. Save may grow the
        // table of templates, but `record` stays valid because the table holds pointers.
        Save(ACCOUNT_TEMPLATE_STORE_LOCAL, newName, record->skill, error, record->type, TemplateWriteSkill,
             &AccountTemplateRecord::skill, false);
    } else {
        AccountTemplateDataEquip data;
        if (!EquipIsRead(record->equip) && !AccountCliTemplateGetEquip(templateId, &data, error))
            return 0;
        Save(ACCOUNT_TEMPLATE_STORE_LOCAL, newName, record->equip, error, record->type, TemplateWriteEquip,
             &AccountTemplateRecord::equip, false);
    }
    if (*error != ACCOUNT_TEMPLATE_ERROR_NONE)
        return 0;
    // The old file goes only after the new one is written. The renamed template has a new id:
    // listeners get an added message and then a deleted one. If the delete fails, both templates
    // remain and the result is 0.
    return DeleteTemplate(record, error);
}

uint32_t AccountCliTemplateDelete(uint32_t templateId, uint32_t* error) {
    uint32_t local;
    error = error ? error : &local;
    *error = ACCOUNT_TEMPLATE_ERROR_NONE;
    // Validated before anything on disk is touched; the id is free for reuse once the delete
    // succeeds.
    AccountTemplateRecord* record = ValidTemplate(templateId);
    ASSERT_MSG(record->type < ACCOUNT_TEMPLATE_TYPES, "record->type < arrsize(s_directory)");
    return DeleteTemplate(record, error);
}
