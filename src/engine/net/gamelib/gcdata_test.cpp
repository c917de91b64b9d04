// The game-server client's parts that need no server: the login catalogue, the login data cached
// in the archive and the placing of the login-client library.

#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "base/compress/compress.h"
#include "base/os/win32/osident.h"
#include "base/rtl/crc.h"
#include "base/rtl/file.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/net/cli/portal.h"
#include "engine/net/filecli/fc.h"
#include "engine/net/gamelib/gcauthfields_test.h"
#include "engine/net/gamelib/gcauthmsg.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gckeys_test.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/death.h"
#include "testkit/files.h"
#include "testkit/gameclock.h"
#include "testkit/hex.h"
#include "testkit/linux.h"
#include "testkit/logcapture.h"

namespace {

// The archive every test of this file reads and writes: made once, the default of the process.
HArchive TestArchive() {
    // The initializer runs on the first call only, so the tests share one archive and what one
    // writes is still there for the next. Each test therefore writes or deletes the file ids it
    // relies on before it looks at them.
    static HArchive s_archive = [] {
        uint32_t error = 0;
        std::wstring path = TestScratchFile(L"gcdata.dat");
        HArchive archive = ArchiveOpen(path.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, &error, nullptr);
        EXPECT_TRUE(archive) << error;
        // The client's functions under test take no archive handle, so the default must be set
        // before they run. That is why some tests call TestArchive() and drop the result.
        ArchiveSetDefault(archive);
        return archive;
    }();
    return s_archive;
}

// A failed ASSERT here returns from this helper only; the calling test is marked as failed but
// goes on.
void WriteStream(uint32_t fileId, uint8_t stream, const std::string& bytes) {
    HFile file = FileOpenArchiveId(TestArchive(), fileId, stream, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    ASSERT_TRUE(FileWrite(file, bytes.data(), uint32_t(bytes.size())));
    HandleClose(file);
}

// The profile test takes an empty result to mean that nothing is stored.
std::string ReadStream(uint32_t fileId, uint8_t stream) {
    return TestReadArchiveFile(TestArchive(), fileId, stream);
}

// Gives the raw memory of `value`, padding included, so it suits only plain records whose fields
// leave no gaps.
template <class T>
std::string Bytes(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof(value));
}

std::string StandInBytes() {
    return TestReadFile(TestProgramFolder() + L"standin\\" KV_STANDIN_LOGINCLIENT);
}

}  // namespace

// --- The login catalogue ---

