/*
 * Checks the registry wrappers and the install registry functions against a second view of the
 * same registry. Values written through the wrappers are listed with `wine reg query`, and values
 * stored with `wine reg add` are read back through the wrappers, so an error shared by a write and
 * its matching read cannot hide. Both commands run on the Linux side and must be pointed at the
 * Wine prefix this process uses. The tests work on real keys in the user's and the machine's hive,
 * which the fixtures delete before and after each test.
 */
#include "base/os/win32/osreg.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "base/os/win32/installreg.h"
#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

// The Wine prefix of this test, for `wine reg` on the Linux side.
std::string WinePrefix() {
    // Takes the WINEPREFIX variable when it is set, else derives the prefix from where drive C:
    // lies on the Linux side: "/tmp/p/dosdevices/c:" gives "/tmp/p". The result is empty when
    // neither way works.
    char prefix[1024];
    DWORD length = GetEnvironmentVariableA("WINEPREFIX", prefix, sizeof(prefix));
    // GetEnvironmentVariableA answers 0 for a missing variable and the size it needs when the
    // buffer is too small, so only a length below the buffer size means a complete copy.
    if (length && length < sizeof(prefix))
        return prefix;
    std::string drive = LinuxPathOf(L"C:\\");
    size_t end = drive.rfind("/dosdevices/");
    return end == std::string::npos ? std::string() : drive.substr(0, end);
}

// One value for `wine reg add`: key as `reg` names it ("HKCU\\..."), name, type and data.
struct WineRegValue {
    std::string key;
    std::string name;
    std::string type;
    std::string data;
};

// Stores the values with `wine reg add`, in order; true when every one was stored.
bool WineRegAdd(std::initializer_list<WineRegValue> values) {
    // All values go into one script, one command a line. Each line ends in `|| exit 1`, so the
    // first failure stops the script and later values are not stored. `/f` overwrites an existing
    // value without asking, which lets a test store the same name twice.
    std::string script;
    for (const WineRegValue& value : values)
        script += "wine reg add " + LinuxQuote(value.key) + " /v " + LinuxQuote(value.name) + " /t " + value.type +
                  " /d " + LinuxQuote(value.data) + " /f >/dev/null 2>&1 || exit 1\n";
    LinuxResult result = LinuxRun({"wine"}, "export WINEPREFIX=" + LinuxQuote(WinePrefix()) + "\n" + script);
    return result.exitCode == 0;
}

// The values of `key` as `wine reg query` lists them: name to "TYPE data".
std::map<std::string, std::string> WineRegQuery(const std::string& key) {
    // Error output is discarded, so a key that does not exist gives an empty map, just like a key
    // without values.
    LinuxResult result = LinuxRun(
        {"wine"}, "WINEPREFIX=" + LinuxQuote(WinePrefix()) + " wine reg query " + LinuxQuote(key) + " 2>/dev/null");
    std::map<std::string, std::string> values;
    size_t start = 0;
    while (start < result.out.size()) {
        size_t end = result.out.find('\n', start);
        // The last line may lack a newline; it then runs to the end of the output, and `start`
        // lands past the end and stops the loop.
        if (end == std::string::npos)
            end = result.out.size();
        std::string line = result.out.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // "    name    TYPE    data": four blanks around each column.
        if (line.compare(0, 4, "    ") != 0)
            continue;
        // The search starts after the four leading blanks. In "    Text    REG_SZ    abc" it finds
        // 8, so the name is characters 4 to 7 and the rest starts at 12. A name that itself holds
        // four blanks in a row would be split wrongly, so tests must not use one.
        size_t nameEnd = line.find("    ", 4);
        if (nameEnd == std::string::npos)
            continue;
        std::string rest = line.substr(nameEnd + 4);
        size_t typeEnd = rest.find("    ");
        // Joins type and data with a single blank, giving "REG_SZ abc" for the example above;
        // without a data column the type stands alone.
        std::string typeAndData =
            typeEnd == std::string::npos ? rest : rest.substr(0, typeEnd) + " " + rest.substr(typeEnd + 4);
        // An empty text value may leave blanks after its type; with these stripped it compares
        // equal to plain "REG_SZ".
        while (!typeAndData.empty() && typeAndData.back() == ' ')
            typeAndData.pop_back();
        values[line.substr(4, nameEnd - 4)] = typeAndData;
    }
    return values;
}

