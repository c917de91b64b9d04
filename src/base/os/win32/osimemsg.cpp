// The input-method layer of osime.h: the filter and translator of the game window's messages, the
// private records, and the message fetch.
#include <cstring>

#include "base/os/win32/osctf.h"
#include "base/os/win32/osimeint.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"

namespace {

// The key combinations input methods keep for themselves, for keys they processed.
struct ImeHotKey {
    // Both flags are exact: false demands that the key is up, so Ctrl+F2 does not match the plain
    // F2 entry.
    bool control;
    bool shift;
    uint32_t virtualKey;
};

const ImeHotKey IME_HOT_KEYS[] = {
    {true, false, VK_BACK}, {true, false, '8'},     {true, false, 'Y'},    {true, false, VK_SPACE},
    {true, false, VK_DELETE}, {false, false, VK_APPS}, {false, false, VK_F2}, {false, false, VK_F3},
    {false, false, VK_F4},  {false, false, VK_F5},  {false, true, VK_F6},  {true, false, VK_F7},
    {false, true, VK_F7},   {false, true, VK_F8},   {true, false, VK_F9},  {true, false, VK_F10},
    {true, true, VK_F10},   {true, false, VK_F11},  {true, false, VK_F12},
};
static_assert(sizeof(IME_HOT_KEYS) / sizeof(IME_HOT_KEYS[0]) == 19, "nineteen input-method key combinations");

// Private notification codes that the listed input methods handle themselves, by version.
bool PrivateCodeIsTheirs(uint32_t code) {
    // The version is in tenths, so 5.1 arrives as 51. Versions outside both ranges, 45 to 49 among
    // them, claim no code.
    uint32_t version = IImeVersionTenths();
    if (version >= 41 && version <= 44)
        return code == 1 || code == 2;
    if (version >= 50 && version <= 60)
        return code == 16 || code == 17 || (code >= 26 && code <= 28);
    return false;
}

bool IsChinese(ImeLanguage language) {
    return language == IME_LANG_CHT || language == IME_LANG_CHS;
}

// The notify message: candidate lists and reading strings are built here, while the manager still
// holds them, and travel with the queued message.
bool FilterNotify(OsInputMsg* msg) {
    ImeState& ime = IImeState();
    uint32_t command = msg->wParam;
    // For the candidate notifications lParam is a bit mask of lists, and 1 means the first list
    // and no other. For IMN_PRIVATE the same field carries the private code instead.
    bool firstListAlone = msg->lParam == 1;
    switch (command) {
    case IMN_CLOSESTATUSWINDOW:
    case IMN_OPENSTATUSWINDOW:
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS: return false;
    case IMN_CHANGECANDIDATE:
    case IMN_OPENCANDIDATE:
        if (!firstListAlone)
            return false;
        // Set before the list is read, so it holds even when no payload results; the IMN_PRIVATE
        // case depends on it.
        ime.candidateOpen = true;
        msg->data = IImeReadCandidateList();
        // Without a payload the verdict is false, and TranslateNotify later makes no record
        // either.
        return msg->data != nullptr;
    case IMN_CLOSECANDIDATE:
        if (!firstListAlone)
            return true;
        ime.candidateOpen = false;
        // Subtype 16 is what the file-name table assigns to "winabc" files; for it the close gets
        // the verdict false.
        return !(ime.language == IME_LANG_CHS && ime.description.subtype == 16);
    case IMN_PRIVATE:
        if (!IsChinese(ime.language) || !ime.description.listed)
            return false;
        // While a candidate list is open no reading is built. The message then travels without
        // data and TakePayload drops it.
        if (!ime.candidateOpen)
            msg->data = IImeReadReading();
        return PrivateCodeIsTheirs(uint32_t(msg->lParam));
    default: return true;
    }
}

// Moves a payload into the record. The pointer stays in `msg` too, and by finding the same pointer
// in both Hand knows that the block was passed on and must not be freed.
bool TakePayload(const OsInputMsg* msg, OsMsg* osMsg, uint32_t type) {
    if (!msg->data)
        return false;
    osMsg->type = type;
    osMsg->x = 0;
    osMsg->code = 0;
    osMsg->flag = 0;
    osMsg->data = msg->data;
    return true;
}

bool SetEmpty(OsMsg* osMsg, uint32_t type) {
    osMsg->type = type;
    osMsg->code = 0;
    osMsg->flag = 0;
    osMsg->data = nullptr;
    return true;
}

// Second half of FilterNotify: it runs when the queued message is read, and takes the payload
// attached then instead of asking the input method again.
bool TranslateNotify(const OsInputMsg* msg, OsMsg* osMsg) {
    switch (msg->wParam) {
    case IMN_OPENCANDIDATE: return TakePayload(msg, osMsg, OS_MSG_IME_CANDIDATES_OPENED);
    case IMN_CHANGECANDIDATE: return TakePayload(msg, osMsg, OS_MSG_IME_CANDIDATES_CHANGED);
    case IMN_CLOSECANDIDATE:
        // Same condition as in FilterNotify, so closing some other list does not report the first
        // one closed.
        if (msg->lParam != 1)
            return false;
        return SetEmpty(osMsg, OS_MSG_IME_CANDIDATES_CLOSED);
    case IMN_PRIVATE: return TakePayload(msg, osMsg, OS_MSG_IME_READING);
    case IMN_SETCONVERSIONMODE:
    case IMN_SETOPENSTATUS:
        // With text services active the state arrives as a CTF_MSG_RECORD, so nothing is made
        // here.
        if (IImeState().textServices)
            return false;
        IImeFillState(osMsg);
        return true;
    default: return false;
    }
}

bool TranslateLanguageChange(const OsInputMsg* msg, OsMsg* osMsg) {
    ImeState& ime = IImeState();
    HKL layout = reinterpret_cast<HKL>(intptr_t(msg->lParam));
    // The road is switched before textServices is tested, so the test sees the road of the new
    // layout. The layout must then be set before the state is filled, because the record carries
    // the new language and substate.
    IImeSwitchRoad(layout);
    if (ime.textServices)
        return false;
    IImeSetLayout(layout);
    IImeFillState(osMsg);
    return true;
}

// Call only for a VK_PROCESSKEY message: the input method has replaced the key code by then, and
// imm32 is asked for the original.
bool IsHotKey() {
    ImeImm& imm = IImeImm();
    ImeState& ime = IImeState();
    if (!imm.getVirtualKey || !ime.window)
        return false;
    uint32_t key = imm.getVirtualKey(ime.window);
    bool control = GetKeyState(VK_CONTROL) < 0;
    bool shift = GetKeyState(VK_SHIFT) < 0;
    for (const ImeHotKey& hotKey : IME_HOT_KEYS) {
        if (hotKey.virtualKey == key && hotKey.control == control && hotKey.shift == shift)
            return true;
    }
    return false;
}

}  // namespace