TEST(GcAuthCatalogueTest, EveryRowHasTheRecordSizeOfTheCatalogue) {
    // {id, record bytes} of both directions as the catalogue lists them.
    const uint32_t sends[][2] = {
        {0, 8},     {1, 132},   {2, 24},   {3, 208},  {5, 180},  {6, 12},   {7, 48},   {8, 48},   {9, 116},
        {10, 48},   {11, 20},   {12, 28},  {13, 8},   {14, 8},   {15, 116}, {16, 8},   {17, 516}, {20, 780},
        {21, 8},    {22, 8},    {23, 8},   {24, 136}, {25, 52},  {26, 92},  {27, 64},  {28, 60},  {29, 12},
        {30, 64},   {31, 1388}, {32, 524}, {33, 12},  {34, 8},   {35, 8},   {36, 168}, {37, 40},  {38, 8},
        {39, 8},    {40, 384},  {41, 28},  {42, 88},  {43, 1040}, {44, 1900}, {45, 8}, {46, 4},   {48, 8},
        {49, 8},    {50, 28},   {51, 56},  {52, 16},  {53, 8},   {54, 2144}, {55, 88}, {56, 80},
    };
    const uint32_t recvs[][2] = {
        {0, 8},   {1, 20},  {2, 12},   {3, 12},   {4, 4104}, {6, 44},  {7, 136},  {8, 40},  {9, 44},
        {10, 68}, {11, 104}, {12, 560}, {13, 1036}, {14, 48}, {16, 620}, {17, 280}, {18, 620}, {19, 8},
        {20, 12}, {21, 36}, {22, 2060}, {23, 4104}, {24, 228}, {26, 100}, {27, 20}, {28, 12}, {29, 16},
        {30, 40}, {31, 144}, {32, 60}, {33, 60},  {34, 20},  {35, 92},  {36, 96},  {38, 12},
    };
    uint32_t sendCount = 0;
    const MsgSendDef* sendDefs = GcAuthTestSendDefs(&sendCount);
    // Must stop the test on a mismatch: the loop below indexes `sends` by the client's count and
    // would read past its end.
    ASSERT_EQ(sendCount, std::size(sends));
    for (uint32_t i = 0; i < sendCount; ++i) {
        // The first field token of a definition is its message id. The send table has no holes, so
        // position i is compared with row i, and the ids without a message (4, 18, 19 and 47) are
        // simply missing from both.
        EXPECT_EQ(sendDefs[i].fields[0], sends[i][0]);
        EXPECT_EQ(MsgDefValidate(sendDefs[i].fields, sendDefs[i].count, 512), sends[i][1]) << sends[i][0];
    }
    uint32_t defined = 0;
    // Receive definitions are looked up by id and undefined ids answer null, so `defined` walks
    // the expected rows separately. Id 5 has none, for example, so id 6 is compared with row 5.
    for (uint32_t id = 0; id < GC_AUTH_RECV_IDS; ++id) {
        uint32_t count = 0;
        const uint32_t* fields = GcAuthTestRecvFields(id, &count);
        if (!fields)
            continue;
        // One definition more than expected would otherwise read behind the last row.
        ASSERT_LT(defined, std::size(recvs));
        EXPECT_EQ(id, recvs[defined][0]);
        // The registration size counts a group once more than the record holds it: 26's group of
        // two bytes in two 4-byte slots.
        uint32_t extra = id == 26 ? 8 : 0;
        // For id 26 this expects 100 + 8 = 108; the other ids must give the listed size itself.
        EXPECT_EQ(MsgDefValidate(fields, count, 4096), recvs[defined][1] + extra) << id;
        ++defined;
    }
    // The loop notices definitions without a row; this notices rows left over without a
    // definition.
    EXPECT_EQ(defined, std::size(recvs));
}

TEST(GcAuthCatalogueTest, EveryDefinitionHasTheFieldTokensOfTheCatalogue) {
    uint32_t sendCount = 0;
    const MsgSendDef* sendDefs = GcAuthTestSendDefs(&sendCount);
    ExpectFieldTokens("send", sendDefs, sendCount,
                      std::vector<FieldRow>(std::begin(s_authSendFields), std::end(s_authSendFields)));
    // The receive definitions are gathered as MsgSendDef, of which only the fields and their count
    // are filled, so that the comparison used for the send table serves here too. Undefined ids
    // are skipped, which leaves them in rising order of id.
    std::vector<MsgSendDef> recvDefs;
    for (uint32_t id = 0; id < GC_AUTH_RECV_IDS; ++id) {
        MsgSendDef def = {};
        def.fields = GcAuthTestRecvFields(id, &def.count);
        if (def.fields)
            recvDefs.push_back(def);
    }
    ExpectFieldTokens("receive", recvDefs.data(), uint32_t(recvDefs.size()),
                      std::vector<FieldRow>(std::begin(s_authRecvFields), std::end(s_authRecvFields)));
}

TEST(GcAuthCatalogueTest, RegisteringTheTablesTwiceIsFatal) {
    // Each receive id gets a handler, though no message is delivered here; the test is about
    // registration alone.
    MsgRecvHandler handlers[GC_AUTH_RECV_IDS];
    for (MsgRecvHandler& handler : handlers)
        handler = [](const void*, void*) { return 1; };
    GcAuthTablesRegister(handlers);
    // The first registration left the table's count above zero, which is what the asserted
    // expression forbids for a second one.
    EXPECT_ASSERTION(GcAuthTablesRegister(handlers), "!dst->count");
    // Leaves the tables unregistered, so a later registration in the same process does not hit the
    // same assertion.
    GcAuthTablesUnregister();
}

// --- Cached login data ---

