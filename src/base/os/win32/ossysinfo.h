// System information: the machine the program runs on, in the fixed 92-byte record that the
// game-server client sends and the crash report partly prints, and the user's language, the
// system code page's group and a territory guess for choosing texts and fonts.
#pragma once

#include <cstddef>
#include <cstdint>

// The machine description. Every field has an explicit width and the record no padding, so its
// bytes are the same on both targets (little-endian); fields not filled stay 0.
struct OsSystemInfo {
    uint8_t version;          // 3
    uint8_t reserved1;
    uint16_t size;            // 92
    uint8_t processors;       // low byte of the system's count
    uint8_t reserved5;
    uint16_t cpuFeatures;     // OS_CPU_* bits
    uint16_t cpuMhz;          // measured; 0 without a time-stamp counter
    uint16_t cpuSignature;    // bits 0-3 stepping, 4-7 model, 8-11 family
    char cpuVendor[12];       // not terminated, such as "AuthenticAMD"
    uint8_t osMajor;
    uint8_t osMinor;
    uint16_t memoryMb;        // physical memory, rounded
    uint32_t machineFlags;    // OS_MACHINE_* bits
    uint32_t displayDeviceId;
    uint32_t displayDriverBuild;
    uint32_t displayVendorId;
    uint16_t videoMemoryMb;   // local video memory for 3D surfaces, rounded
    uint16_t directXLevel;    // OS_DIRECTX_* code
    char soundName[24];       // terminated within the field
    char soundVendor[16];     // terminated within the field
    uint32_t soundCaps;       // support level | 2D voices << 4 | 3D voices << 16
};
static_assert(sizeof(OsSystemInfo) == 92, "OsSystemInfo is 92 bytes");
static_assert(offsetof(OsSystemInfo, cpuVendor) == 12 && offsetof(OsSystemInfo, machineFlags) == 28 &&
                  offsetof(OsSystemInfo, soundName) == 48 && offsetof(OsSystemInfo, soundCaps) == 88,
              "OsSystemInfo field offsets");

const uint8_t OS_SYSTEM_INFO_VERSION = 3;

// Processor feature bits.
const uint16_t OS_CPU_3DNOW = 0x0001;
const uint16_t OS_CPU_CMOV = 0x0002;
const uint16_t OS_CPU_SPEED_STEP = 0x0004;
const uint16_t OS_CPU_HYPER_THREADING = 0x0008;
const uint16_t OS_CPU_MMX = 0x0010;
const uint16_t OS_CPU_SERIAL_NUMBER = 0x0020;
const uint16_t OS_CPU_SSE = 0x0040;
const uint16_t OS_CPU_SSE2 = 0x0080;
const uint16_t OS_CPU_SSE3 = 0x0100;
const uint16_t OS_CPU_TSC = 0x0200;

// Machine flags.
const uint32_t OS_MACHINE_MODEM = 1;            // online through a modem
const uint32_t OS_MACHINE_NO_INTERNET_QUERY = 2;  // the connection query is missing
const uint32_t OS_MACHINE_DVD = 4;              // a DVD drive is present
const uint32_t OS_MACHINE_NO_OPTICAL_DRIVE = 8;   // no optical drive could be examined

// DirectX level codes.
const uint16_t OS_DIRECTX_9 = 0x9020;
const uint16_t OS_DIRECTX_81 = 0x8161;
const uint16_t OS_DIRECTX_81_EARLY = 0x8120;
const uint16_t OS_DIRECTX_8 = 0x8020;

// Fills `info` completely. Takes over 100 ms: the processor clock is measured.
void OsGetSystemInfo(OsSystemInfo* info);

// Fills only what needs no library and no waiting: version, size, processor count, vendor,
// signature and feature bits, and the Windows version; the rest stays 0. The crash report uses
// it, since it may run on a small emergency stack in a failing process.
void OsGetSystemInfoBasic(OsSystemInfo* info);

// Keeps the sound device's description for every later record: `name` cut to 23 characters,
// `vendor` to 15. The sound system calls it once its output device has started.
void OsSetSoundInfo(const char* name, const char* vendor, uint32_t voices2d, uint32_t voices3d,
                    uint32_t supportLevel);

// --- Locale ---

// Language numbers.
enum OsLanguage : uint32_t {
    OS_LANGUAGE_ENGLISH,
    OS_LANGUAGE_KOREAN,
    OS_LANGUAGE_FRENCH,
    OS_LANGUAGE_GERMAN,
    OS_LANGUAGE_ITALIAN,
    OS_LANGUAGE_SPANISH,
    OS_LANGUAGE_CHINESE_TRADITIONAL,
    OS_LANGUAGE_CHINESE_SIMPLIFIED,
    OS_LANGUAGE_JAPANESE,
    OS_LANGUAGE_POLISH,
    OS_LANGUAGE_RUSSIAN,
};

// The program's language for the user's default locale; English for any language it lacks.
uint32_t OsGetUserLanguage();

// The language number of a Windows language id (primary and sublanguage).
uint32_t OsLanguageFromLangId(uint16_t langId);

// Group of the system ANSI code page: 1252 gives 1, 949 2, 950 3, 936 4, 932 5, 1250 6, 1251 7,
// any other 0.
uint32_t OsGetCodePageGroup();

// Territory guess from the user's default country code: 0 for North America (codes 1 and 2),
// 1 for Korea (82), else -1.
int32_t OsGetLocaleTerritory();
