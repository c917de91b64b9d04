// The skill unlock page of vnunlockskill.h.
#include "ui/game/vendor/vnunlockskill.h"

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmskdialogs.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnprofbutton.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/uictlbtn.h"

namespace vnunlockskill {

// Lets the player unlock skills for the account: the server's lists fill the page, a chosen locked
// skill shows its cost, and the unlock goes out as a dialogue answer. A profession button empties
// the list and asks for another one. The choice is always read back from the list control, never
// kept here. Changes of choice, balance or request state end in Update, which switches the unlock
// button using the selection and the cost control, so the cost must be set before it runs. Skills
// in a related pair are listed under one id and requested under the other.
const uint32_t SOUND_UNLOCKED = 144759;
const TextId TEXT_UNLOCK = 1078, TEXT_CANCEL = 967, TEXT_HELP = 1079, TEXT_HEADING = 58902;
const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | CHILD_STYLE;
const uint32_t BALANCE_STYLE = REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL | CHILD_STYLE;
// Hidden until ShowCost has a locked skill to price.
const uint32_t COST_STYLE = REWARD_POINTS_STYLE_COLOR | CHILD_STYLE | FRAME_STYLE_HIDDEN;
const uint32_t LIST_PREF_TYPE = 4;
const uint32_t COST_SKILL = 1000, COST_ELITE = 3000;
// Entries: unlocked (greyed, with its note), or locked.
const uint32_t ENTRY_UNLOCKED = GM_CTL_SK_LIST_ENTRY_DESATURATED | GM_CTL_SK_LIST_ENTRY_NOTE_904;
const uint32_t ENTRY_LOCKED = 0;
// Marks the member of a related pair that is listed for both. A skill with the flag is shown as
// itself and requested as its partner; one without it is shown as its partner.
const uint32_t SKILL_FLAG_STANDS_IN = 0x400000;
// Keep an id within its part of the answer: 16 bits for a skill, 8 for a profession.
const uint32_t ANSWER_SKILL_MASK = 0xFFFF, ANSWER_PROFESSION_MASK = 0xFF;
const float LINE = 24, BUTTON_WIDTH = 110, PROFESSION_SIDE = 32, WIDTH = 480, HEIGHT = 560;

// The entry a skill is listed as: the version it stands in for, unless it stands in itself.
uint32_t ShownSkill(uint32_t skillId) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    // A related value of CONST_SKILLS or more means there is no partner. If 100 points to 200 and
    // only 200 has the flag, both 100 and 200 are listed as 200.
    if (skill->related < CONST_SKILLS && !(skill->flags & SKILL_FLAG_STANDS_IN))
        return skill->related;
    return skillId;
}

// The way back from the listed id to the one the server is asked for: a flagged 200 related to 100
// gives 100, while a skill without flag or partner stays as it is. The id must be in range, as it
// is looked up unchecked.
uint32_t SkillToUnlock(uint32_t skillId) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    if ((skill->flags & SKILL_FLAG_STANDS_IN) && skill->related < CONST_SKILLS)
        return skill->related;
    return skillId;
}

// Holds no data of its own: the list control knows the selection and which entries are greyed, the
// cost control knows the price, and VnPage tracks the request.
class VnUnlockSkill : public VnPage {
public:
    VnUnlockSkill()
        : VnPage(CHAR_TRANSACTION_UNLOCK_SKILL, VN_UNLOCK_SKILL_CHILD_ERROR, VN_UNLOCK_SKILL_CHILD_UNLOCK,
                 SOUND_UNLOCKED) {}

