// The input-method layer of osime.h: the keyboard layout's language, its input method's
// description, the state record and the test for characters the input method made.
#include <cstring>

#include "base/os/win32/osimeint.h"
#include "base/os/win32/oslibrary.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint16_t IME_LAYOUT_CHT = 0x0404;
const uint16_t IME_LAYOUT_CHS = 0x0804;
// Version blocks of the input methods whose readings the layer knows are small; a larger one
// belongs to another input method.
const DWORD IME_LISTED_VERSION_BYTES = 8192;
// Upper limit for the version block read into memory. The size of a larger block is still
// reported, and with it Describe leaves the input method unlisted.
const DWORD IME_VERSION_BYTES_MAX = 65536;
// IImeIsImeCharacter compares the whole conversion value with this pair, so a value with one more
// bit set, such as IME_CMODE_NATIVE, counts as a different mode.
const DWORD IME_CONVERSION_NO_SYMBOL = IME_CMODE_NOCONVERSION | IME_CMODE_SYMBOL;

struct NamedSubtype {
    const char* prefix;  // the first five characters of the file name decide
    uint32_t subtype;
};

const NamedSubtype IME_NAMED_SUBTYPES[] = {
    {"winabc.ime", 16}, {"chenhu4.ime", 32}, {"pyjj4.ime", 33}, {"unispim.ime", 34}, {"unispim5.ime", 34},
};

const char* const IME_LISTED_NAMES[] = {
    "TINTLGNT.IME", "CINTLGNT.IME", "MSTCIPHA.IME", "PINTLGNT.IME", "MSSCIPYA.IME", "IMSC40W.IME",
};

// Versions are written as major * 10 + minor, so 51 stands for 5.1.
const uint32_t IME_LISTED_CHT_VERSIONS[] = {42, 43, 44, 50, 51, 52, 60};
const uint32_t IME_LISTED_CHS_VERSIONS[] = {41, 42, 53, 60};

// The device number of a layout handle: bits 16 to 28.
uint32_t DeviceOf(HKL layout) {
    // The mask drops the top three bits of the handle: 0xE0060404 gives 0xE006 after the shift and
    // 6 after the mask.
    return (IImeLayoutBits(layout) >> 16) & 0x1FFF;
}

uint16_t LanguageIdOf(HKL layout) {
    return uint16_t(IImeLayoutBits(layout) & 0xFFFF);
}

template <size_t N>
bool Contains(const uint32_t (&values)[N], uint32_t value) {
    for (uint32_t entry : values) {
        if (entry == value)
            return true;
    }
    return false;
}

// The file version of the input method `name` in the system folder, and the size of its version
// block; 0 and 0 when it has none.
void ReadFileVersion(const char* name, uint32_t* major, uint32_t* minor, uint32_t* low, DWORD* blockBytes) {
    *major = *minor = *low = 0;
    *blockBytes = 0;
    // Describe passes an empty name when imm32 reports no file; the zeros set above are then the
    // result.
    if (!name[0])
        return;
    wchar_t wide[MAX_PATH];
    wchar_t path[MAX_PATH];
    if (!MultiByteToWideChar(CP_ACP, 0, name, -1, wide, MAX_PATH) || !OsGetSystemPath(path, wide))
        return;
    DWORD handle = 0;
    DWORD bytes = GetFileVersionInfoSizeW(path, &handle);
    *blockBytes = bytes;
    // The size is already in *blockBytes, so a caller can tell a block that was too large (zeros
    // with a size) from a missing one (zeros without).
    if (!bytes || bytes > IME_VERSION_BYTES_MAX)
        return;
    void* block = MemAlloc(bytes, 0, __FILE__, __LINE__);
    VS_FIXEDFILEINFO* info = nullptr;
    UINT infoBytes = 0;
    // The root query returns a pointer into `block`, so the numbers have to be copied out before
    // the block is freed.
    if (GetFileVersionInfoW(path, 0, bytes, block) && VerQueryValueW(block, L"\\", (void**)&info, &infoBytes) &&
        info && infoBytes >= sizeof(*info)) {
        *major = HIWORD(info->dwFileVersionMS);
        *minor = LOWORD(info->dwFileVersionMS);
        *low = info->dwFileVersionLS;
    }
    MemFree(block);
}