// Runs while the window message is being handled. OsInputFilterMessage queues the message whatever
// the verdict, with any payload attached here.
bool ImeFilterMessage(OsInputMsg* msg) {
    ImeState& ime = IImeState();
    // On the text-services road, or before the layer is started, messages pass untouched.
    if (ime.textServices || !ime.composition)
        return false;
    switch (msg->message) {
    case WM_CHAR:
        if (ime.language == IME_LANG_CHS && IImeIsImmLayout(ime.layout) && !ime.description.listed &&
            IImeIsImeCharacter(msg->wParam & 0xFFFF, msg->lParam)) {
            // The extra record is queued while the filter runs, so it lies ahead of the WM_CHAR,
            // which is still queued after it.
            OsInputMsg character = {msg->window, IME_MSG_CHAR, msg->wParam, msg->lParam, nullptr};
            OsInputPost(character);
        }
        return false;
    // The composition is brought up to date now, but its record is built only at translation, in
    // TranslateWindowMessage.
    case WM_IME_COMPOSITION: IImeUpdateComposition(uint32_t(msg->lParam)); return true;
    case WM_INPUTLANGCHANGE:
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_ENDCOMPOSITION: return true;
    case WM_IME_SETCONTEXT: return (GetWindowLongW(msg->window, GWL_STYLE) & WS_POPUP) != 0;
    case WM_IME_NOTIFY: return FilterNotify(msg);
    default: return false;
    }
}

