// For the guild pages' tests: the vendor window with the player's gold, the guild client fed with
// the game server's guild records, and the guild requests the pages send, each written as one line
// "message [words] name tag".
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildcliui.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/gr/grdx9_test.h"
#include "engine/model/model.h"
#include "ui/game/guild/guild_test.h"
#include "ui/game/vendor/vnguildrequest.h"
#include "ui/game/vendor/vninventory_test.h"
#include "ui/game/vendor/vnpage_test.h"

const uint32_t VN_GUILD_OWN = 5, VN_GUILD_OWN_GUID = 0x05050505;
const uint32_t VN_GUILD_ALLY = 6, VN_GUILD_ALLY_GUID = 0x06060606;

inline std::vector<std::string>& VnGuildTestRequests() {
    static std::vector<std::string> s_requests;
    return s_requests;
}

inline std::string VnGuildTestNarrow(const wchar_t* text) {
    std::string narrow;
    for (; text && *text; ++text)
        narrow += char(*text);
    return narrow;
}

inline void VnGuildTestRecord(const VnGuildRequestSent& request) {
    std::string line = std::to_string(request.message) + " [";
    for (uint32_t i = 0; i < request.wordCount; ++i)
        line += (i ? " " : "") + std::to_string(request.words[i]);
    line += "]";
    if (request.name)
        line += " " + VnGuildTestNarrow(request.name) + " " + VnGuildTestNarrow(request.tag);
    VnGuildTestRequests().push_back(line);
}

class VnGuildTest : public VnInventoryTest {
protected:
    void SetUp() override {
        VnInventoryTest::SetUp();
        VnGuildTestRequests().clear();
        VnGuildTestSetRequestRecorder(VnGuildTestRecord);
    }
    void TearDown() override {
        VnGuildTestSetRequestRecorder(nullptr);
        VnInventoryTest::TearDown();
    }

    // The record of guild `guild` of `faction` with `points`, at `level` (from 20 it wears its
    // tabard `tabard`).
    static void GuildRecord(uint32_t guild, uint32_t guidWord, const std::wstring& name, uint32_t level,
                            uint32_t faction, uint32_t points, const std::array<uint32_t, 7>& tabard) {
        std::vector<uint32_t> record = {287, guild, guidWord, guidWord, guidWord, guidWord};
        for (auto words : {GuildTestText(name, GUILD_NAME_CHARS), GuildTestText(L"TAG", GUILD_TAG_CHARS)})
            record.insert(record.end(), words.begin(), words.end());
        record.push_back(level);
        record.insert(record.end(), tabard.begin(), tabard.end());
        record.insert(record.end(), {faction, points, 0});
        GuildTestReceive(record);
    }
    // The player joins the own guild "Own Guild" at `rank`; it sides with `faction`.
    static void JoinGuild(uint32_t rank, uint32_t faction = 1, uint32_t level = 40,
                          const std::array<uint32_t, 7>& tabard = {0x12, 0x34, 0x56, 2, 7, 9, 77}) {
        GuildRecord(VN_GUILD_OWN, VN_GUILD_OWN_GUID, L"Own Guild", level, faction, 900, tabard);
        GuildTestReceive({279, VN_GUILD_OWN, VN_GUILD_OWN_GUID, VN_GUILD_OWN_GUID, VN_GUILD_OWN_GUID,
                          VN_GUILD_OWN_GUID, rank});
    }
    // The player left the guild, as the guild client announces it.
    static void LeaveGuild() {
        GuildCliClearOwnGuild();
        FrameBroadcast(UI_MSG_GUILD_CHANGED, nullptr, 0);
    }

    // The coded text of a text control, respectively of a rich-text control.
    static std::wstring Text(uint32_t frame) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(frame, &text);
        return text.Ptr() ? std::wstring(text.Ptr()) : std::wstring();
    }
    static std::wstring MlText(uint32_t frame) {
        TArray<wchar_t> text;
        CtlTextMlGetCodedText(frame, &text);
        return text.Ptr() ? std::wstring(text.Ptr()) : std::wstring();
    }
    // The text of the message dialog `dialog`, empty without one.
    static std::wstring DialogText(uint32_t dialog) {
        if (!dialog)
            return std::wstring();
        return MlText(CtlViewGetPageFrame(FrameGetChild(FrameGetChild(dialog, 0), DLGMSG_CHILD_TEXT)));
    }
};

// The pages drawn with a device of their own (the tabard page's doll draws with it).
class VnGuildDrawnTest : public VnGuildTest {
protected:
    void SetUp() override {
        m_device = GrTestWindowedDevice(64, 64);
        ASSERT_NE(nullptr, m_device);
        VnGuildTest::SetUp();
    }
    void TearDown() override {
        // The frame's end reads the textures asked for, from the content archive the base ends.
        if (m_device)
            GrDeviceEndFrame(m_device);
        VnGuildTest::TearDown();
        if (m_device) {
            ModelShutdown();
            HandleClose(m_device);
        }
    }

    HGrDevice m_device = nullptr;
};