const wchar_t TEST_KEY[] = L"Software\\KvRegTest";
const wchar_t TEST_PROGRAM[] = L"KvRegTestProgram";

// Cleaning in SetUp as well as TearDown keeps leftovers of an interrupted run from reaching the
// next one. RegDeleteTreeW removes sub-keys too, which OsRegDeleteKey cannot do, and its result is
// ignored because the keys are often absent. A test that writes under another key must add that
// key to Clean.
class OsRegTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        RegDeleteTreeW(HKEY_CURRENT_USER, TEST_KEY);
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\KvRegTestProgram");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\KvRegTestProgram");
    }
};

}  // namespace

TEST_F(OsRegTest, ValuesWrittenHereAreSeenByWineReg) {
    // Neither "Inner" nor the key above it exists yet, so this also checks that one call creates
    // the whole path.
    HKEY key = OsRegCreateKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner\\Deepest", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegSetString(key, L"Text", L"C:\\Games\\Kestravel\\Kv.exe");
    OsRegSetString(key, L"Empty", L"");
    // The top bit is set, so a number handled as signed on the way would show up in the listing.
    OsRegSetDword(key, L"Number", 0xDEADBEEF);
    OsRegCloseKey(key);

    std::map<std::string, std::string> values = WineRegQuery("HKCU\\Software\\KvRegTest\\Inner\\Deepest");
    EXPECT_EQ(values["Text"], "REG_SZ C:\\Games\\Kestravel\\Kv.exe");
    EXPECT_EQ(values["Number"], "REG_DWORD 0xdeadbeef");
    EXPECT_EQ(values["Empty"], "REG_SZ");

    // What was written is what Windows holds, terminator included in the byte count.
    DWORD type = 0, bytes = 0;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner\\Deepest", L"Text", RRF_RT_ANY, &type,
                           nullptr, &bytes),
              ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_SZ));
    EXPECT_EQ(bytes, sizeof(L"C:\\Games\\Kestravel\\Kv.exe"));

    key = OsRegOpenKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner\\Deepest", KEY_ALL_ACCESS);
    ASSERT_NE(key, nullptr);
    OsRegDeleteValue(key, L"Number");
    OsRegCloseKey(key);
    OsRegDeleteKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner");  // has a sub-key: stays
    // Finding "Text" still in place proves that the refused deletion of "Inner" left the key below
    // it untouched.
    values = WineRegQuery("HKCU\\Software\\KvRegTest\\Inner\\Deepest");
    EXPECT_EQ(values.count("Number"), 0u);
    EXPECT_EQ(values.count("Text"), 1u);
    // "Deepest" still holds values but has no sub-key, and that is enough for the deletion to
    // succeed.
    OsRegDeleteKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner\\Deepest");
    EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Inner\\Deepest", KEY_READ), nullptr);
}

TEST_F(OsRegTest, ValuesWrittenByWineRegAreReadHereByTheirExactType) {
    std::string key = "HKCU\\Software\\KvRegTest";
    // One value for each case of the type check. 4000000000 lies above the signed 32-bit range,
    // and "NumberText" holds a digit as text to show that nothing is converted between text and
    // number.
    ASSERT_TRUE(WineRegAdd({{key, "Text", "REG_SZ", "abcdefghij"},
                            {key, "Number", "REG_DWORD", "4000000000"},
                            {key, "Expand", "REG_EXPAND_SZ", "%TEMP%"},
                            {key, "Binary", "REG_BINARY", "41004200"},
                            {key, "NumberText", "REG_SZ", "7"}}));

    HKEY opened = OsRegOpenKey(HKEY_CURRENT_USER, TEST_KEY, KEY_READ);
    ASSERT_NE(opened, nullptr);
    wchar_t text[32];
    OsRegGetString(opened, L"Text", 32, text);
    EXPECT_STREQ(text, L"abcdefghij");
    // Room for 5 characters means 4 of text and the terminator, hence "abcd".
    OsRegGetString(opened, L"Text", 5, text);
    EXPECT_STREQ(text, L"abcd");
    uint32_t number = 5;
    EXPECT_TRUE(OsRegGetDword(opened, L"Number", &number));
    EXPECT_EQ(number, 4000000000u);

    // Values of other types, and missing ones, read as missing.
    for (const wchar_t* name : {L"Number", L"Expand", L"Binary", L"Nothing"}) {
        // Old text is put back before each read, so an empty result proves that the call cleared
        // the buffer itself.
        wcscpy(text, L"stale");
        OsRegGetString(opened, name, 32, text);
        EXPECT_STREQ(text, L"") << name;
    }
    for (const wchar_t* name : {L"Text", L"NumberText", L"Expand", L"Binary", L"Nothing"}) {
        // Set to 5 each time, so the 0 expected below can only come from the failed read.
        number = 5;
        EXPECT_FALSE(OsRegGetDword(opened, name, &number)) << name;
        EXPECT_EQ(number, 0u) << name;
    }
    OsRegCloseKey(opened);
}

