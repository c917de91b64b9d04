#include "base/os/win32/osident.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <string>

#include "testkit/death.h"
#include "testkit/linux.h"

namespace {

std::string Narrow(const wchar_t* text) {
    std::string narrow;
    for (; *text; ++text)
        narrow += char(*text);
    return narrow;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The first line of the output of a Linux command that uses the Debian `packages`.
std::string LinuxLine(LinuxPackages packages, const std::string& command) {
    LinuxResult result = LinuxRun(packages, command);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return result.out.substr(0, result.out.find('\n'));
}

}  // namespace

TEST(OsIdentTest, GuidsAreNewRandomOnesEachTime) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        uint8_t guid[16];
        ASSERT_TRUE(OsCreateGuid(guid));
        // Random GUIDs: version 4 in the high nibble of the third field, the RFC 4122 variant.
        EXPECT_EQ(guid[7] >> 4, 4);
        EXPECT_EQ(guid[8] & 0xC0, 0x80);
        seen.insert(std::string(reinterpret_cast<char*>(guid), sizeof(guid)));
    }
    EXPECT_EQ(seen.size(), 100u);
}

TEST(OsIdentTest, NamesAreTheMachinesAndTheUsersAndAreCutToTheBuffer) {
    // Wine names the computer after the host, up to its first dot and at most 15 characters.
    std::string host = LinuxLine({"hostname"}, "hostname");
    host = Lower(host.substr(0, std::min(host.find('.'), size_t(15))));
    wchar_t name[64];
    OsGetComputerName(64, name);
    EXPECT_EQ(Lower(Narrow(name)), host);

    wchar_t user[300];
    OsGetUserName(300, user);
    EXPECT_EQ(Narrow(user), LinuxLine({"coreutils"}, "id -un"));

    wchar_t cut[3] = {L'x', L'x', L'x'};
    OsGetUserName(3, cut);
    EXPECT_EQ(Narrow(cut), Narrow(user).substr(0, 2));
    OsGetComputerName(1, cut);
    EXPECT_EQ(cut[0], 0);
}

TEST(OsIdentTest, MisuseIsFatal) {
    EXPECT_ASSERTION(OsCreateGuid(nullptr), "guid");
    wchar_t name[4];
    EXPECT_ASSERTION(OsGetUserName(0, name), "chars");
    EXPECT_ASSERTION(OsGetComputerName(4, nullptr), "dst");
}
