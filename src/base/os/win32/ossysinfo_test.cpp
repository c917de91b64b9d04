/*
 * Checks the machine record and the locale answers against independent sources: /proc files read
 * with Linux commands, direct Windows calls and fixed tables. The tests run as a Windows program
 * under Wine on a Linux host, which is why both views of one machine can be compared. The sound
 * test needs a process in which no sound description has been set yet. Locale answers need a
 * process started under the wanted locale, so a disabled test prints them and the last test runs
 * it in child processes and searches their output.
 */
#include "base/os/win32/ossysinfo.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "testkit/linux.h"

namespace {

// The value of "name : value" in /proc/cpuinfo's first processor.
std::string CpuInfo(const std::string& name) {
    // The pattern allows only white space between the name and the colon, so "model" does not also
    // pick up the "model name" line. `head` keeps the first processor's value.
    LinuxResult field =
        LinuxRun({"sed", "coreutils"}, "sed -n 's/^" + name + "[[:space:]]*: //p' /proc/cpuinfo | head -n 1");
    std::string value = field.out;
    // The line end must go, or the string comparisons with the record would fail.
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r'))
        value.pop_back();
    return value;
}

bool HasCpuFlag(const std::string& flags, const std::string& flag) {
    // Spaces around both texts make the search match whole words: "sse" is not found in "mmx
    // sse2", because " sse " does not occur in " mmx sse2 ".
    return (" " + flags + " ").find(" " + flag + " ") != std::string::npos;
}

}  // namespace

TEST(OsSystemInfoTest, RecordDescribesTheProcessorAsLinuxSeesIt) {
    OsSystemInfo info;
    OsGetSystemInfo(&info);
    EXPECT_EQ(info.version, 3);
    EXPECT_EQ(info.size, 92);
    SYSTEM_INFO system;
    GetSystemInfo(&system);
    EXPECT_EQ(info.processors, uint8_t(system.dwNumberOfProcessors));

    EXPECT_EQ(std::string(info.cpuVendor, 12), CpuInfo("vendor_id"));
    // The signature keeps the base family and model; Linux adds the extended parts.
    int family = std::stoi(CpuInfo("cpu family"));
    // The base family field has four bits and stops at 15, with the remainder in the extended
    // field. A processor Linux calls family 25 therefore shows 15 here.
    EXPECT_EQ((info.cpuSignature >> 8) & 0xF, family >= 15 ? 15 : family);
    // Linux's model includes the extended part above the low four bits: 158 is 0x9E, and the
    // record keeps 14.
    EXPECT_EQ((info.cpuSignature >> 4) & 0xF, std::stoi(CpuInfo("model")) & 0xF);
    EXPECT_EQ(info.cpuSignature & 0xF, std::stoi(CpuInfo("stepping")));

    std::string flags = CpuInfo("flags");
    struct {
        uint16_t bit;
        // Linux lists SSE3 under the name "pni".
        const char* flag;
    } const FEATURES[] = {{OS_CPU_CMOV, "cmov"}, {OS_CPU_MMX, "mmx"}, {OS_CPU_SSE, "sse"}, {OS_CPU_SSE2, "sse2"},
                          {OS_CPU_SSE3, "pni"},  {OS_CPU_TSC, "tsc"},  {OS_CPU_HYPER_THREADING, "ht"}};
    // Both sides are compared as yes or no, so a feature the record claims but Linux does not list
    // fails too.
    for (const auto& feature : FEATURES)
        EXPECT_EQ((info.cpuFeatures & feature.bit) != 0, HasCpuFlag(flags, feature.flag)) << feature.flag;
    if (info.cpuFeatures & OS_CPU_TSC) {
        // The bounds are wide because the real speed varies; they catch a result in the wrong unit
        // or a sample gone badly wrong.
        EXPECT_GT(info.cpuMhz, 100);
        EXPECT_LT(info.cpuMhz, 10000);
    }
}