TEST_F(OsRegTest, NullKeysAndMissingKeysDoNothing) {
    EXPECT_EQ(OsRegOpenKey(HKEY_CURRENT_USER, L"Software\\KvRegTest\\Nowhere", KEY_READ), nullptr);
    wchar_t text[8] = L"stale";
    OsRegGetString(nullptr, L"Text", 8, text);
    EXPECT_STREQ(text, L"");
    uint32_t number = 5;
    EXPECT_FALSE(OsRegGetDword(nullptr, L"Number", &number));
    // Unlike a failed read with a valid key, a null key leaves the caller's number alone, so a
    // default stored beforehand survives.
    EXPECT_EQ(number, 5u);
    // These calls return nothing to compare; the test passes if none of them asserts or crashes.
    OsRegSetString(nullptr, L"Text", L"x");
    OsRegSetDword(nullptr, L"Number", 1);
    OsRegDeleteValue(nullptr, L"Text");
    OsRegDeleteKey(nullptr, L"Software");
    OsRegCloseKey(nullptr);
}

TEST_F(OsRegTest, NullArgumentsAreFatalWithTheirNames) {
    // A predefined root needs no opening or closing. The second argument of each check is the
    // expression the assertion names, so renaming a parameter in osreg.cpp means changing it here
    // too.
    HKEY key = HKEY_CURRENT_USER;
    wchar_t text[8];
    // Opening asserts on a null key, while reads, writes and deletes accept one.
    EXPECT_ASSERTION(OsRegOpenKey(nullptr, L"Software", KEY_READ), "key");
    EXPECT_ASSERTION(OsRegCreateKey(key, nullptr, KEY_READ), "keyName");
    EXPECT_ASSERTION(OsRegDeleteKey(key, nullptr), "keyName");
    EXPECT_ASSERTION(OsRegDeleteValue(key, nullptr), "value");
    EXPECT_ASSERTION(OsRegGetString(key, L"x", 0, text), "chars");
    EXPECT_ASSERTION(OsRegGetString(key, L"x", 8, nullptr), "string");
    EXPECT_ASSERTION(OsRegGetDword(key, L"x", nullptr), "result");
    EXPECT_ASSERTION(OsRegSetString(key, L"x", nullptr), "string");
    EXPECT_ASSERTION(OsRegSetDword(key, nullptr, 1), "value");
    EXPECT_ASSERTION(OsRegGetProgramString(TEST_PROGRAM, nullptr, text, 8), "valueName");
    EXPECT_ASSERTION(OsRegGetProgramString(TEST_PROGRAM, L"x", text, 0), "chars");
}

// Goes through three states in order: no key, the user's key alone, then both. The user's value
// stays stored in the last step, so "machine" shows precedence and not mere presence.
TEST_F(OsRegTest, ProgramStringsPreferTheMachineWideKey) {
    wchar_t text[32] = L"stale";
    OsRegGetProgramString(TEST_PROGRAM, L"Folder", text, 32);
    EXPECT_STREQ(text, L"");

    ASSERT_TRUE(WineRegAdd({{"HKCU\\Software\\KvRegTestProgram", "Folder", "REG_SZ", "user"}}));
    OsRegGetProgramString(TEST_PROGRAM, L"Folder", text, 32);
    EXPECT_STREQ(text, L"user");

    ASSERT_TRUE(WineRegAdd({{"HKLM\\Software\\KvRegTestProgram", "Folder", "REG_SZ", "machine"}}));
    OsRegGetProgramString(TEST_PROGRAM, L"Folder", text, 32);
    EXPECT_STREQ(text, L"machine");
}

