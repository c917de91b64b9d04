#include "base/os/win32/oskey.h"

#include <windows.h>

namespace {

const uint32_t KEY_COUNT = 117;

// The virtual key of each key on a US keyboard; 0 for keys without one.
struct KeyTable {
    uint8_t vk[KEY_COUNT] = {};
    KeyTable() {
        const uint8_t first[] = {VK_MENU,    VK_CONTROL, VK_SHIFT,  VK_OEM_7,   VK_OEM_5,     VK_CAPITAL,
                                 VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PLUS, VK_ESCAPE, VK_OEM_4, VK_NUMLOCK,
                                 VK_OEM_PERIOD, VK_OEM_6, VK_OEM_1, VK_OEM_2, 0, VK_OEM_3, VK_BACK, VK_DELETE,
                                 VK_RETURN, VK_SPACE, VK_TAB, VK_END, VK_HOME, VK_INSERT, VK_NEXT, VK_PRIOR,
                                 VK_DOWN,   VK_LEFT,    VK_RIGHT,  VK_UP};
        for (uint32_t key = 0; key < sizeof(first); ++key)
            vk[key] = first[key];
        for (uint32_t key = 32; key <= 43; ++key)
            vk[key] = uint8_t(VK_F1 + key - 32);
        for (uint32_t key = '0'; key <= '9'; ++key)
            vk[key] = uint8_t(key);
        for (uint32_t key = 'A'; key <= 'Z'; ++key)
            vk[key] = uint8_t(key);
        const uint8_t pad[] = {VK_ADD, VK_DECIMAL, VK_DIVIDE, VK_MULTIPLY};
        for (uint32_t i = 0; i < sizeof(pad); ++i)
            vk[91 + i] = pad[i];
        for (uint32_t key = 95; key <= 104; ++key)
            vk[key] = uint8_t(VK_NUMPAD0 + key - 95);
        vk[105] = VK_RETURN;
        vk[106] = VK_SUBTRACT;
        vk[112] = VK_KANA;
        vk[113] = VK_KANJI;
        vk[114] = VK_MENU;
        vk[115] = VK_CONTROL;
    }
};

const KeyTable s_keys;

// Keys are identified by their place on a US keyboard, whatever layout the player uses.
HKL UsLayout() {
    static HKL s_layout = LoadKeyboardLayoutA("00000409", 0);
    return s_layout;
}

}  // namespace

uint32_t OsInputKeyToChar(uint32_t key) {
    if (key >= KEY_COUNT || !s_keys.vk[key])
        return 0;
    UINT scan = MapVirtualKeyExW(s_keys.vk[key], MAPVK_VK_TO_VSC, UsLayout());
    UINT local = MapVirtualKeyW(scan, MAPVK_VSC_TO_VK);
    // The top bit marks a dead key; the character is in the low half.
    return MapVirtualKeyW(local, MAPVK_VK_TO_CHAR) & 0xFFFF;
}
