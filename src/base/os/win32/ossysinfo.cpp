/*
 * Fills a fixed-size machine record in two depths. The basic fill clears the record and writes its
 * header, the processor's identity and the Windows version. The full fill starts with the basic
 * one, then adds the measured clock, memory, the device queries' answers and the sound
 * description. That order matters: the basic fill wipes whatever the record held, and the clock is
 * measured only if the feature bits it leaves show a counter. The sound description sits in a
 * static object between the call that sets it and the records that copy it.
 */
#include "base/os/win32/ossysinfo.h"

#include <windows.h>

#include <cpuid.h>

#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/ossysinfoint.h"
#include "base/rtl/str.h"

namespace {

const uint32_t CPUID_EXTENDED_FEATURES = 0x80000001;
// Five 32-bit words (20), 128 wide characters (256) and 8 bytes of service pack, suite and product
// fields make 284.
const uint32_t OS_VERSION_RECORD_BYTES = 284;
const uint32_t OS_CLOCK_SAMPLE_MS = 100;

// Bit of a feature word and the feature bit it sets.
struct FeatureRow {
    uint32_t bit;
    uint16_t feature;
};

// Leaf 1, EDX.
const FeatureRow EDX_FEATURES[] = {
    {15, OS_CPU_CMOV}, {28, OS_CPU_HYPER_THREADING}, {23, OS_CPU_MMX},
    {18, OS_CPU_SERIAL_NUMBER}, {25, OS_CPU_SSE}, {26, OS_CPU_SSE2}, {4, OS_CPU_TSC},
};
// Leaf 1, ECX.
const FeatureRow ECX_FEATURES[] = {{7, OS_CPU_SPEED_STEP}, {0, OS_CPU_SSE3}};

// The sound part, set once by the sound system.
struct SoundInfo {
    // Both array sizes must match the record's sound fields, because OsGetSystemInfo copies by the
    // size of the destination.
    char name[24];
    char vendor[16];
    uint32_t caps;
};
// Static storage starts zeroed, so records made before OsSetSoundInfo carry zeros here.
SoundInfo s_sound;

// Translates the processor's bit positions into the record's own numbering. A word with bits 4 and
// 23 set, run over EDX_FEATURES, gives OS_CPU_TSC | OS_CPU_MMX = 0x0210.
uint16_t FeatureBits(uint32_t word, const FeatureRow* rows, size_t count) {
    uint16_t features = 0;
    for (size_t i = 0; i < count; ++i) {
        if (word & (1u << rows[i].bit))
            features |= rows[i].feature;
    }
    return features;
}

// The identification instruction's answers. __get_cpuid_max first tests, on i686, whether the
// identification bit of the flags register can be toggled at all, and answers 0 when it cannot.
void ReadProcessor(OsSystemInfo* info) {
    unsigned maxLeaf = __get_cpuid_max(0, nullptr);
    if (!maxLeaf)
        return;
    unsigned eax, ebx, ecx, edx;
    __cpuid(0, eax, ebx, ecx, edx);
    // The vendor text is spread over EBX, EDX, ECX in that order: "Auth", "enti", "cAMD".
    std::memcpy(info->cpuVendor, &ebx, 4);
    std::memcpy(info->cpuVendor + 4, &edx, 4);
    std::memcpy(info->cpuVendor + 8, &ecx, 4);
    if (maxLeaf < 1)
        return;
    __cpuid(1, eax, ebx, ecx, edx);
    // Drops the extended family and model above bit 11: 0x906EA is kept as 0x6EA, family 6, model
    // 14, stepping 10.
    info->cpuSignature = uint16_t(eax & 0xFFF);
    uint16_t features = FeatureBits(edx, EDX_FEATURES, sizeof(EDX_FEATURES) / sizeof(EDX_FEATURES[0]));
    features |= FeatureBits(ecx, ECX_FEATURES, sizeof(ECX_FEATURES) / sizeof(ECX_FEATURES[0]));
    // Extended leaves have a maximum of their own, so it is asked separately before the leaf is
    // read.
    if (__get_cpuid_max(0x80000000, nullptr) >= CPUID_EXTENDED_FEATURES) {
        unsigned extEax, extEbx, extEcx, extEdx;
        __cpuid(CPUID_EXTENDED_FEATURES, extEax, extEbx, extEcx, extEdx);
        if (!std::memcmp(info->cpuVendor, "AuthenticAMD", 12) && (extEdx & (1u << 31)))
            features |= OS_CPU_3DNOW;
    }
    info->cpuFeatures = features;
}

// Time-stamp counter ticks against at least 100 ms of the executive's clock, at the highest
// priorities so that nothing else runs in between.
uint16_t MeasureClockMhz() {
    // The old priorities are read before they are raised, since they must be put back after the
    // sample.
    HANDLE thread = GetCurrentThread();
    HANDLE process = GetCurrentProcess();
    int threadPriority = GetThreadPriority(thread);
    DWORD processPriority = GetPriorityClass(process);
    SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL);
    SetPriorityClass(process, REALTIME_PRIORITY_CLASS);