TEST(GcAuthFileTest, TheMachineIdFollowsTheComputerNameForTwoChanges) {
    TestArchive();
    wchar_t computer[64];
    OsGetComputerName(64, computer);
    // The stored record is tied to the computer by this hash of its name; hash + 1 plays the hash
    // of another name.
    const uint32_t hash = StrHashI(computer);
    // The layout of the record in stream 1 of file 2: the id at byte 0, the generation at 16 and
    // the name's hash at 20, 24 bytes without padding.
    struct Stored {
        uint8_t id[16];
        uint32_t generation;
        uint32_t nameHash;
    };
    // A matching hash keeps the id. A different one makes a new id and raises the generation until
    // that is 3, from where the id stays. With hash + 1, generation 2 becomes 3 under a new id and
    // the present hash, while generation 3 keeps its id and even its old hash.
    const struct {
        const char* name;
        uint32_t generation;
        uint32_t nameHash;
        bool kept;
        uint32_t newGeneration;
    } cases[] = {
        {"this computer's id", 1, hash, true, 1},
        {"first rename", 1, hash + 1, false, 2},
        {"second rename", 2, hash + 1, false, 3},
        {"third rename", 3, hash + 1, true, 3},
    };
    for (const auto& c : cases) {
        Stored stored = {{7, 7, 7}, c.generation, c.nameHash};
        WriteStream(2, 1, Bytes(stored));
        // Drops what the client holds in memory, so that the next call reads the record just
        // written and not the id of the case before.
        GcAuthFileReset();
        uint8_t id[16];
        GcGetMachineIdCopy(id);
        Stored after;
        std::string bytes = ReadStream(2, 1);
        // The copy below reads a whole record, so the size has to be right first.
        ASSERT_EQ(bytes.size(), sizeof(after)) << c.name;
        std::memcpy(&after, bytes.data(), sizeof(after));
        EXPECT_EQ(!std::memcmp(id, stored.id, 16), c.kept) << c.name;
        // Whether kept or new, the id handed out must be the one now in the archive, or the next
        // start would give another.
        EXPECT_EQ(0, std::memcmp(id, after.id, 16)) << c.name;
        EXPECT_EQ(after.generation, c.newGeneration) << c.name;
        // The hash is rewritten only together with a new id.
        EXPECT_EQ(after.nameHash, c.kept ? c.nameHash : hash) << c.name;
    }

    // Without a stored id a new one is made, of the first generation.
    FileDeleteId(TestArchive(), 2);
    GcAuthFileReset();
    uint8_t fresh[16];
    GcGetMachineIdCopy(fresh);
    EXPECT_NE(std::string(reinterpret_cast<char*>(fresh), 16), std::string(16, '\0'));
    // The generation sits behind the 16 bytes of the id, low byte first. The length is given
    // because the literal holds zero bytes, at which a plain C string would end.
    EXPECT_EQ(ReadStream(2, 1).substr(16, 4), std::string("\x01\0\0\0", 4));
}

TEST(GcAuthFileTest, ARememberedAddressServesForTwelveHours) {
    TestArchive();
    // The record's age is taken on the game clock: on the wall clock, a second passing between the
    // test's read and the load's would age the last case that is still served past the limit.
    CTestGameClock clock(TimeSecondsToFileTime(500000000));
    ExeSockAddr address = {};
    ExeAddrParse(&address, L"10.1.2.3:6112", 0);
    // The record in stream 2 of file 2: 24 bytes of address, then the second at which it was
    // saved, 28 bytes in all.
    struct Stored {
        ExeSockAddr address;
        uint32_t seconds;
    };
    // Twelve hours are 43200 seconds: a record aged 43199 is still served, one aged exactly 43200
    // no longer.
    const struct {
        uint32_t age;
        bool used;
    } cases[] = {{0, true}, {43199, true}, {43200, false}, {100000, false}};
    for (const auto& c : cases) {
        WriteStream(2, 2, Bytes(Stored{address, TimeGetSeconds() - c.age}));
        GcAuthFileReset();
        ExeSockAddr loaded;
        GcLoadLastAuthAddress(&loaded);
        // ExeAddrCompare gives 0 for equal addresses, so the negation reads as "the stored address
        // was loaded".
        EXPECT_EQ(!ExeAddrCompare(&loaded, &address), c.used) << c.age;
    }

    // A record of another size leaves the address as it was; a saved one is kept without reading.
    WriteStream(2, 2, "short");
    GcAuthFileReset();
    ExeSockAddr loaded;
    GcLoadLastAuthAddress(&loaded);
    EXPECT_EQ(loaded.address, 0u);
    GcSaveLastAuthAddress(&address);
    std::string saved = ReadStream(2, 2);
    ASSERT_EQ(saved.size(), 28u);
    // Only the address is compared; the last four bytes are the time of saving.
    EXPECT_EQ(saved.substr(0, 24), Bytes(address));
    // The archive now holds five bytes that are no record, so the load below can give the address
    // only from memory.
    WriteStream(2, 2, "short");
    GcLoadLastAuthAddress(&loaded);
    EXPECT_EQ(ExeAddrCompare(&loaded, &address), 0);
    // Forgets the saved address, so that it does not reach a later test.
    GcAuthFileReset();
}

