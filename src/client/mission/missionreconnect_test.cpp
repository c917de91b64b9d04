// The reconnect record: its bytes against Python's struct and zlib, the seal that keeps its server
// block out of the file, and the age, build, size and checksum rules that make it valid.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/os/win32/osseal.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/product.h"
#include "base/rtl/time.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildmsg.h"
#include "client/mission/missioncli.h"
#include "client/mission/missioncliint.h"
#include "testkit/archive.h"
#include "testkit/child.h"
#include "testkit/gameclock.h"
#include "testkit/hex.h"
#include "testkit/linux.h"

namespace {

const uint32_t RECORD_FILE = 11;

// The record Python packs with the layout the client keeps: version, build, selector 0x01020304,
// map 57, outpost 1, the server block 0..23, server value 0xAABBCCDD, entry value 5, character key
// 100..115, minutes and its CRC-32 (plus `crcDelta`), then `extra` zero bytes.
const char RECORD_SCRIPT[] = R"(
import struct, sys, zlib
version, build, minutes, crc_delta, extra = map(int, sys.argv[1:6])
record = struct.pack('<BIIII', version, build, 0x01020304, 57, 1) + bytes(range(24))
record += struct.pack('<II', 0xAABBCCDD, 5) + bytes(range(100, 116)) + struct.pack('<I', minutes)
record += struct.pack('<I', (zlib.crc32(record) + crc_delta) & 0xFFFFFFFF) + bytes(extra)
sys.stdout.write(record.hex())
)";

std::string PythonRecord(uint32_t version, uint32_t build, uint32_t minutes, uint32_t crcDelta = 0,
                         uint32_t extra = 0) {
    LinuxResult result = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(RECORD_SCRIPT) + " " +
                                                    std::to_string(version) + " " + std::to_string(build) + " " +
                                                    std::to_string(minutes) + " " + std::to_string(crcDelta) + " " +
                                                    std::to_string(extra));
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out;
}

std::string FromHex(const std::string& hex) {
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return bytes;
}

std::string ReadRecordFile() {
    return TestReadArchiveFile(nullptr, RECORD_FILE);
}

void WriteRecordFile(const std::string& contents) {
    HFile file = FileOpenId(RECORD_FILE, FILE_OPEN_WRITE, nullptr);
    ASSERT_NE(file, nullptr);
    FileWrite(file, contents.data(), uint32_t(contents.size()));
    HandleClose(file);
}

void WriteSealed(const std::string& record) {
    TArray<uint8_t> sealed;
    ASSERT_TRUE(OsSealData(record.data(), uint32_t(record.size()), &sealed));
    WriteRecordFile(std::string(reinterpret_cast<const char*>(sealed.Ptr()), sealed.Count()));
}

class MissionReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The default archive is set outside any property context.
        ArchiveSetDefault(ArchiveOpen(TestScratchFile(L"reconnect.dat").c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                      nullptr, nullptr));
        // The record's age is taken on the game clock, which stands still: on the wall clock, a
        // minute turning between the test's read and the check's would age a case on the limit past it.
        m_clock.emplace(TimeGetFileTime(), 1000);
        for (uint8_t i = 0; i < sizeof(m_key); ++i)
            m_key[i] = uint8_t(100 + i);
        MissionCliSetCharacter(m_key);
        MissionTravel& travel = IMissionCliGetContext()->travel;
        travel = {0x01020304, 57, 1, {}, 0xAABBCCDD, 9, 5};
        for (uint8_t i = 0; i < sizeof(travel.block); ++i)
            reinterpret_cast<uint8_t*>(&travel.block)[i] = i;
    }
    void TearDown() override {
        MissionCliReconnectClear();
        m_clock.reset();
    }

    std::optional<CTestGameClock> m_clock;
    uint8_t m_key[MISSION_CHARACTER_KEY_BYTES];
};

}  // namespace

