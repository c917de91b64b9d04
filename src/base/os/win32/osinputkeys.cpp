// The keys of osinput.h and osinputint.h: the table of Windows virtual keys, key states, simulated
// key presses and the media-center shell.
#include "base/os/win32/osime.h"
#include "base/os/win32/osinputint.h"

#include <shellapi.h>

#include <algorithm>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/path.h"
#include "base/os/win32/ospath.h"

namespace {

// Marks a virtual key sent with the extended-key flag.
const uint32_t VK_EXTENDED = 0x80000000;

// One pairing of a Windows virtual key, with VK_EXTENDED added where the extended flag tells two
// keys apart, and the key code the program uses.
struct KeyRow {
    uint32_t vk;
    uint32_t key;
};

// A virtual key, counted with its mark, may appear only once, since a lookup takes a single row; a
// key code may appear twice, as KEY_NUMPAD_DECIMAL does for Num Lock on and off. VK_OEM_2 with the
// mark is the keypad's divide key, which shares scan code 0x35 with the slash. Print Screen has no
// row: IOsInputKeyOfMessage answers it before the lookup.
const KeyRow KEY_TABLE[] = {
    {VK_MENU, KEY_ALT},
    {VK_CONTROL, KEY_CTRL},
    {VK_SHIFT, KEY_SHIFT},
    {VK_OEM_7, KEY_APOSTROPHE},
    {VK_OEM_5, KEY_BACKSLASH},
    {VK_CAPITAL, KEY_CAPS_LOCK},
    {VK_OEM_COMMA, KEY_COMMA},
    {VK_OEM_MINUS, KEY_DASH},
    {VK_OEM_PLUS, KEY_EQUAL},
    {VK_ESCAPE, KEY_ESCAPE},
    {VK_OEM_4, KEY_LBRACKET},
    {VK_NUMLOCK | VK_EXTENDED, KEY_NUM_LOCK},
    {VK_OEM_PERIOD, KEY_PERIOD},
    {VK_OEM_6, KEY_RBRACKET},
    {VK_OEM_1, KEY_SEMICOLON},
    {VK_OEM_2, KEY_SLASH},
    {VK_OEM_3, KEY_TILDE},
    {VK_BACK, KEY_BACKSPACE},
    {VK_DELETE | VK_EXTENDED, KEY_DELETE},
    {VK_RETURN, KEY_ENTER},
    {VK_SPACE, KEY_SPACE},
    {VK_TAB, KEY_TAB},
    {VK_END | VK_EXTENDED, KEY_END},
    {VK_HOME | VK_EXTENDED, KEY_HOME},
    {VK_INSERT | VK_EXTENDED, KEY_INSERT},
    {VK_NEXT | VK_EXTENDED, KEY_PAGE_DOWN},
    {VK_PRIOR | VK_EXTENDED, KEY_PAGE_UP},
    {VK_DOWN | VK_EXTENDED, KEY_DOWN},
    {VK_LEFT | VK_EXTENDED, KEY_LEFT},
    {VK_RIGHT | VK_EXTENDED, KEY_RIGHT},
    {VK_UP | VK_EXTENDED, KEY_UP},
    {VK_F1, 32}, {VK_F2, 33}, {VK_F3, 34}, {VK_F4, 35}, {VK_F5, 36}, {VK_F6, 37},
    {VK_F7, 38}, {VK_F8, 39}, {VK_F9, 40}, {VK_F10, 41}, {VK_F11, 42}, {VK_F12, 43},
    {'0', 48}, {'1', 49}, {'2', 50}, {'3', 51}, {'4', 52}, {'5', 53}, {'6', 54}, {'7', 55}, {'8', 56}, {'9', 57},
    {'A', 65}, {'B', 66}, {'C', 67}, {'D', 68}, {'E', 69}, {'F', 70}, {'G', 71}, {'H', 72}, {'I', 73},
    {'J', 74}, {'K', 75}, {'L', 76}, {'M', 77}, {'N', 78}, {'O', 79}, {'P', 80}, {'Q', 81}, {'R', 82},
    {'S', 83}, {'T', 84}, {'U', 85}, {'V', 86}, {'W', 87}, {'X', 88}, {'Y', 89}, {'Z', 90},
    {VK_ADD, KEY_NUMPAD_ADD},
    {VK_DECIMAL, KEY_NUMPAD_DECIMAL},
    {VK_DELETE, KEY_NUMPAD_DECIMAL},
    {VK_DIVIDE, KEY_NUMPAD_DIVIDE},
    {VK_OEM_2 | VK_EXTENDED, KEY_NUMPAD_DIVIDE},
    {VK_MULTIPLY, KEY_NUMPAD_MULTIPLY},
    {VK_NUMPAD0, 95}, {VK_NUMPAD1, 96}, {VK_NUMPAD2, 97}, {VK_NUMPAD3, 98}, {VK_NUMPAD4, 99},
    {VK_NUMPAD5, 100}, {VK_NUMPAD6, 101}, {VK_NUMPAD7, 102}, {VK_NUMPAD8, 103}, {VK_NUMPAD9, 104},
    // With Num Lock off the keypad sends the navigation keys, without the extended flag.
    {VK_INSERT, 95}, {VK_END, 96}, {VK_DOWN, 97}, {VK_NEXT, 98}, {VK_LEFT, 99},
    {VK_CLEAR, 100}, {VK_RIGHT, 101}, {VK_HOME, 102}, {VK_UP, 103}, {VK_PRIOR, 104},
    {VK_RETURN | VK_EXTENDED, KEY_NUMPAD_ENTER},
    {VK_SUBTRACT, KEY_NUMPAD_SUBTRACT},
    {VK_KANA, KEY_KANA},
    {VK_KANJI, KEY_KANJI},
    {VK_MENU | VK_EXTENDED, KEY_RALT},
    {VK_CONTROL | VK_EXTENDED, KEY_RCTRL},
};
// Adding or losing a row stops the build until this count is changed with it.
static_assert(std::size(KEY_TABLE) == 111, "111 rows of virtual keys");

// The table twice, sorted by virtual key (unsigned, so extended keys come last) and by key; a
// key with two rows lies on one physical key, so either row names its place.
struct KeyTables {
    KeyRow byVk[std::size(KEY_TABLE)];
    KeyRow byKey[std::size(KEY_TABLE)];
    KeyTables() {
        std::copy(std::begin(KEY_TABLE), std::end(KEY_TABLE), byVk);
        std::copy(std::begin(KEY_TABLE), std::end(KEY_TABLE), byKey);
        // Both lookups are binary searches and give wrong answers on an unsorted array.
        std::stable_sort(std::begin(byVk), std::end(byVk), [](const KeyRow& a, const KeyRow& b) { return a.vk < b.vk; });
        // Being stable, the sort keeps rows of the same key in table order, so a lookup finds the
        // earlier one: VK_DECIMAL, not VK_DELETE, for KEY_NUMPAD_DECIMAL.
        std::stable_sort(std::begin(byKey), std::end(byKey),
                         [](const KeyRow& a, const KeyRow& b) { return a.key < b.key; });
    }
};

const KeyTables& Tables() {
    // Sorted on the first call and only read afterwards.
    static const KeyTables s_tables;
    return s_tables;
}

// The US layout, by which keys are named whatever layout the player types with.
HKL UsLayout() {
    // Loaded once and kept. Without flags the layout is loaded but not activated, so the player
    // goes on typing with their own.
    static HKL s_layout = LoadKeyboardLayoutA("00000409", 0);
    return s_layout;
}

}  // namespace