void Describe(HKL layout, ImeDescription* description) {
    ImeState& ime = IImeState();
    ImeImm& imm = IImeImm();
    *description = {};
    description->layout = layout;
    description->subtype = DeviceOf(layout);
    char name[MAX_PATH] = {};
    if (imm.getFileName && imm.getFileName(layout, name, MAX_PATH))
        name[MAX_PATH - 1] = 0;
    else
        name[0] = 0;
    uint32_t major, minor, low;
    DWORD blockBytes;
    ReadFileVersion(name, &major, &minor, &low, &blockBytes);
    // Version 5.1 for language 0x0804 packs to 0x05010804. IImeVersionTenths unpacks the same
    // fields, so the two must change together.
    description->id = major << 24 | (minor & 0xFF) << 16 | LanguageIdOf(layout);
    description->version = low;
    // Device numbers up to 5 stand as they are; above that the file name may replace the number,
    // and without a match the number stays.
    if (description->subtype > 5) {
        for (const NamedSubtype& named : IME_NAMED_SUBTYPES) {
            if (!_strnicmp(name, named.prefix, 5)) {
                description->subtype = named.subtype;
                break;
            }
        }
    }
    uint16_t language = LanguageIdOf(layout);
    // The description was cleared at the top, so leaving here means `listed` is false.
    if ((language != IME_LAYOUT_CHT && language != IME_LAYOUT_CHS) || blockBytes > IME_LISTED_VERSION_BYTES)
        return;
    // With a reading function at hand the file name and version no longer matter; they decide only
    // for input methods without one.
    if (ime.getReading) {
        description->listed = true;
        return;
    }
    bool knownName = false;
    for (const char* listed : IME_LISTED_NAMES)
        knownName = knownName || !_stricmp(name, listed);
    uint32_t tenths = major * 10 + minor;
    description->listed = knownName && (language == IME_LAYOUT_CHT ? Contains(IME_LISTED_CHT_VERSIONS, tenths)
                                                                   : Contains(IME_LISTED_CHS_VERSIONS, tenths));
}

// Works from the device number in the layout handle, not from description.subtype, so the
// file-name table has no influence here.
uint32_t ChtSubState() {
    ImeState& ime = IImeState();
    ASSERT_MSG(ime.language == IME_LANG_CHT, "s_imeCurLang == IME_LANG_CHT");
    uint32_t device = DeviceOf(ime.layout);
    if (device >= 1 && device <= 9)
        return device;
    if (device == 31)
        return 10;
    if (device == 32)
        return 11;
    return 0;
}

// Works from description.subtype, which the file-name table may have set: a "pyjj4" file has
// subtype 33 and gives 7. Subtypes without a case give 0.
uint32_t ChsSubState() {
    ImeState& ime = IImeState();
    ASSERT_MSG(ime.language == IME_LANG_CHS, "s_imeCurLang == IME_LANG_CHS");
    uint32_t subtype = ime.description.subtype;
    switch (subtype) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 5: return subtype;
    case 14: return 6;
    case 16: return 4;
    case 33: return 7;
    case 34: return 8;
    default: return 0;
    }
}

uint32_t SubState() {
    switch (IImeState().language) {
    case IME_LANG_CHT: return ChtSubState();
    case IME_LANG_CHS: return ChsSubState();
    default: return 0;
    }
}

// The keypad's keys by scan code: its digits, point and operators, and its divide key (extended).
bool IsKeypad(int32_t lParam) {
    uint32_t scan = (uint32_t(lParam) >> 16) & 0xFF;
    bool extended = (uint32_t(lParam) >> 24) & 1;
    // The navigation keys beside the keypad share its scan codes and differ in the extended bit:
    // 0x53 is the keypad's point without it and Delete with it. For the divide key it is the other
    // way round, since plain 0x35 is the main slash key.
    if (extended)
        return scan == 0x35;
    return (scan >= 0x47 && scan <= 0x53) || scan == 0x37;
}

}  // namespace

