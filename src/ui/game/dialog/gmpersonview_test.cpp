// The in-game view feeds the person notifications: which friend and guild-member updates become a
// came-online or went-offline notification once two seconds of frames have passed.
#include <string>
#include <vector>

#include "client/friend/friendcli.h"
#include "client/guild/guildcli.h"
#include "client/guild/guildcliui.h"
#include "client/mission/missioncli.h"
#include "engine/text/text.h"
#include "ui/game/dialog/dlgview_test.h"
#include "ui/game/dialog/gmperson.h"

namespace {

struct MemberUpdated {
    const GuildCliMemberView* member;
    uint32_t statusTime;
    uint32_t onlineStatus;
};

std::vector<std::wstring>* s_noticeLines;

void RecordNotice(const wchar_t* line) {
    s_noticeLines->push_back(line);
}

class GmPersonViewTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        s_noticeLines = &m_lines;
        PersonSetDispatchHook(RecordNotice);
    }
    void TearDown() override {
        PersonSetDispatchHook(nullptr);
        s_noticeLines = nullptr;
        DlgViewTest::TearDown();
    }
    // The notifications that two seconds of frames dispatch.
    std::vector<std::wstring> LinesAfterTwoSeconds() {
        for (int frame = 0; frame < 4; ++frame) {
            BeginFrame(500);
            EndFrame(500);
        }
        std::vector<std::wstring> lines;
        lines.swap(m_lines);
        return lines;
    }

    std::vector<std::wstring> m_lines;
};

std::wstring NoticeLine(bool online, const wchar_t* person) {
    return TextEncodeArgs(online ? 70171 : 70172, TEXT_PARAM_SEG1, person, TEXT_PARAM_END);
}

}  // namespace

// A friend of the friends category who goes between offline (or not yet reported) and online is
// announced; changes between online states and other categories are not.
TEST_F(GmPersonViewTest, AFriendGoingOnlineOrOfflineIsAnnounced) {
    const std::wstring person = TextEncodeArgs(70168, TEXT_PARAM_STR1, L"Aster", TEXT_PARAM_STR2, L"Kestrel", TEXT_PARAM_END);
    const struct {
        uint32_t category;
        uint32_t before;
        uint32_t now;
        std::vector<std::wstring> lines;
    } cases[] = {
        {1, 0, 1, {NoticeLine(true, person.c_str())}},
        {1, FRIEND_STATUS_NONE, 2, {NoticeLine(true, person.c_str())}},
        {1, 3, 0, {NoticeLine(false, person.c_str())}},
        {1, 1, 2, {}},
        {1, 1, FRIEND_STATUS_NONE, {}},
        {3, 0, 1, {}},
        {FRIEND_CATEGORY_IGNORED, 1, 0, {}},
    };
    for (const auto& c : cases) {
        FriendEntry entry = {c.category, c.now, {}, L"Kestrel", L"Aster", 1, 0};
        FriendChanged changed = {&entry, c.category, c.before};
        FrameBroadcast(UI_MSG_FRIEND_CHANGED, &changed, 0);
        EXPECT_EQ(LinesAfterTwoSeconds(), c.lines) << c.category << " " << c.before << " " << c.now;
    }
}

// A guild member going online or offline is announced under the member's name, except the player's
// own character, whom the guild's list carries too.
TEST_F(GmPersonViewTest, AGuildMemberGoingOnlineOrOfflineIsAnnounced) {
    MissionCliSetCharacterName(L"Aster Vale");
    const std::wstring person = TextEncodeArgs(70170, TEXT_PARAM_STR1, L"Brant", TEXT_PARAM_STR2, L"Mara", TEXT_PARAM_END);
    const struct {
        const wchar_t* characterName;
        uint32_t before;
        uint32_t now;
        std::vector<std::wstring> lines;
    } cases[] = {
        {L"Brant", 0, 1, {NoticeLine(true, person.c_str())}},
        {L"Brant", 2, 0, {NoticeLine(false, person.c_str())}},
        {L"Brant", 1, 3, {}},
        {L"Brant", 0, 0, {}},
        {L"Aster Vale", 0, 1, {}},
    };
    for (const auto& c : cases) {
        GuildCliMemberView member = {};
        std::wcscpy(member.name, L"Mara");
        std::wcscpy(member.characterName, c.characterName);
        member.onlineStatus = c.now;
        MemberUpdated updated = {&member, 0, c.before};
        FrameBroadcast(UI_MSG_GUILD_MEMBER_UPDATED, &updated, 0);
        EXPECT_EQ(LinesAfterTwoSeconds(), c.lines) << c.characterName << " " << c.before << " " << c.now;
    }
    MissionCliSetCharacterName(L"");
}