TEST(OsSystemInfoTest, RecordDescribesMemoryWindowsAndDevices) {
    OsSystemInfo info;
    OsGetSystemInfo(&info);
    LinuxResult memory = LinuxRun({"sed"}, "sed -n 's/^MemTotal: *\\([0-9]*\\) kB/\\1/p' /proc/meminfo");
    uint64_t kilobytes = std::stoull(memory.out);
    // Repeats the rounding and the 16-bit cap of IOsRoundedMb: 16,314,000 kB are 15,931.6 MB and
    // give 15932.
    uint64_t megabytes = (kilobytes * 1024 + 0x80000) >> 20;
    EXPECT_EQ(info.memoryMb, megabytes > 0xFFFF ? 0xFFFF : megabytes);
    EXPECT_GE(info.osMajor, 5);
    // Wine answers the connection query (not through a modem) and has Direct3D 9.
    EXPECT_EQ(info.machineFlags & (OS_MACHINE_MODEM | OS_MACHINE_NO_INTERNET_QUERY), 0u);
    EXPECT_EQ(info.directXLevel, OS_DIRECTX_9);
    // Wine's Direct3D describes an adapter on any X display.
    EXPECT_NE(info.displayVendorId, 0u);
    EXPECT_NE(info.displayDeviceId, 0u);
    EXPECT_GT(info.videoMemoryMb, 0);
}

TEST(OsSystemInfoTest, BasicRecordAgreesWithTheFullOne) {
    OsSystemInfo full;
    // Left uninitialised on purpose of the check: the zeros expected below can then come only from
    // the call's own clearing.
    OsSystemInfo basic;
    OsGetSystemInfo(&full);
    OsGetSystemInfoBasic(&basic);
    EXPECT_EQ(basic.processors, full.processors);
    // The vendor has no terminator, so it is compared as 12 raw bytes.
    EXPECT_EQ(std::memcmp(basic.cpuVendor, full.cpuVendor, 12), 0);
    EXPECT_EQ(basic.cpuSignature, full.cpuSignature);
    EXPECT_EQ(basic.cpuFeatures, full.cpuFeatures);
    EXPECT_EQ(basic.osMajor, full.osMajor);
    EXPECT_EQ(basic.osMinor, full.osMinor);
    // Clock and memory belong to the full record alone; the basic one must leave them at 0.
    EXPECT_EQ(basic.cpuMhz, 0);
    EXPECT_EQ(basic.memoryMb, 0);
}

TEST(OsSystemInfoTest, SoundPartIsZeroUntilTheSoundSystemSetsIt) {
    OsSystemInfo info;
    OsGetSystemInfo(&info);
    // 40 covers the 24 bytes of the name and the 16 of the vendor, which lie next to each other in
    // the record, so one comparison checks both.
    const char zeros[40] = {};
    EXPECT_EQ(std::memcmp(info.soundName, zeros, 40), 0);
    EXPECT_EQ(info.soundCaps, 0u);

    OsSetSoundInfo("A sound device with a long name", "Vendor with a long name", 32, 64, 3);
    OsGetSystemInfo(&info);
    // 23 characters and 15 characters remain, each leaving one byte of its field for the
    // terminator.
    EXPECT_STREQ(info.soundName, "A sound device with a l");
    EXPECT_STREQ(info.soundVendor, "Vendor with a l");
    EXPECT_EQ(info.soundCaps, 3u | (32u << 4) | (64u << 16));
    // The description is static and outlives this test, so empty texts and zero caps are handed
    // over for whatever runs next in the process.
    OsSetSoundInfo("", "", 0, 0, 0);
}