// wParam follows the player's layout, so the key is worked out again from the scan code. On a
// French keyboard the key right of Tab sends 'A' in wParam, but its scan code 0x10 is Q on the US
// layout, and the answer is KEY_Q.
uint32_t IOsInputKeyOfMessage(uint32_t wParam, int32_t lParam) {
    // Print Screen shares scan code 0x37 with the keypad's multiply key. By its scan code it would
    // become VK_MULTIPLY with the extended mark, which has no row, and end as KEY_UNKNOWN.
    if (wParam == VK_SNAPSHOT)
        return KEY_SNAPSHOT;
    uint32_t scan = (uint32_t(lParam) >> 16) & 0xFF;
    // Gives 0 for a scan code the layout does not know; no row has 0, so the result is
    // KEY_UNKNOWN.
    uint32_t vk = MapVirtualKeyExA(scan, MAPVK_VSC_TO_VK, UsLayout());
    ASSERT_MSG(!(vk & VK_EXTENDED), "!(vKey & VK_EXTENDED)");
    // The mapping sees only the scan code, so the flag has to be added here. Scan 0x47 gives
    // VK_HOME either way: plain it finds KEY_NUMPAD_7, marked it finds KEY_HOME.
    if (lParam & (1 << 24))
        vk |= VK_EXTENDED;
    const KeyTables& tables = Tables();
    const KeyRow* end = std::end(tables.byVk);
    const KeyRow* row = std::lower_bound(std::begin(tables.byVk), end, vk,
                                         [](const KeyRow& a, uint32_t wanted) { return a.vk < wanted; });
    // The search stops at the first row not below `vk`, which may be another key's row or the end,
    // hence both checks.
    return row != end && row->vk == vk ? row->key : KEY_UNKNOWN;
}