namespace {

const char PRODUCT_KEY_USER[] = "HKCU\\Software\\Tulvanic\\Kestravel";
const char PRODUCT_KEY_MACHINE[] = "HKLM\\Software\\Tulvanic\\Kestravel";

// Each test starts without the product's keys; the folder is set up once per process.
class InstallRegTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool s_folderReady = false;
        // A second InstallRegistryFolderInit in one process is fatal, so the flag is static and
        // outlives the fixture object that each test gets anew.
        if (!s_folderReady) {
            InstallRegistryFolderInit();
            s_folderReady = true;
        }
        Clean();
    }
    void TearDown() override { Clean(); }
    static void Clean() {
        // Deletes the key above the product's, so no empty parent key is left behind either.
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Tulvanic");
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, L"Software\\Tulvanic");
    }
};

}  // namespace

TEST_F(InstallRegTest, FolderIsTheMakersKeyAndTheProductName) {
    EXPECT_STREQ(InstallGetRegistryFolder(), L"Software\\Tulvanic\\Kestravel");
}

// A plain TEST, so the fixture's SetUp does not run. The first four checks need a process in which
// the registry folder has not been set up yet.
TEST(InstallRegFolderTest, OperationsNeedTheFolderAndItIsSetUpOnce) {
    wchar_t text[8];
    uint32_t scope;
    EXPECT_ASSERTION(InstallGetTerritory(), "s_registryFolder[0]");
    EXPECT_ASSERTION(InstallSetChapter(1), "s_registryFolder[0]");
    EXPECT_ASSERTION(InstallReadValue(8, text, L"Software", L"x", &scope), "s_registryFolder[0]");
    EXPECT_ASSERTION(InstallGetPath(8, text), "s_registryFolder[0]");
    // The first call sets the folder and the second trips the assertion. The inner parentheses
    // keep the comma from splitting the macro's arguments.
    EXPECT_ASSERTION((InstallRegistryFolderInit(), InstallRegistryFolderInit()), "!s_registryFolder[0]");
}

TEST_F(InstallRegTest, ReadsTheUsersValueFirstAndReportsWhereItCameFrom) {
    wchar_t text[MAX_PATH];
    // Starts at 7 so that the 0 expected for a missing value must have been written by the call.
    uint32_t scope = 7;
    InstallReadValue(MAX_PATH, text, L"Software\\Tulvanic\\Kestravel", L"Src", &scope);
    EXPECT_STREQ(text, L"");
    EXPECT_EQ(scope, 0u);

    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_MACHINE, "Src", "REG_SZ", "machine"}}));
    InstallReadValue(MAX_PATH, text, L"Software\\Tulvanic\\Kestravel", L"Src", &scope);
    EXPECT_STREQ(text, L"machine");
    EXPECT_EQ(scope, INSTALL_SCOPE_MACHINE);

    // An empty value in the user's hive does not hide the machine's.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_USER, "Src", "REG_SZ", ""}}));
    InstallReadValue(MAX_PATH, text, L"Software\\Tulvanic\\Kestravel", L"Src", &scope);
    EXPECT_STREQ(text, L"machine");
    EXPECT_EQ(scope, INSTALL_SCOPE_MACHINE);

    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_USER, "Src", "REG_SZ", "user"}}));
    InstallReadValue(MAX_PATH, text, L"Software\\Tulvanic\\Kestravel", L"Src", &scope);
    EXPECT_STREQ(text, L"user");
    EXPECT_EQ(scope, INSTALL_SCOPE_USER);
}