TEST(GcAuthFileTest, AProfileTransferIsStoredOnlyWhenItDecodesToItsChecksum) {
    TestArchive();
    // These are 22 + 3000 = 3022 bytes, well below the limit of 32768. Their text is not looked
    // into here; only size and checksum count.
    std::string profile = "\xFF\xFE[Filter]\r\nWord=one\r\n" + std::string(3000, 'x');
    // The long run of one character packs well, so a buffer of the profile's own size takes the
    // stream; it is then cut to the bytes written.
    std::string packed(profile.size(), '\0');
    uint32_t packedBytes = 0;
    CmpCompress(&packed[0], &packedBytes, profile.data(), uint32_t(profile.size()), nullptr, 0, 0);
    packed.resize(packedBytes);
    // The checksum is taken over the unpacked profile, not over the stream.
    uint32_t crc = CrcCompute(0, profile.data(), profile.size());
    // Builds a transfer as it arrives: the unpacked size, the checksum of the unpacked bytes, then
    // the compressed stream.
    auto transfer = [&](uint32_t size, uint32_t sum, const std::string& stream) {
        return Bytes(size) + Bytes(sum) + stream;
    };
    FileDeleteId(TestArchive(), 10);
    GcAuthFileReset();
    CTestLogCapture capture;
    // Each refused case spoils one part and keeps the others right, so it fails for that part
    // alone. The whole transfer must come last: the refused ones also expect that file 10 is still
    // absent.
    const struct {
        const char* name;
        std::string bytes;
        bool stored;
    } cases[] = {
        {"wrong checksum", transfer(uint32_t(profile.size()), crc ^ 1, packed), false},
        {"size beyond 32768", transfer(40000, crc, packed), false},
        {"stream cut short", transfer(uint32_t(profile.size()), crc, packed.substr(0, packed.size() / 2)), false},
        {"whole", transfer(uint32_t(profile.size()), crc, packed), true},
    };
    for (const auto& c : cases) {
        std::string bytes = c.bytes;
        EXPECT_EQ(GcAuthProfileStore(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size())), c.stored)
            << c.name;
        EXPECT_EQ(ReadStream(10, 0), c.stored ? profile : std::string()) << c.name;
    }
    EXPECT_EQ(GcAuthProfileCrc(), crc);
    size_t warnings = 0;
    // Counts the lines that begin with this text. The three refused cases log one each and the
    // stored one none.
    for (const std::wstring& line : capture.Lines())
        warnings += line.find(L"Login message 23") == 0;
    EXPECT_EQ(warnings, 3u);

    // A profile of no bytes deletes the file.
    std::string empty = transfer(0, 0, "");
    EXPECT_TRUE(GcAuthProfileStore(reinterpret_cast<const uint8_t*>(empty.data()), uint32_t(empty.size())));
    EXPECT_FALSE(FileExistsId(TestArchive(), 10, 0));
    GcAuthFileReset();
}

// --- Placing the login-client library ---

namespace {

// Points the library's placing at a scratch folder for the length of a test. `folder` is set
// before the constructor's body and destroyed after the destructor's, so the pointer handed over
// is valid as long as the setting stands.
struct PortalFolder {
    PortalFolder() : folder(TestScratchFolder()) { PortalTestSetFolder(folder.c_str()); }
    // Runs also when an ASSERT leaves the test early, so neither the folder nor the forced
    // administrator answer reaches the next test.
    ~PortalFolder() {
        PortalTestSetFolder(nullptr);
        PortalTestSetAdmin(-1);
    }
    std::wstring Target() const { return folder + L"KvLoginClient.dll"; }
    std::wstring folder;
};

// Full paths of the files in the temporary folder that match the name pattern of the fallback
// copy. Leftovers of earlier runs match too, so a test that counts them must delete those first.
std::vector<std::wstring> TempCopies() {
    std::vector<std::wstring> found;
    for (const std::wstring& name : TestFolderNames(TestTemporaryFolder(), L"KvA*"))
        found.push_back(TestTemporaryFolder() + name);
    return found;
}

}  // namespace

