// Mutated payloads of the credits, item icon, guild invitation and quest messages, straight to the
// in-game view in both kinds of view, then frames that run what they made: nothing crashes, hangs or
// asserts.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "base/rtl/str.h"
#include "client/char/cli/chcliui.h"
#include "client/guild/guildcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncliui.h"
#include "testkit/fuzz.h"
#include "ui/game/gmview_test.h"
#include "ui/game/gmviewcredits.h"

namespace {

template <class T>
std::string PanelSample(uint32_t msgId, const T& record) {
    std::string bytes(reinterpret_cast<const char*>(&msgId), sizeof(msgId));
    return bytes + std::string(reinterpret_cast<const char*>(&record), sizeof(record));
}

std::vector<std::string> PanelSamples() {
    GuildCliInvite invite = {};
    StrCopy(invite.guildName, L"Wardens of Ash", GUILD_NAME_CHARS);
    StrCopy(invite.tag, L"WoA", GUILD_TAG_CHARS);
    invite.kind = 2;
    const uint32_t removed[] = {VIEW_AGENT, 9, 2, 5};
    const uint32_t chapter = 3;
    const uint32_t challenge[] = {41, 0, 0, 0, 0, 0, 0};
    return {PanelSample(UI_MSG_GUILD_INVITE_ADDED, invite), PanelSample(UI_MSG_ITEM_SLOT_REMOVED, removed),
            PanelSample(UI_MSG_MISSION_NOTICE, chapter), PanelSample(UI_MSG_CREDITS_ROLL, chapter),
            PanelSample(UI_MSG_CHALLENGE_UPDATED, challenge)};
}

const uint32_t PANEL_MESSAGES[] = {UI_MSG_GUILD_INVITE_ADDED, UI_MSG_ITEM_SLOT_REMOVED, UI_MSG_MISSION_NOTICE,
                                   UI_MSG_CREDITS_ROLL, UI_MSG_CHALLENGE_UPDATED};

}  // namespace

// A player's view and an observer's.
class GmViewPanelsFuzzTest : public GmViewTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        GmViewTest::SetUp();
        if (GetParam())
            IMissionCliGetContext()->playerFlags |= PLAYER_FLAG_OBSERVER;
        EnterMap();
    }
    void TearDown() override {
        LeaveMap();
        GmViewTest::TearDown();
    }
};

TEST_P(GmViewPanelsFuzzTest, FuzzedPanelPayloadsRunSafely) {
    const uint32_t view = View();
    ASSERT_NE(view, 0u);
    // A held quest, whose name the notice reads.
    const CharCliMsgPoint point = {10, 20, 0, 0};
    CharCliChallengeAdd(41, &point, OUTPOST_MAP, 0, L"\x108\x107The Ashen Road\x1", L"", L"", 0);
    size_t count = 0;
    TestFuzz(PanelSamples(), GetParam() ? 59 : 23, 300, [&](const uint8_t* data, size_t bytes) {
        if (bytes < sizeof(uint32_t))
            return;
        uint32_t picked = 0;
        std::memcpy(&picked, data, sizeof(picked));
        // The poster's stack frame: zeroed past the bytes, so texts end.
        alignas(8) uint8_t payload[sizeof(GuildCliInvite) + 16] = {};
        std::memcpy(payload, data + sizeof(picked), std::min(bytes - sizeof(picked), sizeof(GuildCliInvite)));
        FrameSendMessage(view, PANEL_MESSAGES[picked % std::size(PANEL_MESSAGES)], payload, nullptr);
        if (++count % 16 == 0) {
            BeginFrame(50);
            EndFrame(50);
        }
    });
    CharCliChallengeRemove(41);
}

INSTANTIATE_TEST_SUITE_P(Views, GmViewPanelsFuzzTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Observer" : "Player"; });