TEST(OsSystemInfoTest, LanguageFollowsThePrimaryLanguageAndChineseSublanguage) {
    // Besides the direct matches, the rows pin three rules: Catalan, Basque and Galician count as
    // Spanish, Chinese is split by sublanguage, and an unknown Chinese sublanguage (6) or a
    // language without a number (Dutch) falls back to English.
    struct {
        uint16_t primary;
        uint16_t sublanguage;
        uint32_t language;
    } const CASES[] = {
        {LANG_ENGLISH, SUBLANG_ENGLISH_US, OS_LANGUAGE_ENGLISH},
        {LANG_KOREAN, SUBLANG_KOREAN, OS_LANGUAGE_KOREAN},
        {LANG_FRENCH, SUBLANG_FRENCH_CANADIAN, OS_LANGUAGE_FRENCH},
        {LANG_GERMAN, SUBLANG_GERMAN, OS_LANGUAGE_GERMAN},
        {LANG_ITALIAN, SUBLANG_ITALIAN, OS_LANGUAGE_ITALIAN},
        {LANG_SPANISH, SUBLANG_SPANISH_MEXICAN, OS_LANGUAGE_SPANISH},
        {LANG_CATALAN, SUBLANG_DEFAULT, OS_LANGUAGE_SPANISH},
        {LANG_BASQUE, SUBLANG_DEFAULT, OS_LANGUAGE_SPANISH},
        {LANG_GALICIAN, SUBLANG_DEFAULT, OS_LANGUAGE_SPANISH},
        {LANG_CHINESE, SUBLANG_CHINESE_TRADITIONAL, OS_LANGUAGE_CHINESE_TRADITIONAL},
        {LANG_CHINESE, SUBLANG_CHINESE_HONGKONG, OS_LANGUAGE_CHINESE_TRADITIONAL},
        {LANG_CHINESE, SUBLANG_CHINESE_MACAU, OS_LANGUAGE_CHINESE_TRADITIONAL},
        {LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED, OS_LANGUAGE_CHINESE_SIMPLIFIED},
        {LANG_CHINESE, SUBLANG_CHINESE_SINGAPORE, OS_LANGUAGE_CHINESE_SIMPLIFIED},
        {LANG_CHINESE, 6, OS_LANGUAGE_ENGLISH},
        {LANG_JAPANESE, SUBLANG_DEFAULT, OS_LANGUAGE_JAPANESE},
        {LANG_POLISH, SUBLANG_DEFAULT, OS_LANGUAGE_POLISH},
        {LANG_RUSSIAN, SUBLANG_DEFAULT, OS_LANGUAGE_RUSSIAN},
        {LANG_DUTCH, SUBLANG_DUTCH, OS_LANGUAGE_ENGLISH},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(OsLanguageFromLangId(MAKELANGID(c.primary, c.sublanguage)), c.language) << c.primary;
}

// Runs only as a child of the locale tests, in a process whose locale the test chose.
TEST(OsSystemInfoTest, DISABLED_ReportLocale) {
    // The parent test searches for this exact wording, so the format and its table of reports must
    // change together.
    std::printf("language=%u group=%u territory=%d\n", OsGetUserLanguage(), OsGetCodePageGroup(),
                OsGetLocaleTerritory());
    std::fflush(stdout);
}

TEST(OsSystemInfoTest, LocaleSetsLanguageCodePageGroupAndTerritory) {
    // The language figures are OsLanguage values, so reordering that enumeration breaks these
    // rows.
    struct {
        const char* locale;
        const char* report;
    } const CASES[] = {
        {"en_US.UTF-8", "language=0 group=1 territory=0"},  {"ko_KR.UTF-8", "language=1 group=2 territory=1"},
        {"zh_TW.UTF-8", "language=6 group=3 territory=-1"}, {"zh_CN.UTF-8", "language=7 group=4 territory=-1"},
        {"ja_JP.UTF-8", "language=8 group=5 territory=-1"}, {"pl_PL.UTF-8", "language=9 group=6 territory=-1"},
        {"ru_RU.UTF-8", "language=10 group=7 territory=-1"},
    };
    for (const auto& c : CASES) {
        LinuxResult child = LinuxRunSelfUnderLocale(c.locale, "OsSystemInfoTest.DISABLED_ReportLocale");
        // A failed child stops the test here, since its output would say nothing about the locale.
        ASSERT_EQ(child.exitCode, 0) << child.out << child.err;
        // A search, not an equality test, because the test framework prints its own lines around
        // the report.
        EXPECT_NE(child.out.find(c.report), std::string::npos) << c.locale << ": " << child.out;
    }
}