TEST_F(InstallRegTest, PathBecomesAFullPathAndTheDiscFolderStaysAsStored) {
    wchar_t text[MAX_PATH] = L"stale";
    EXPECT_FALSE(InstallGetPath(MAX_PATH, text));
    EXPECT_STREQ(text, L"");
    InstallGetCdPath(text, MAX_PATH);
    EXPECT_STREQ(text, L"");

    // InstallGetPath resolves the ".." and drops "Kv" from the path, while InstallGetCdPath
    // returns its ".." untouched.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_MACHINE, "Path", "REG_SZ", "C:\\Games\\Kv\\..\\Kestravel\\Kv.exe"},
                            {PRODUCT_KEY_MACHINE, "CD", "REG_SZ", "D:\\Disc\\..\\Data"}}));
    EXPECT_TRUE(InstallGetPath(MAX_PATH, text));
    EXPECT_STREQ(text, L"C:\\Games\\Kestravel\\Kv.exe");
    InstallGetCdPath(text, MAX_PATH);
    EXPECT_STREQ(text, L"D:\\Disc\\..\\Data");

    // A path that does not fit the caller's buffer is no path, nor is one too long for any.
    EXPECT_FALSE(InstallGetPath(10, text));
    EXPECT_STREQ(text, L"");
    // Three characters of drive and 260 of name make 263, more than a MAX_PATH buffer holds.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_MACHINE, "Path", "REG_SZ", "C:\\" + std::string(MAX_PATH, 'k')}}));
    wcscpy(text, L"stale");
    EXPECT_FALSE(InstallGetPath(MAX_PATH, text));
    EXPECT_STREQ(text, L"");
}

TEST_F(InstallRegTest, TerritoryIsReadOnlyAsANumberUsersFirst) {
    EXPECT_EQ(InstallGetTerritory(), -1);
    // A territory stored as text counts as missing even though it reads as a digit. It also does
    // not block the machine's number: 4 is found below while this text is still in the user's
    // hive.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_USER, "Territory", "REG_SZ", "3"}}));
    EXPECT_EQ(InstallGetTerritory(), -1);
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_MACHINE, "Territory", "REG_DWORD", "4"}}));
    EXPECT_EQ(InstallGetTerritory(), 4);
    // Replaces the text value of the same name with a number, after which the user's hive takes
    // precedence.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_USER, "Territory", "REG_DWORD", "2"}}));
    EXPECT_EQ(InstallGetTerritory(), 2);
}

TEST_F(InstallRegTest, WritesGoOnlyIntoTheHiveThatHoldsThePath) {
    // No install path anywhere: nothing is written.
    InstallSetTerritory(5);
    InstallSetChapter(2);
    EXPECT_TRUE(WineRegQuery(PRODUCT_KEY_USER).empty());
    EXPECT_TRUE(WineRegQuery(PRODUCT_KEY_MACHINE).empty());

    // The "Path" value alone decides the target hive, so storing it for the machine is enough to
    // send both writes there.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_MACHINE, "Path", "REG_SZ", "C:\\Kv\\Kv.exe"}}));
    InstallSetTerritory(5);
    InstallSetChapter(2);
    std::map<std::string, std::string> machine = WineRegQuery(PRODUCT_KEY_MACHINE);
    EXPECT_EQ(machine["Territory"], "REG_DWORD 0x5");
    // A chapter is recorded as a text value "1" whose name carries the chapter number.
    EXPECT_EQ(machine["Chapter 2"], "REG_SZ 1");
    EXPECT_TRUE(WineRegQuery(PRODUCT_KEY_USER).empty());

    // With a path in both hives the user's wins, and the machine's copy is left alone.
    ASSERT_TRUE(WineRegAdd({{PRODUCT_KEY_USER, "Path", "REG_SZ", "C:\\Users\\Kv\\Kv.exe"}}));
    InstallSetTerritory(6);
    InstallSetChapter(3);
    std::map<std::string, std::string> user = WineRegQuery(PRODUCT_KEY_USER);
    EXPECT_EQ(user["Territory"], "REG_DWORD 0x6");
    EXPECT_EQ(user["Chapter 3"], "REG_SZ 1");
    machine = WineRegQuery(PRODUCT_KEY_MACHINE);
    EXPECT_EQ(machine["Territory"], "REG_DWORD 0x5");
    EXPECT_EQ(machine.count("Chapter 3"), 0u);
    // The machine still holds 5, so 6 shows that reading prefers the same hive the write chose.
    EXPECT_EQ(InstallGetTerritory(), 6);
}