TEST(PortalLoadTest, TheLibraryIsCopiedVerifiedLoadedAndBound) {
    std::string library = StandInBytes();
    ASSERT_FALSE(library.empty());
    WriteStream(PORTAL_ARCHIVE_FILE_ID, 0, library);
    PortalFolder folder;
    // Starts as the opposite of what is expected, so the check below proves that the call wrote
    // it.
    bool fatal = true;
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_OK);
    EXPECT_FALSE(fatal);
    ASSERT_TRUE(PortalGet());
    EXPECT_EQ(TestReadFile(folder.Target()), library);
    // Windows does not let a loaded library's file be overwritten, so it is unloaded before the
    // file is changed below.
    PortalUnload();
    EXPECT_EQ(PortalGet(), nullptr);

    // A copy that already holds the archive's bytes is loaded as it is.
    const uint64_t old = 0x01D0000010000000;
    // An old write time serves as a marker: had the load written the file again, the time would be
    // a new one.
    ASSERT_TRUE(TestSetFileWriteTime(folder.Target(), old));
    EXPECT_EQ(PortalLoadDll(L"10.0.0.1", &fatal), PORTAL_LOAD_OK);
    EXPECT_EQ(TestFileWriteTime(folder.Target()), old);
    PortalUnload();

    // A copy with other bytes is replaced by the archive's.
    TestWriteFile(folder.Target(), library.substr(0, 100) + "planted");
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_OK);
    EXPECT_EQ(TestReadFile(folder.Target()), library);
    PortalUnload();
}

TEST(PortalLoadTest, ARefusedProgramFolderFailsStartUpForAUserAndFallsBackForAnAdministrator) {
    WriteStream(PORTAL_ARCHIVE_FILE_ID, 0, StandInBytes());
    PortalFolder folder;
    // A folder in the way is refused as a locked-down program folder is: access denied.
    TestMakeFolder(folder.Target());
    // Removes leftovers, so that the single copy counted below is the one this load made.
    for (std::wstring& stale : TempCopies())
        TestDeleteFile(stale);

    // Plays an ordinary user: the copy cannot be written, there is no fallback, and `fatal` tells
    // start-up to fail.
    PortalTestSetAdmin(0);
    bool fatal = false;
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_NO_COPY);
    EXPECT_TRUE(fatal);
    EXPECT_EQ(PortalGet(), nullptr);

    // Plays an administrator with the same obstacle in place: the library is loaded from a copy in
    // the temporary folder instead.
    PortalTestSetAdmin(1);
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_OK);
    EXPECT_FALSE(fatal);
    EXPECT_EQ(TempCopies().size(), 1u);
    PortalUnload();
    // Unloading also deletes the temporary copy, while a copy in the program folder stays for the
    // next load.
    EXPECT_TRUE(TempCopies().empty());
}

TEST(PortalLoadTest, WithoutTheArchivedLibraryTheClientRunsWithoutIt) {
    TestArchive();
    FileDeleteId(TestArchive(), PORTAL_ARCHIVE_FILE_ID);
    PortalFolder folder;
    bool fatal = true;
    // A missing library has its own result and is not fatal, unlike a library that an ordinary
    // user cannot place.
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_NO_FILE);
    EXPECT_FALSE(fatal);

    // Bytes that are no library are refused by the system and leave nothing loaded.
    WriteStream(PORTAL_ARCHIVE_FILE_ID, 0, std::string(4096, 'M'));
    // Starts after the archive is prepared, so that only the load's own log line is counted.
    CTestLogCapture capture;
    EXPECT_EQ(PortalLoadDll(L"", &fatal), PORTAL_LOAD_FAILED);
    EXPECT_EQ(PortalGet(), nullptr);
    EXPECT_EQ(capture.Lines().size(), 1u);
}

// --- Key-exchange parameters ---