// Makes `layout` the current one. The library step comes before the uses of showReading here and
// of getReading in Describe, and the two flags come last because they depend on the language and
// the description.
void IImeSetLayout(HKL layout) {
    ImeState& ime = IImeState();
    ime.layout = layout;
    IImeLoadImeLibrary(layout);
    if (ime.showReading) {
        // The game draws the reading string itself.
        HIMC context = IImeGetContext();
        ime.showReading(context, FALSE);
        IImeReleaseContext(context);
    }
    ime.language = ImeLanguageOf(LanguageIdOf(layout));
    // Reading the version goes to disk, so it is repeated only for a new layout. A null layout
    // would match a description that was never filled, hence the second test.
    if (ime.description.layout != layout || !layout)
        Describe(layout, &ime.description);
    bool chinese = ime.language == IME_LANG_CHT || ime.language == IME_LANG_CHS;
    // True for Japanese, traditional Chinese, and simplified Chinese unless its input method is
    // listed.
    ime.flagA = (chinese || ime.language == IME_LANG_JPN) && !(ime.language == IME_LANG_CHS && ime.description.listed);
    ime.flagB = !(ime.language == IME_LANG_CHT && DeviceOf(layout) == 6);
}

// Builds the state record: the low half of `code` is the open bit, the high half the substate, and
// `flag` the language. Simplified Chinese with subtype 33 while open gives 0x70001.
void IImeFillState(OsMsg* osMsg) {
    ImeState& ime = IImeState();
    ImeImm& imm = IImeImm();
    uint32_t open = 0;
    HIMC context = IImeGetContext();
    if (context && imm.getOpenStatus && imm.getOpenStatus(context)) {
        open = 1;
        DWORD conversion = 0;
        DWORD sentence = 0;
        // For these languages an open input method may still be passing plain letters through, so
        // the open bit also needs native mode. A conversion status that can't be read counts as
        // closed.
        bool nativeOnly = ime.language == IME_LANG_KOR || ime.language == IME_LANG_CHT || ime.language == IME_LANG_CHS;
        if (nativeOnly && !(imm.getConversionStatus && imm.getConversionStatus(context, &conversion, &sentence) &&
                            (conversion & IME_CMODE_NATIVE)))
            open = 0;
    }
    IImeReleaseContext(context);
    osMsg->type = OS_MSG_IME_STATE;
    osMsg->x = 0;
    osMsg->code = open | SubState() << 16;
    osMsg->flag = ime.language;
    osMsg->data = nullptr;
}

// Must run while the character's own message is being handled, because GetKeyState reports the
// keyboard as of that message. Valid only while the language is simplified Chinese.
bool IImeIsImeCharacter(uint32_t character, int32_t lParam) {
    ImeState& ime = IImeState();
    ImeImm& imm = IImeImm();
    ASSERT_MSG(ime.language == IME_LANG_CHS, "s_imeCurLang == IME_LANG_CHS");
    uint32_t subtype = ime.description.subtype;
    if (subtype == 33 || subtype == 34 || GetKeyState(VK_SHIFT) < 0)
        return false;
    bool keypad = IsKeypad(lParam);
    // The range covers * + , - . and /.
    bool operatorChar = character >= '*' && character <= '/';
    if (subtype == 4) {
        if (operatorChar && keypad)
            return false;
        // The low bit is the Caps Lock toggle. When it is on, the answer is yes without asking for
        // the open or conversion status.
        if (GetKeyState(VK_CAPITAL) & 1)
            return true;
    }
    if (subtype == 5 && keypad && (operatorChar || (character >= '0' && character <= '9')))
        return false;
    HIMC context = IImeGetContext();
    DWORD conversion = 0;
    DWORD sentence = 0;
    // The calls are chained so that a missing function, a closed input method or a failed query
    // each give false.
    bool taken = context && imm.getOpenStatus && imm.getOpenStatus(context) && imm.getConversionStatus &&
                 imm.getConversionStatus(context, &conversion, &sentence) && conversion != IME_CONVERSION_NO_SYMBOL;
    IImeReleaseContext(context);
    return taken;
}

uint32_t IImeVersionTenths() {
    uint32_t id = IImeState().description.id;
    return (id >> 24) * 10 + ((id >> 16) & 0xFF);
}
