// For the tests of the skill trainer's and the unlock pages: skills of the tests' own, the
// character's stats and professions, the offers of those services, and the dialogue answers the
// pages send, each recorded as it goes.
#pragma once

#include <vector>

#include "base/rtl/handle.h"

#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncliint.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdx9_test.h"
#include "engine/model/model.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/vendor/vninventory_test.h"
#include "ui/game/vendor/vnlearnskill.h"

inline std::vector<uint32_t>& VnTestAnswers() {
    static std::vector<uint32_t> s_answers;
    return s_answers;
}
inline void VnTestRecordAnswer(uint32_t answer) {
    VnTestAnswers().push_back(answer);
}

class VnLearnTest : public VnInventoryTest {
protected:
    // Skills: plain ones, an elite one, one that stands in for another (and the one it stands in
    // for), and one with an alternate version on maps of linked skills.
    static constexpr uint32_t SKILL_PLAIN = 100, SKILL_OTHER = 101, SKILL_ELITE = 102, SKILL_STAND_IN = 103,
                              SKILL_STOOD_FOR = 104, SKILL_LINKED = 105, SKILL_ALTERNATE = 106, SKILL_REPEATABLE = 107;
    static constexpr uint32_t PLAYER = 7;
    static constexpr uint32_t DEVICE_PIXELS = 64;

    // The hero page's doll draws on the device there is: one is made before the frame root, and
    // ends before the test does.
    void SetUp() override {
        m_device = GrTestWindowedDevice(DEVICE_PIXELS, DEVICE_PIXELS);
        ASSERT_NE(nullptr, m_device);
        VnInventoryTest::SetUp();
        const ConstSkill* generated = ConstSkillGet(0);
        m_skills.assign(generated, generated + CONST_SKILLS);
        for (uint32_t id = SKILL_PLAIN; id <= SKILL_REPEATABLE; ++id) {
            m_skills[id].flags = 0;
            m_skills[id].related = CONST_SKILLS;
            m_skills[id].profession = 3;
        }
        m_skills[SKILL_ELITE].flags = SKILL_FLAG_ELITE;
        m_skills[SKILL_STAND_IN].flags = 0x400000;
        m_skills[SKILL_STAND_IN].related = SKILL_STOOD_FOR;
        m_skills[SKILL_LINKED].related = SKILL_ALTERNATE;
        m_skills[SKILL_REPEATABLE].flags = SKILL_FLAG_REPEATABLE;
        ConstSkillTestSetSkills(m_skills.data());
        VnTestAnswers().clear();
        VnTestSetAnswerRecorder(VnTestRecordAnswer);
        SetStats(1, 1, 0);
    }
    void TearDown() override {
        VnTestSetAnswerRecorder(nullptr);
        ConstSkillTestSetSkills(nullptr);
        ConstMissionTestSetClientData(nullptr);
        IMissionCliGetContext()->playerId = 0;
        EndDevice();
        VnInventoryTest::TearDown();
    }
    // Also for a test's child process, before it ends.
    void EndDevice() {
        if (!m_device)
            return;
        GrDeviceEndFrame(m_device);
        ModelShutdown();
        HandleClose(m_device);
        m_device = nullptr;
    }

    // The unspent and the earned skill points, and the reward points.
    static void SetStats(uint32_t unspent, uint32_t earned, uint32_t reward) {
        uint32_t stats[CHAR_STATS] = {};
        stats[VN_STAT_SKILL_POINTS_UNSPENT] = unspent;
        stats[VN_STAT_SKILL_POINTS_TOTAL] = earned;
        stats[11] = reward;
        CharCliStatSetAll(stats);
        for (uint32_t stat : {VN_STAT_SKILL_POINTS_UNSPENT, 11u})
            FrameBroadcast(UI_MSG_CHAR_STAT_CHANGED, nullptr, stat);
    }
    // The character knows `skills` and none other.
    static void Know(std::vector<uint32_t> skills) {
        std::vector<uint32_t> bits(CONST_SKILLS / 32 + 1);
        for (uint32_t skill : skills)
            bits[skill / 32] |= 1u << (skill % 32);
        CharCliSkillSetKnownBits(uint32_t(bits.size()), bits.data());
    }
    // The player as the server described it, with `primary` as the primary profession.
    static void DescribePlayer(uint32_t primary) {
        CharCliClassInfo info = {};
        info.word[5] = primary;
        CharCliPlayerSet(PLAYER, CharCliAgentGetControlled(), &info, L"Kestrel");
        IMissionCliGetContext()->playerId = PLAYER;
    }
    // The current map lists skills in their linked versions.
    void EnterLinkedSkillMap() {
        const ConstMissionClientData* generated = ConstMissionGetClientData(0);
        m_maps.assign(generated, generated + MISSIONS);
        m_maps[1].flags |= 0x40000;
        ConstMissionTestSetClientData(m_maps.data());
        IMissionCliGetContext()->mapId = 1;
    }

    // The trainer offers `pairs` {skill, flag}; answers the page.
    uint32_t OfferTrainer(std::vector<uint32_t> pairs) {
        CharCliDialogMessage<VnLearnSkillOffer> offer = {{CHAR_TRANSACTION_LEARN_SKILL, 30, 0, 0},
                                                         {uint32_t(pairs.size() / 2), pairs.data()}};
        return AddOffer(&offer.head);
    }
    uint32_t OfferKind(uint32_t kind) {
        CharCliDialogMessage<CharCliDialogWordPair> offer = {{kind, 30, 0, 0}, {}};
        return AddOffer(&offer.head);
    }

    static void Press(uint32_t page, uint32_t child) { CtlBtnPress(FrameGetChild(page, child)); }
    static bool Enabled(uint32_t page, uint32_t child) { return FrameIsEnabled(FrameGetChild(page, child)); }
    static bool Shown(uint32_t page, uint32_t child) { return FrameIsShown(FrameGetChild(page, child)); }
    // A skill list's entry of `skill` chosen, and the choice as the list gives it.
    static void Choose(uint32_t list, uint32_t skill) {
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(skill)), nullptr);
    }
    static GmCtlSkListEntry Chosen(uint32_t list) {
        GmCtlSkListEntry entry = {};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &entry);
        return entry;
    }
    static bool Lists(uint32_t list, uint32_t skill) {
        const GmCtlSkListEntry entry = {skill, 0};
        uint32_t copies = 0;
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, const_cast<GmCtlSkListEntry*>(&entry), &copies);
        return copies != 0;
    }

private:
    uint32_t AddOffer(const CharCliDialogHead* head) {
        FrameSendMessage(m_window, VN_FRAME_MSG_ADD_SERVICE, const_cast<CharCliDialogHead*>(head), nullptr);
        const uint32_t pages = FrameGetChild(m_window, VN_FRAME_CHILD_PAGES);
        uint32_t page = 0;
        for (uint32_t code = 0; CtlPageGetPageFrame(pages, code); ++code)
            page = CtlPageGetPageFrame(pages, code);
        return page;
    }

    HGrDevice m_device = nullptr;
    std::vector<ConstSkill> m_skills;
    std::vector<ConstMissionClientData> m_maps;
};