// Goes from the key to its place on the US layout, then to what the current layout has at that
// place. With a French layout KEY_Q leads to scan code 0x10, from there to 'A'. The answer is 0
// for a key without a row or without a character.
uint32_t OsInputKeyToChar(uint32_t key) {
    const KeyTables& tables = Tables();
    const KeyRow* end = std::end(tables.byKey);
    const KeyRow* row = std::lower_bound(std::begin(tables.byKey), end, key,
                                         [](const KeyRow& a, uint32_t wanted) { return a.key < wanted; });
    if (row == end || row->key != key)
        return 0;
    // The extended mark is the table's own bit and no part of a Windows virtual key, so it has to
    // come off before the call.
    uint32_t scan = MapVirtualKeyExW(row->vk & ~VK_EXTENDED, MAPVK_VK_TO_VSC, UsLayout());
    // From here on no layout is passed, so Windows uses the calling thread's active one; passing
    // the US layout would only give back the US character.
    uint32_t vk = MapVirtualKeyW(scan, MAPVK_VSC_TO_VK);
    // The wide call answers a UTF-16 unit whatever the code page; its top bit marks a dead key.
    return MapVirtualKeyW(vk, MAPVK_VK_TO_CHAR) & 0xFFFF;
}

bool OsInputIsKeyDownAsync(uint32_t key) {
    int vk;
    switch (key) {
    case KEY_ALT: vk = VK_MENU; break;
    case KEY_CTRL: vk = VK_CONTROL; break;
    case KEY_SHIFT: vk = VK_SHIFT; break;
    case KEY_SPACE: vk = VK_SPACE; break;
    case KEY_RIGHT: vk = VK_RIGHT; break;
    // Ends in a fatal assertion, so `vk` is never read without a value.
    default: ASSERT_NO_SWITCH_CASE(key);
    }
    // The top bit says the key is down at this moment, even if its message has not been read yet;
    // the other bits are ignored.
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

bool OsInputIsShiftDown(uint32_t key) {
    if (key != KEY_SHIFT)
        ASSERT_NO_SWITCH_CASE(key);
    // GetKeyState changes as the thread takes messages from its queue, so the answer fits the
    // message being handled, unlike OsInputIsKeyDownAsync.
    return (GetKeyState(VK_SHIFT) & 0x8000) != 0;
}

bool OsInputIsKeyToggled(uint32_t key) {
    if (key != KEY_CAPS_LOCK)
        ASSERT_NO_SWITCH_CASE(key);
    // The lowest bit is the toggle; the top bit would tell whether the key is being held.
    return (GetKeyState(VK_CAPITAL) & 1) != 0;
}

void OsInputPressPageDown() {
    ImeInjectPageDown();
}

void OsInputPressPageUp() {
    ImeInjectPageUp();
}

void OsLaunchMediaCenter() {
    if (!GetSystemMetrics(SM_MEDIACENTER))
        return;
    // The shell's place comes from the system, never from the environment.
    wchar_t windows[MAX_PATH];
    UINT chars = GetSystemWindowsDirectoryW(windows, MAX_PATH);
    // 0 means failure. A result of MAX_PATH or more is the size needed, and the buffer then holds
    // no usable path.
    if (!chars || chars >= MAX_PATH)
        return;
    wchar_t shell[MAX_PATH];
    PathAddFilename(shell, windows, L"ehome\\ehshell.exe", MAX_PATH);
    // On a system without the shell nothing is started and the caller is not told.
    if (PathIsFile(shell))
        ShellExecuteW(nullptr, L"open", shell, nullptr, nullptr, SW_SHOWNORMAL);
}