    void OnCreate(void* data) override {
        BeginPage(data);
        const uint32_t frame = ThisFrame();
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_SKILL_CHILD_UNLOCK, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_UNLOCK)), nullptr);
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_SKILL_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        const uint32_t list =
            FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_SKILL_CHILD_LIST, GmCtlSkListProc, nullptr, nullptr);
        GmSkSendValue(list, GM_CTL_SK_LIST_MSG_SET_AGENT, CharCliAgentGetControlled());
        GmSkSendValue(list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, LIST_PREF_TYPE);
        FrameCreate(frame, BALANCE_STYLE, VN_UNLOCK_SKILL_CHILD_BALANCE, VnRewardPointsProc, nullptr, nullptr);
        FrameCreate(frame, COST_STYLE, VN_UNLOCK_SKILL_CHILD_COST, VnRewardPointsProc, nullptr, nullptr);
        FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_SKILL_CHILD_HELP, CtlTextMlProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_HELP)), nullptr);
        VnFilterButtonsCreate(frame, VnProfessionButtonProc, VN_PROFESSION_BUTTON_ROW_STYLE,
                              VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST, VN_UNLOCK_SKILL_PROFESSIONS,
                              VN_UNLOCK_SKILL_PROFESSION_COUNT, nullptr);
        const CharCliClassInfo* player = CharCliPlayerGetInfo(MissionCliGetPlayerId());
        const uint32_t primary = GmSkProfessionOf(player->word[GM_SK_INFO_WORD_PRIMARY], "VnUnlockSkill");
        // If the primary profession has no button in the row, none is checked.
        if (const uint32_t button = VnFilterButtonFind(frame, VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST,
                                                       VN_UNLOCK_SKILL_PROFESSION_COUNT, primary))
            CtlBtnSetChecked(button, true);
        // Needs the list and the cost control, so it comes after both are created. With nothing
        // selected yet it leaves the unlock off.
        Update();
        SetHeading(primary);
        for (uint32_t msgId :
             {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_UNLOCK_SKILL_LIST, VN_MSG_ACCOUNT_SKILL_UNLOCKED})
            FrameSubscribe(frame, msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_CHAR_STAT_CHANGED:
            // For this message the result argument carries the id of the changed stat, not a
            // pointer. Other stats don't affect what can be paid for.
            if (reinterpret_cast<uintptr_t>(result) == VN_STAT_REWARD_POINTS)
                Update();
            return true;
        case UI_MSG_VENDOR_UNLOCK_SKILL_LIST:
            OnSkills(*static_cast<const VnUnlockSkillList*>(data));
            return true;
        case VN_MSG_ACCOUNT_SKILL_UNLOCKED:
            OnUnlocked(*static_cast<const uint32_t*>(data));
            return true;
        default:
            return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The profession buttons have consecutive child codes, so one range check covers the whole
        // row.
        if (note.childCode >= VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST &&
            note.childCode < VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST + VN_UNLOCK_SKILL_PROFESSION_COUNT) {
            // Only a button becoming checked counts. Other notifications from the row are dropped,
            // so one switch of profession sends one request.
            if (note.notifyId == CTLBTN_NOTIFY_CHECKED)
                OnProfession(VnFilterButtonGet(note.childId));
            return;
        }
        switch (note.childCode) {
        case VN_UNLOCK_SKILL_CHILD_UNLOCK:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Unlock();
            break;
        case VN_UNLOCK_SKILL_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_UNLOCK_SKILL_CHILD_LIST:
            // The selection is read from the list again instead of being taken from the
            // notification.
            if (note.notifyId == GM_CTL_SK_LIST_NOTIFY_SELECTION)
                ShowCost(Selection());
            break;
        default:
            break;
        }
    }

    // At 480 by 560 the help text takes 0 to 48, the balance runs to 72 and the professions to
    // 104; after a gap of 6 the list starts at 110. The bottom buttons start at 536 and the cost
    // at 512, which leaves the list 402.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        // From the top: the help text, the balance, the profession buttons, the skills; the buttons
        // at the bottom with the cost above them.
        float top = 0;
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_HELP), height, 0, top, Vec2{width, LINE * 2});
        top += LINE * 2;
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_BALANCE), height, 0, top, Vec2{width, LINE});
        top += LINE;
        // Side by side without gaps: the button with index 2 starts at 64.
        for (uint32_t i = 0; i < VN_UNLOCK_SKILL_PROFESSION_COUNT; ++i)
            GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_PROFESSION_FIRST + i), height, PROFESSION_SIDE * float(i),
                              top, Vec2{PROFESSION_SIDE, PROFESSION_SIDE});
        top += PROFESSION_SIDE + LINE / 4;
        const float bottom = height - LINE;
        const Vec2 button = {BUTTON_WIDTH, LINE};
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_CANCEL), height, width - BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_UNLOCK), height, width - 2 * BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_COST), height, 0, bottom - LINE, Vec2{width, LINE});
        // The fixed parts need 158 in height; on a lower page the list gets 0, not a negative
        // height.
        const float listHeight = bottom - LINE - top;
        GmDlgPlaceFromTop(Child(VN_UNLOCK_SKILL_CHILD_LIST), height, 0, top,
                          Vec2{width, listHeight > 0 ? listHeight : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t List() const { return Child(VN_UNLOCK_SKILL_CHILD_LIST); }
    uint32_t Cost() const { return Child(VN_UNLOCK_SKILL_CHILD_COST); }

    // Starts zeroed, so the skill id reads as 0, meaning none, if the list has nothing to fill in.
    GmCtlSkListEntry Selection() const {
        GmCtlSkListEntry selection = {};
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }

    void SetHeading(uint32_t profession) const {
        const wchar_t* heading = TextEncodeArgs(TEXT_HEADING, TEXT_PARAM_SEG1,
                                                TextEncode(ConstCharGetProfessionName(profession)), TEXT_PARAM_END);
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_SET_HEADER, const_cast<wchar_t*>(heading), nullptr);
    }

    // The list and the cost are cleared before the request goes out, so no skill of the former
    // profession can be chosen while the new list is on its way.
    void OnProfession(uint32_t profession) {
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_CLEAR, nullptr, nullptr);
        ShowCost({});
        // The profession is added to the base first and the sum then shifted, so profession 5
        // gives base + 5 in the upper half and zeros in the low 16 bits.
        VnSendAnswer(((profession & ANSWER_PROFESSION_MASK) + VN_ANSWER_SKILL_PROFESSION) << 16);
        SetHeading(profession);
    }

    void Unlock() {
        const GmCtlSkListEntry selection = Selection();
        // A pending request blocks a second press. The range check must come before SkillToUnlock,
        // which looks the id up directly.
        if (IsRequestPending() || !selection.skillId || selection.skillId >= CONST_SKILLS)
            return;
        // The listed id is mapped back first, since the selection may be a skill that stands in
        // for the one to unlock.
        VnSendAnswer(VN_ANSWER_UNLOCK_SKILL + (SkillToUnlock(selection.skillId) & ANSWER_SKILL_MASK));
        // Recorded before Update, so the button is set with the request already pending.
        RequestSent();
        Update();
    }

    void ShowCost(const GmCtlSkListEntry& selection) {
        // No choice, an id out of range and a greyed entry all count as having no price. Only an
        // id that passes the range check is looked up below.
        const bool locked = selection.skillId && selection.skillId < CONST_SKILLS &&
                            !(selection.flags & GM_CTL_SK_LIST_ENTRY_DESATURATED);
        if (!locked) {
            // The cost is reset as well as hidden, because Update asks the control what is
            // affordable whether or not it is shown.
            VnRewardPointsSetCost(Cost(), VN_UNLOCK_KIND_NONE, 0);
            FrameShow(Cost(), false);
        } else {
            const bool elite = ConstSkillGet(selection.skillId)->flags & SKILL_FLAG_ELITE;
            // The kind and the amount both follow from the elite flag: 3000 for an elite skill,
            // 1000 for any other.
            VnRewardPointsSetCost(Cost(), elite ? VN_UNLOCK_KIND_SKILL_ELITE : VN_UNLOCK_KIND_SKILL,
                                  VnUnlockSkillCost(selection.skillId));
            FrameShow(Cost(), true);
        }
        // Last, because it reads the cost that was just set.
        Update();
    }

    void OnSkills(const VnUnlockSkillList& skills) {
        // The broadcast can carry lists of other transaction kinds, which must not replace the
        // skills here.
        if (skills.kind != CHAR_TRANSACTION_UNLOCK_SKILL)
            return;
        const uint32_t list = List();
        // A list replaces the former one completely and isn't merged into it.
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_CLEAR, nullptr, nullptr);
        // The greyed flag is the page's only record that a skill is unlocked; ShowCost and Update
        // read it back from the selected entry.
        for (uint32_t i = 0; i < skills.unlockedCount; ++i)
            Add(skills.unlocked[i], ENTRY_UNLOCKED);
        for (uint32_t i = 0; i < skills.lockedCount; ++i)
            Add(skills.locked[i], ENTRY_LOCKED);
    }

    // Skips skills that can't be listed and converts the rest to the listed id, so callers may
    // pass either member of a related pair.
    void Add(uint32_t skillId, uint32_t flags) const {
        if (!GmSkIsListable(skillId, "VnUnlockSkill"))
            return;
        const GmCtlSkListEntry entry = {ShownSkill(skillId), flags};
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_ADD, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
    }

    // Turns a locked entry into an unlocked one when the account gains the skill. An unlock for a
    // skill that the current list doesn't hold changes nothing.
    void OnUnlocked(uint32_t skillId) {
        if (skillId >= CONST_SKILLS)
            return;
        // The message may name the skill that was requested, such as 100, while the list holds it
        // as 200, so it is mapped before the search.
        const uint32_t shown = ShownSkill(skillId);
        if (!GmSkListHolds(List(), shown))
            return;
        const GmCtlSkListEntry entry = {shown, 0};
        // The entry is taken out and added again to change its flags; without the removal the
        // locked entry would remain beside the greyed one.
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_REMOVE, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
        Add(shown, ENTRY_UNLOCKED);
    }

    void OnRequestDone() override {
        // The base class goes first, so that Update works with the request already finished.
        VnPage::OnRequestDone();
        Update();
    }
    // Sets the button again, so that the player can retry after a refusal.
    void OnRequestFailed(uint32_t) override { Update(); }

    // The unlock needs a chosen skill, an entry that isn't greyed and a balance that covers the
    // cost: with 999 points a skill for 1000 stays off, with 1000 it is on.
    void Update() {
        const GmCtlSkListEntry selection = Selection();
        AllowAction(selection.skillId && !(selection.flags & GM_CTL_SK_LIST_ENTRY_DESATURATED) &&
                    VnRewardPointsAffordable(Cost()));
    }
};

}  // namespace vnunlockskill

// Goes by the flag of exactly the id it is given, without mapping related skills. The id must be
// below CONST_SKILLS, as it isn't checked here.
uint32_t VnUnlockSkillCost(uint32_t skillId) {
    return (ConstSkillGet(skillId)->flags & SKILL_FLAG_ELITE) ? vnunlockskill::COST_ELITE : vnunlockskill::COST_SKILL;
}

uint32_t VnUnlockSkillProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnunlockskill::VnUnlockSkill>(hdr, data, result);
}