TEST_F(MissionReconnectTest, AWrittenRecordIsPythonsLayoutSealedAndRejoinsItsCharacterOnly) {
    MissionCliReconnectWrite();
    std::string sealed = ReadRecordFile();
    TArray<uint8_t> plain;
    ASSERT_TRUE(OsUnsealData(sealed.data(), uint32_t(sealed.size()), &plain));
    ASSERT_EQ(plain.Count(), 73u);
    uint32_t minutes;
    std::memcpy(&minutes, plain.Ptr() + 65, sizeof(minutes));
    EXPECT_EQ(TestHex(plain.Ptr(), plain.Count()), PythonRecord(1, ProductGetBuild(), minutes));
    // Neither the server block nor the character key shows in the file.
    const std::string block(reinterpret_cast<const char*>(plain.Ptr()) + 17, 24);
    const std::string key(reinterpret_cast<const char*>(m_key), sizeof(m_key));
    EXPECT_EQ(sealed.find(block), std::string::npos);
    EXPECT_EQ(sealed.find(key), std::string::npos);

    EXPECT_EQ(MissionCliReconnectMatches(m_key), 1u);
    uint8_t otherKey[MISSION_CHARACTER_KEY_BYTES] = {};
    EXPECT_EQ(MissionCliReconnectMatches(otherKey), 0u);
    ExeSockAddr stored;
    MissionCliReconnectGetServerBlock(&stored);
    EXPECT_EQ(std::memcmp(&stored, block.data(), sizeof(stored)), 0);
}

TEST_F(MissionReconnectTest, AReconnectForgetsTheGuildOfTheInterruptedStay) {
    // Message 302: the message of the day (256 characters) and its author (20), two to a word.
    std::vector<uint32_t> motd(1 + 128 + 10, 0);
    motd[0] = 302;
    motd[1] = 'H' | 'i' << 16;
    motd[129] = 'A' | 'l' << 16;
    const MsgTables* tables = GuildMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == 302)
            tables->recvDefs[i].dispatch(motd.data(), nullptr);
    }
    ASSERT_EQ(std::wstring(GuildCliGetMotd()), L"Hi");
    MissionCliReconnectWrite();
    EXPECT_EQ(MissionCliReconnect(), 1u);
    EXPECT_EQ(std::wstring(GuildCliGetMotd()), L"");
    EXPECT_EQ(std::wstring(GuildCliGetMotdAuthor()), L"");
}

TEST_F(MissionReconnectTest, NoRecordIsKeptForMapsEnteredAsNoOutpostOrWhileBuildsMayBeEdited) {
    MissionCliContext* context = IMissionCliGetContext();
    MissionCliReconnectWrite();
    ASSERT_EQ(MissionCliReconnectMatches(m_key), 1u);
    context->travel.outpost = 0;
    MissionCliReconnectWrite();
    EXPECT_EQ(ReadRecordFile(), "");
    context->travel.outpost = 1;
    MissionCliReconnectWrite();
    context->travelFlags |= MISSION_TRAVEL_BUILD_EDIT;
    MissionCliReconnectWrite();
    EXPECT_EQ(MissionCliReconnectMatches(m_key), 0u);
    EXPECT_EQ(MissionCliReconnect(), 0u);
}

TEST_F(MissionReconnectTest, AgeBuildVersionSizeChecksumAndSealDecideValidity) {
    uint32_t now = TimeGetMinutes();
    uint32_t build = ProductGetBuild();
    struct {
        const char* what;
        std::string record;
        bool sealed;
        uint32_t valid;
    } const cases[] = {
        {"ten minutes old", PythonRecord(1, build, now - 10), true, 1},
        {"eleven minutes old", PythonRecord(1, build, now - 11), true, 0},
        {"a minute ahead", PythonRecord(1, build, now + 1), true, 0},
        {"another build", PythonRecord(1, build + 1, now), true, 0},
        {"version 2", PythonRecord(2, build, now), true, 0},
        {"a wrong checksum", PythonRecord(1, build, now, 1), true, 0},
        {"74 bytes", PythonRecord(1, build, now, 0, 1), true, 0},
        {"not sealed", PythonRecord(1, build, now), false, 0},
    };
    for (const auto& c : cases) {
        std::string bytes = FromHex(c.record);
        if (c.sealed)
            WriteSealed(bytes);
        else
            WriteRecordFile(bytes);
        EXPECT_EQ(MissionCliReconnectMatches(m_key), c.valid) << c.what;
        ExeSockAddr block;
        MissionCliReconnectGetServerBlock(&block);
        EXPECT_EQ(block.port, c.valid ? 0x0302 : 0) << c.what;
    }
}
