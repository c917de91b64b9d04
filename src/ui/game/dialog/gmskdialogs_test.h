// For the skill dialogs' tests: the in-game view's test world with skill records whose
// profession and elite mark the cases choose, the skills the character knows and the account has
// unlocked, all given back at the end; and readers of the dialogs' children.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/event/event.h"
#include "engine/gr/grdevice.h"
#include "engine/net/gamelib/gc.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/dialog/dlgview_test.h"

// Test skills: their professions and elite marks.
const uint32_t SK_TEST_MESMER = 5;
const uint32_t SK_TEST_MONK = 3;
const uint32_t SK_TEST_PLAIN = 10;        // mesmer
const uint32_t SK_TEST_ELITE = 11;        // mesmer, elite
const uint32_t SK_TEST_OTHER = 12;        // monk
const uint32_t SK_TEST_PLAIN_2 = 13;      // mesmer
const uint32_t SK_TEST_NOT_UNLOCKED = 14;  // mesmer

class SkDialogTest : public DlgViewTest {
protected:
    void SetUp() override {
        DlgViewTest::SetUp();
        m_skills.resize(CONST_SKILLS);
        for (uint32_t id = 0; id < CONST_SKILLS; ++id)
            m_skills[id] = *ConstSkillGet(id);
        const struct {
            uint32_t id;
            uint8_t profession;
            bool elite;
        } marks[] = {
            {SK_TEST_PLAIN, SK_TEST_MESMER, false}, {SK_TEST_ELITE, SK_TEST_MESMER, true},
            {SK_TEST_OTHER, SK_TEST_MONK, false},   {SK_TEST_PLAIN_2, SK_TEST_MESMER, false},
            {SK_TEST_NOT_UNLOCKED, SK_TEST_MESMER, false},
        };
        for (const auto& mark : marks) {
            m_skills[mark.id].profession = mark.profession;
            m_skills[mark.id].flags = mark.elite ? m_skills[mark.id].flags | SKILL_FLAG_ELITE
                                                 : m_skills[mark.id].flags & ~SKILL_FLAG_ELITE;
        }
        ConstSkillTestSetSkills(m_skills.data());
    }
    void TearDown() override {
        CharCliSkillSetKnownBits(0, nullptr);
        AccountCliSkillUnlocksSet(0, nullptr);
        DlgViewTest::TearDown();
        ConstSkillTestSetSkills(nullptr);
    }

    // The character knows, respectively the account has unlocked, exactly these skills.
    static void Know(const std::vector<uint32_t>& skills) {
        std::vector<uint32_t> words = Bits(skills);
        CharCliSkillSetKnownBits(uint32_t(words.size()), words.data());
    }
    static void Unlock(const std::vector<uint32_t>& skills) {
        std::vector<uint32_t> words = Bits(skills);
        AccountCliSkillUnlocksSet(uint32_t(words.size()), words.data());
    }
    // The player's information block with these professions.
    static void SetProfessions(uint32_t primary, uint32_t secondary) {
        CharCliClassInfo info = {};
        info.word[5] = primary;
        info.word[6] = secondary;
        CharCliPlayerSet(VIEW_PLAYER, VIEW_AGENT, &info, L"Viewer");
    }

    static bool Lists(uint32_t list, uint32_t skill) {
        const GmCtlSkListEntry entry = {skill, 0};
        uint32_t copies = 0;
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, const_cast<GmCtlSkListEntry*>(&entry), &copies);
        return copies != 0;
    }
    // Selects `skill` in `list`; the selection as the list answers it then.
    static GmCtlSkListEntry Select(uint32_t list, uint32_t skill) {
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SELECT, reinterpret_cast<void*>(uintptr_t(skill)), nullptr);
        GmCtlSkListEntry selection = {};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }
    static std::wstring MlText(uint32_t frame) {
        TArray<wchar_t> coded;
        CtlTextMlGetCodedText(frame, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring Text(uint32_t frame) {
        TArray<wchar_t> coded;
        CtlTextGetCodedText(frame, &coded);
        return coded.Count() ? coded.Ptr() : L"";
    }
    static std::wstring Header(uint32_t list) { return Text(FrameGetChild(list, GM_CTL_SK_LIST_CHILD_HEADER)); }

private:
    static std::vector<uint32_t> Bits(const std::vector<uint32_t>& skills) {
        std::vector<uint32_t> words(CONST_SKILLS / 32 + 1, 0);
        for (uint32_t skill : skills)
            words[skill / 32] |= 1u << (skill % 32);
        return words;
    }

    std::vector<ConstSkill> m_skills;
};

// For a run against the loopback game server: the device the skill lists' icons need. Closing it
// inside the run would end the run's event loop: it ends on the pumping thread once the server's
// text has ended the run (this handler comes after the run's own).
inline HGrDevice& SkDialogWireDeviceSlot() {
    static HGrDevice s_device = nullptr;
    return s_device;
}
inline void SkDialogWireDeviceEnd(const EventHdr*, const void* data) {
    EventAppHead head;
    std::memcpy(&head, data, sizeof(head));
    if (head.sourceId || head.code != GC_EVENT_SERVER_TEXT || !SkDialogWireDeviceSlot())
        return;
    HandleClose(SkDialogWireDeviceSlot());
    SkDialogWireDeviceSlot() = nullptr;
}
inline void SkDialogWireDevice() {
    SkDialogWireDeviceSlot() = GrDeviceCreate(0, 0, nullptr);
    EventRegisterHandler(EVENT_APP, SkDialogWireDeviceEnd, 0);
}
