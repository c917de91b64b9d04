// The in-game view's announcements: a guild invitation of each kind printed on the notices
// channel, a quest the character client adds or updates shown as a notice.
#include "ui/game/gmviewannounce.h"

#include <string>
#include <utility>
#include <vector>

#include "base/rtl/str.h"
#include "client/char/cli/chcliui.h"
#include "client/comm/commcli.h"
#include "client/guild/guildcli.h"
#include "engine/text/text.h"
#include "testkit/logcapture.h"
#include "ui/game/gmview_test.h"

namespace {

const uint32_t CHANNEL_NOTICES = 10;
const uint32_t UI_MSG_NOTIFY_TEXT = 0x100000A0;
const uint32_t TEXT_CHALLENGE_UPDATED = 1735;
const wchar_t GUILD_NAME[] = L"Wardens of Ash";
const wchar_t GUILD_TAG[] = L"WoA";
const uint32_t CHALLENGE = 41;

std::vector<std::pair<uint32_t, std::wstring>> s_heard;

// Hears the chat's printed lines and the notices, the notices as channel 0.
uint32_t HearProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == UI_MSG_CHAT_PRINT) {
        const CommChatPrint& print = *static_cast<const CommChatPrint*>(data);
        s_heard.emplace_back(print.commType, print.text);
    } else if (hdr->msgId == UI_MSG_NOTIFY_TEXT) {
        s_heard.emplace_back(0, static_cast<const wchar_t*>(data));
    }
    return FrameDefProc(hdr, data, result);
}

class GmViewAnnounceTest : public GmViewEnteredTest {
protected:
    void SetUp() override {
        GmViewEnteredTest::SetUp();
        m_listener = FrameCreate(0, FRAME_STYLE_HIDDEN, 0, HearProc, nullptr, nullptr);
        FrameSubscribe(m_listener, UI_MSG_CHAT_PRINT);
        FrameSubscribe(m_listener, UI_MSG_NOTIFY_TEXT);
        s_heard.clear();
    }
    void TearDown() override {
        FrameDestroy(m_listener);
        GmViewEnteredTest::TearDown();
    }
    uint32_t m_listener = 0;
};

std::wstring Line(uint32_t id, bool withTag) {
    return withTag ? TextEncodeArgs(id, TEXT_PARAM_STR1, GUILD_TAG, TEXT_PARAM_STR2, GUILD_NAME, TEXT_PARAM_END)
                   : TextEncodeArgs(id, TEXT_PARAM_STR1, GUILD_NAME, TEXT_PARAM_END);
}

}  // namespace

// An alliance invitation names the guild, a guest or member invitation its tag and then its name; a kind the
// guild client does not know, or a name the chat cannot carry, prints nothing.
TEST_F(GmViewAnnounceTest, AGuildInvitationIsPrintedByItsKind) {
    const struct {
        uint32_t kind;
        const wchar_t* name;
        std::vector<std::pair<uint32_t, std::wstring>> heard;
    } cases[] = {
        {0, GUILD_NAME, {{CHANNEL_NOTICES, Line(32919, false)}}},
        {1, GUILD_NAME, {{CHANNEL_NOTICES, Line(1844, true)}}},
        {2, GUILD_NAME, {{CHANNEL_NOTICES, Line(32920, true)}}},
        {3, GUILD_NAME, {}},
        {2, L"Wardens\tof Ash", {}},
    };
    for (const auto& c : cases) {
        GuildCliInvite invite = {};
        StrCopy(invite.guildName, c.name, GUILD_NAME_CHARS);
        StrCopy(invite.tag, GUILD_TAG, GUILD_TAG_CHARS);
        StrCopy(invite.inviter, L"Oriel Fane", GUILD_NAME_CHARS);
        invite.kind = c.kind;
        s_heard.clear();
        // Straight to the view: the guild window's lists, open or not, keep the invitations they hear.
        FrameSendMessage(m_view, UI_MSG_GUILD_INVITE_ADDED, &invite, nullptr);
        EXPECT_EQ(s_heard, c.heard) << "kind " << c.kind;
    }
}

// A quest the character client holds becomes a notice with its name; one without a name makes
// none, nor does one with a name that is no coded text or one the client does not hold, which are
// logged.
TEST_F(GmViewAnnounceTest, AQuestAddedOrUpdatedBecomesANoticeWithItsName) {
    const wchar_t* const named = L"\x108\x107The Ashen Road\x1";
    const struct {
        const wchar_t* name;
        std::vector<std::pair<uint32_t, std::wstring>> heard;
        bool logged;
    } cases[] = {
        {named, {{0, TextEncodeArgs(TEXT_CHALLENGE_UPDATED, TEXT_PARAM_SEG1, named, TEXT_PARAM_END)}}, false},
        {L"", {}, false},
        {L"The Ashen Road", {}, true},
    };
    const CharCliMsgPoint point = {10, 20, 0, 0};
    for (const auto& c : cases) {
        CTestLogCapture log;
        s_heard.clear();
        CharCliChallengeAdd(CHALLENGE, &point, OUTPOST_MAP, 0, c.name, L"", L"", 0);
        EXPECT_EQ(s_heard, c.heard) << std::wstring(c.name);
        EXPECT_EQ(log.Has(L"GmView: challenge 41 has a malformed name; no notice"), c.logged) << std::wstring(c.name);
    }
    CharCliChallengeRemove(CHALLENGE);

    CTestLogCapture log;
    s_heard.clear();
    const uint32_t gone[] = {CHALLENGE, 0, 0, 0, 0, 0, 0};
    FrameSendMessage(m_view, UI_MSG_CHALLENGE_UPDATED, const_cast<uint32_t*>(gone), nullptr);
    EXPECT_TRUE(s_heard.empty());
    EXPECT_TRUE(log.Has(L"GmView: an update of challenge 41, which the character client does not hold"));
}