namespace {

// A payload that did not pass on to the record is freed: the queue owns nothing once translated.
bool Hand(const OsInputMsg* msg, OsMsg* osMsg, bool translated) {
    // Frees in two cases: the message gave no record, or it gave one that does not carry this
    // block, as with CTF_MSG_RECORD. osMsg->data is looked at only after a successful translation,
    // since it may be unset otherwise.
    if (msg->data && (!translated || osMsg->data != msg->data))
        MemFree(msg->data);
    return translated;
}

bool TranslateWindowMessage(const OsInputMsg* msg, OsMsg* osMsg) {
    // Windows whose input the layer does not serve (it is not started) give no records.
    if (!IImeState().composition)
        return false;
    switch (msg->message) {
    case WM_INPUTLANGCHANGE: return TranslateLanguageChange(msg, osMsg);
    case WM_IME_NOTIFY: return TranslateNotify(msg, osMsg);
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION: {
        if (IImeState().textServices)
            return false;
        // The argument tells whether the composition has ended. A null result means there is
        // nothing to report. WM_IME_STARTCOMPOSITION has no case here and makes no record.
        void* payload = IImeMakeComposition(msg->message == WM_IME_ENDCOMPOSITION);
        if (!payload)
            return false;
        osMsg->type = OS_MSG_IME_COMPOSITION;
        osMsg->data = payload;
        return true;
    }
    default: return false;
    }
}

// Unlike window messages, these records are translated without asking whether the layer is
// started.
bool TranslatePrivateRecord(const OsInputMsg* msg, OsMsg* osMsg) {
    switch (msg->message) {
    case IME_MSG_READING:
    case CTF_MSG_READING: return TakePayload(msg, osMsg, OS_MSG_IME_READING);
    case CTF_MSG_COMPOSITION: return TakePayload(msg, osMsg, OS_MSG_IME_COMPOSITION);
    case CTF_MSG_CANDIDATES_OPENED: return TakePayload(msg, osMsg, OS_MSG_IME_CANDIDATES_OPENED);
    case CTF_MSG_CANDIDATES_CHANGED: return TakePayload(msg, osMsg, OS_MSG_IME_CANDIDATES_CHANGED);
    case CTF_MSG_CANDIDATES_CLOSED: return SetEmpty(osMsg, OS_MSG_IME_CANDIDATES_CLOSED);
    case CTF_MSG_READING_CLOSED: return SetEmpty(osMsg, OS_MSG_IME_READING_CLOSED);
    case CTF_MSG_RECORD: {
        if (!msg->data)
            return false;
        OsMsg record;
        // The data is a whole OsMsg, so the poster must allocate at least sizeof(OsMsg) bytes.
        memcpy(&record, msg->data, sizeof(record));
        if (record.type != OS_MSG_IME_STATE && record.type != OS_MSG_IME_SELECTION) {
            LogMsg(1, "Ime: text-services record of type %u dropped", record.type);
            return false;
        }
        // Clearing the pointer makes Hand free the carrying block, and keeps whatever pointer the
        // copied record held from reaching the reader.
        record.data = nullptr;
        *osMsg = record;
        return true;
    }
    default: return false;
    }
}

}  // namespace

bool ImeTranslateMessage(const OsInputMsg* msg, OsMsg* osMsg) {
    ASSERT_MSG(osMsg, "osMsg");
    return Hand(msg, osMsg, TranslateWindowMessage(msg, osMsg));
}

bool ImeTranslatePrivateRecord(const OsInputMsg* msg, OsMsg* osMsg) {
    ASSERT_MSG(osMsg, "osMsg");
    return Hand(msg, osMsg, TranslatePrivateRecord(msg, osMsg));
}

// Fetches the next message and tells the pump what to do with it: `eaten` means neither translate
// nor dispatch, `wide` means dispatch with the Unicode function. The result is 0 for WM_QUIT, as
// with GetMessage.
BOOL ImeGetMessage(MSG* msg, bool* eaten, bool* wide) {
    ImeState& ime = IImeState();
    *eaten = false;
    *wide = ime.textServices;
    if (ime.textServices) {
        BOOL result = CtfGetMessage(msg, nullptr, 0, 0);
        // Text services see each key before the pump translates it, so a key they take produces no
        // character message.
        if (msg->message == WM_KEYDOWN)
            *eaten = CtfKeyDown(msg->wParam, msg->lParam);
        else if (msg->message == WM_KEYUP)
            *eaten = CtfKeyUp(msg->wParam, msg->lParam);
        return result;
    }
    BOOL result = GetMessageA(msg, nullptr, 0, 0);
    // The input method has already processed this key. If it is one of the reserved combinations
    // the pump stops here; otherwise the message goes on and TranslateKey drops it later.
    if ((msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) && msg->wParam == VK_PROCESSKEY)
        *eaten = IsHotKey();
    return result;
}

// The message is left in the queue for ImeGetMessage, so both must choose the same road.
BOOL ImePeekMessage(MSG* msg) {
    if (IImeState().textServices)
        return CtfPeekMessage(msg, nullptr, 0, 0, PM_NOREMOVE);
    return PeekMessageA(msg, nullptr, 0, 0, PM_NOREMOVE);
}