namespace {

// A well-formed block in hexadecimal: version 1, generator 5, prime bytes 0x11, server value 0x22.
std::string BlockHex(uint32_t version = 1, uint32_t generator = 5, const std::string& prime = std::string(128, '1')) {
    // Two words of 4 bytes, then 64 bytes each of prime and server value: 136 bytes or 272 digits.
    // The parameters let a case spoil a single field.
    return TestHex(Bytes(version) + Bytes(generator)) + prime + std::string(128, '2');
}

// The block the message layer now holds, or "none", which no hexadecimal text can equal.
std::string ConfiguredHex() {
    uint32_t bytes = 0;
    const uint8_t* params = MsgGetDhParams(&bytes);
    return params ? TestHex(params, bytes) : "none";
}

}  // namespace

TEST(GcKeysTest, TheSettingsGiveTheBlockWhenWellFormedAndAreLoggedAndIgnoredOtherwise) {
    std::string good = BlockHex();
    std::string upper = good;
    for (char& c : upper)
        c = char(std::toupper(c));
    // The refused values are one digit short (271), one too long (273), of the right length with a
    // character that is no digit, and then well-formed text with a wrong version, a generator of 1
    // or a prime of zero.
    const struct {
        std::string value;
        bool taken;
    } cases[] = {
        {good, true},
        {upper, true},
        {good.substr(1), false},
        {good + "0", false},
        {good.substr(0, 200) + "g" + good.substr(201), false},
        {BlockHex(2), false},
        {BlockHex(1, 1), false},
        {BlockHex(1, 5, std::string(128, '0')), false},
    };
    for (const auto& c : cases) {
        // Clears the block of the case before; otherwise a refused value would seem to have been
        // taken.
        MsgSetDhParams(nullptr);
        TestArchive();
        TestStoreKeyExchangeSettings(c.value);
        CTestLogCapture log;
        GcKeysReadSettings();
        EXPECT_EQ(ConfiguredHex(), c.taken ? good : "none") << c.value;
        EXPECT_EQ(log.Lines().size(), c.taken ? 0u : 1u) << c.value;
    }
    // The block belongs to the process, so it is cleared for the tests that follow.
    MsgSetDhParams(nullptr);
}

TEST(GcKeysTest, WithoutSettingsOnlyALoginServerOnALoopbackAddressGetsTheLoopbackGroup) {
    // The group the loopback peers serve, as they give it.
    LinuxResult peers = LinuxRun({"python3", "python3-cryptography"},
                                 "cd " + LinuxQuote(std::string(KV_SOURCE_ROOT) + "/tools/peers") +
                                     " && python3 -c 'import kvproto; print(kvproto.loopback_group().block().hex())'");
    ASSERT_EQ(peers.exitCode, 0) << peers.err;
    // Two digits for each byte; the cut also drops the line end that print adds.
    std::string loopbackGroup = peers.out.substr(0, 2 * MSG_DH_PARAMS_BYTES);
    const struct {
        const wchar_t* loginServer;
        bool loopback;
    } cases[] = {
        {L"127.0.0.1:6112", true}, {L"127.45.6.7", true},  {L"126.255.255.255", false},
        {L"128.0.0.1", false},     {L"10.0.0.1", false},   {L"192.0.2.1:6112", false},
    };
    std::string configured = BlockHex();
    for (const auto& c : cases) {
        GcSetAuthServer(c.loginServer);
        EXPECT_EQ(GcConnAuthIsLoopback(), c.loopback) << c.loginServer;
        uint32_t bytes = 0;
        MsgSetDhParams(nullptr);
        // Without a configured block the answer depends on the login server alone: the loopback
        // group or nothing.
        const uint8_t* params = GcKeysGetParams(GcConnAuthIsLoopback(), &bytes);
        EXPECT_EQ(params ? TestHex(params, bytes) : "none", c.loopback ? loopbackGroup : "none");
        MsgSetDhParams(reinterpret_cast<const uint8_t*>(TestUnhex(configured).data()));
        // A configured block goes before the loopback group, so both kinds of login server now get
        // the same one.
        params = GcKeysGetParams(GcConnAuthIsLoopback(), &bytes);
        EXPECT_EQ(params ? TestHex(params, bytes) : "none", configured);
    }
    MsgSetDhParams(nullptr);
    // Ends the connection work that setting the login servers began.
    GcConnShutdown();
}