    // Waiting for the clock to change starts the sample at the edge of a clock step, not somewhere
    // inside one.
    uint32_t last = ExeClockMs();
    uint32_t start;
    while ((start = ExeClockMs()) == last) {
    }
    uint64_t counterStart = __builtin_ia32_rdtsc();
    uint32_t elapsed;
    // Unsigned subtraction stays right when the millisecond clock wraps. A coarse clock may step
    // past 100, so the real elapsed time goes into the division.
    while ((elapsed = ExeClockMs() - start) < OS_CLOCK_SAMPLE_MS) {
    }
    uint64_t counterEnd = __builtin_ia32_rdtsc();

    SetThreadPriority(thread, threadPriority);
    SetPriorityClass(process, processPriority);
    // Ticks per millisecond divided by 1000 are MHz. The added term is a tenth of the divisor:
    // over 100 ms, 299,990,000 ticks give 3000, but 299,980,000 give 2999.
    return uint16_t((counterEnd - counterStart + 100ull * elapsed) / (1000ull * elapsed));
}

void ReadWindowsVersion(OsSystemInfo* info) {
    using RtlGetVersionProc = LONG(WINAPI*)(OSVERSIONINFOEXW*);
    // RtlGetVersion is looked up at run time and reports the real version, while GetVersion may
    // answer according to the program's manifest.
    auto rtlGetVersion = reinterpret_cast<RtlGetVersionProc>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOEXW version = {};
    static_assert(sizeof(version) == OS_VERSION_RECORD_BYTES, "the extended version record");
    version.dwOSVersionInfoSize = OS_VERSION_RECORD_BYTES;
    if (rtlGetVersion && rtlGetVersion(&version) == 0) {
        info->osMajor = uint8_t(version.dwMajorVersion);
        info->osMinor = uint8_t(version.dwMinorVersion);
        return;
    }
    // The low byte is the major version and the next one the minor: a low word of 0x0106 means
    // 6.1.
    DWORD word = GetVersion();
    info->osMajor = LOBYTE(LOWORD(word));
    info->osMinor = HIBYTE(LOWORD(word));
}

}  // namespace

uint16_t IOsRoundedMb(uint64_t bytes) {
    // Adding half a megabyte before the shift rounds to nearest: 1,572,864 bytes (1.5 MB) give 2,
    // one byte less gives 1.
    uint64_t mb = (bytes + 0x80000) >> 20;
    return mb > 0xFFFF ? 0xFFFF : uint16_t(mb);
}

void OsGetSystemInfoBasic(OsSystemInfo* info) {
    // Clearing comes first because the readers below simply return when something is unavailable
    // and count on zeros being there.
    std::memset(info, 0, sizeof(*info));
    info->version = OS_SYSTEM_INFO_VERSION;
    info->size = sizeof(OsSystemInfo);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    info->processors = uint8_t(system.dwNumberOfProcessors);
    ReadProcessor(info);
    ReadWindowsVersion(info);
}

void OsGetSystemInfo(OsSystemInfo* info) {
    OsGetSystemInfoBasic(info);
    // Reading the counter on a processor without one would fault, so the clock then stays 0.
    if (info->cpuFeatures & OS_CPU_TSC)
        info->cpuMhz = MeasureClockMhz();
    MEMORYSTATUSEX memory = {};
    memory.dwLength = sizeof(memory);
    if (GlobalMemoryStatusEx(&memory))
        info->memoryMb = IOsRoundedMb(memory.ullTotalPhys);
    info->machineFlags = IOsQueryInternet() | IOsQueryOpticalDrives();
    IOsQueryDisplay(info);
    info->directXLevel = IOsQueryDirectXLevel();
    std::memcpy(info->soundName, s_sound.name, sizeof(info->soundName));
    std::memcpy(info->soundVendor, s_sound.vendor, sizeof(info->soundVendor));
    info->soundCaps = s_sound.caps;
}

void OsSetSoundInfo(const char* name, const char* vendor, uint32_t voices2d, uint32_t voices3d,
                    uint32_t supportLevel) {
    StrCopyA(s_sound.name, name, sizeof(s_sound.name));
    StrCopyA(s_sound.vendor, vendor, sizeof(s_sound.vendor));
    // 32 and 64 voices at level 3 pack to 0x400203. The level must stay below 16 and the 2D voices
    // below 4096, or the parts overlap.
    s_sound.caps = supportLevel | (voices2d << 4) | (voices3d << 16);
}
