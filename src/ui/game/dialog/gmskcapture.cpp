// The skill capture dialog of gmskcapture.h.
#include "ui/game/dialog/gmskcapture.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmskdialogs.h"
#include "ui/uictlbtn.h"

namespace gmskcapture {

// Turns an offer of bosses and skills into a dialog and passes the player's pick or refusal to the
// character client. OnCreate makes the child frames and fills the lists from the offer; OnMessage
// then routes clicks, selection changes, newly learned skills and the end of the capture. What is
// chosen and what is known live in the skill list itself, as its selection and entry flags, so the
// capture button must be worked out again after each change there. Once the frame is destroyed the
// dialog is over.
const int CAPTURE_WARNING = 2;

const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_WIDTH_4_5;
const uint32_t BOSS_STYLE = 0x80000;
const int32_t HEADING_TEXT_STYLE = 8;

const uint32_t TEXT_HEADING = 861;
const uint32_t TEXT_CAPTURE = 863;
const uint32_t TEXT_DECLINE = 864;
const uint32_t TEXT_SOME_NEW = 865;
const uint32_t TEXT_ALL_KNOWN = 866;
const uint32_t TEXT_NONE_OFFERED = 867;
const uint32_t TEXT_TWO_PROFESSIONS = 868;
const uint32_t TEXT_ONE_PROFESSION = 869;

const float BOSS_LIST_WIDTH = 160;
// The character client keeps agents below this id and takes no other to name.
const uint32_t BOSS_ID_LIMIT = 0x10000;

class Capture : public CtlInstance {
public:
    // The offer's arrays are read only during this call and no pointer to them is kept, so the
    // caller may release them once the frame exists. At least one boss is required, while an offer
    // without skills is valid.
    void OnCreate(void* createParam) override {
        const GmSkillCaptureCreate* create = static_cast<const GmSkillCaptureCreate*>(createParam);
        ASSERT_MSG(create && create->bossCount, "createParam.bossCount");
        m_layout.SetFrame(m_frameId);
        CreateButton(GM_SK_CAPTURE_CHILD_CAPTURE, TEXT_CAPTURE);
        CreateButton(GM_SK_CAPTURE_CHILD_DECLINE, TEXT_DECLINE);
        const uint32_t bosses = FrameCreate(m_frameId, 0, GM_SK_CAPTURE_CHILD_BOSSES, CtlFrameListProc, nullptr, nullptr);
        for (uint32_t index = 0; index < create->bossCount; ++index) {
            const uint32_t boss = create->bosses[index];
            if (boss >= BOSS_ID_LIMIT) {
                LogMsg(CAPTURE_WARNING, "GmSkillCapture: boss %u is no agent and is left out", boss);
                continue;
            }
            // The item's code is the boss's place in the offer, so a boss left out leaves a gap:
            // for bosses 65536 and 40, there is no item 0 and boss 40 is item 1.
            CtlFrameListAddItem(bosses, BOSS_STYLE, index, CtlTextMlProc,
                                const_cast<wchar_t*>(CharCliAgentGetName(boss)));
        }
        const uint32_t skills = FrameCreate(m_frameId, 0, GM_SK_CAPTURE_CHILD_SKILLS, GmCtlSkListProc, nullptr, nullptr);
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_OPTIONS, 0);
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_AGENT, CharCliAgentGetControlled());
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, 0);
        const uint32_t heading = FrameCreate(m_frameId, 0, GM_SK_CAPTURE_CHILD_HEADING, CtlTextMlProc,
                                             const_cast<wchar_t*>(TextEncode(TEXT_HEADING)), nullptr);
        FrameSetTextStyle(heading, HEADING_TEXT_STYLE);
        FrameCreate(m_frameId, 0, GM_SK_CAPTURE_CHILD_RESULT, CtlTextMlProc, nullptr, nullptr);
        FrameSendMessage(skills, GM_CTL_SK_LIST_MSG_SET_HEADER, const_cast<wchar_t*>(ProfessionsHeading()), nullptr);

        // Only listable skills are counted. An offer of skills 0 and 10, with 10 not yet known,
        // ends with offered 1 and unknown 1.
        uint32_t offered = 0, unknown = 0;
        for (uint32_t index = 0; index < create->skillCount; ++index) {
            const uint32_t skill = create->skills[index];
            if (!GmSkIsListable(skill, "GmSkillCapture"))
                continue;
            const bool known = CharCliSkillIsKnown(skill);
            GmSkListAddSkill(skills, skill, known);
            ++offered;
            unknown += known ? 0 : 1;
        }
        // The check for an empty offer comes first because unknown is 0 then too, and the line
        // would otherwise claim that everything offered is known.
        const uint32_t text = !offered ? TEXT_NONE_OFFERED : unknown ? TEXT_SOME_NEW : TEXT_ALL_KNOWN;
        CtlTextMlSetCodedText(Child(GM_SK_CAPTURE_CHILD_RESULT), TextEncode(text));
        // Sets the button's first state from whatever the filled list reports as its selection,
        // before any selection notification is handled.
        RefreshCaptureButton();
        // Both subscriptions come after the children are made, since OnSkillLearned looks up the
        // skill list and the capture button.
        FrameSubscribe(m_frameId, UI_MSG_SKILL_COPY_ADDED);
        FrameSubscribe(m_frameId, GM_SK_MSG_CAPTURE_END);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        // Closing the window counts as declining, so the character client is told just as for the
        // decline button.
        case FRAME_MSG_CLOSE_QUERY: CharCliSkillCaptureCancel(); return false;
        case UI_MSG_SKILL_COPY_ADDED: OnSkillLearned(*static_cast<const uint32_t*>(data)); return false;
        // The capture is already over on the server's side, so the dialog goes without sending an
        // answer.
        case GM_SK_MSG_CAPTURE_END: FrameDestroy(m_frameId); return false;
        default: (void)result; return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateButton(uint32_t code, uint32_t caption) {
        const uint32_t button =
            FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_120, 0);
    }

    // The local player's professions, as the server described the player.
    static const wchar_t* ProfessionsHeading() {
        const CharCliClassInfo* info = CharCliPlayerGetInfo(MissionCliGetPlayerId());
        const uint32_t primary = GmSkProfessionOf(info->word[GM_SK_INFO_WORD_PRIMARY], "GmSkillCapture");
        uint32_t secondary = GmSkProfessionOf(info->word[GM_SK_INFO_WORD_SECONDARY], "GmSkillCapture");
        // Two invalid values, such as 40 and 40, have both become 0 by now; testing secondary
        // first keeps them from being logged as a duplicate. A pair of 5 and 5 is logged and shows
        // profession 5 once.
        if (secondary && secondary == primary) {
            LogMsg(CAPTURE_WARNING, "GmSkillCapture: a secondary profession equal to the primary %u is left out", primary);
            secondary = 0;
        }
        // A primary of 0 still takes this path and shows the name of profession 0.
        if (!secondary)
            return TextEncodeArgs(TEXT_ONE_PROFESSION, TEXT_PARAM_ID1, ConstCharGetProfessionName(primary), TEXT_PARAM_END);
        return TextEncodeArgs(TEXT_TWO_PROFESSIONS, TEXT_PARAM_ID1, ConstCharGetProfessionName(primary), TEXT_PARAM_ID2,
                              ConstCharGetProfessionName(secondary), TEXT_PARAM_END);
    }

    GmCtlSkListEntry Selection() const {
        // Zeroed first, so a list that writes no answer yields skillId 0, which the callers take
        // as no selection.
        GmCtlSkListEntry selection = {};
        FrameSendMessage(Child(GM_SK_CAPTURE_CHILD_SKILLS), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }

    // Only a skill the character lacks may be captured.
    void RefreshCaptureButton() {
        // Knowledge is read from the entry's flags, not asked of the character client. An entry
        // added as unknown has flags 0 and enables the button; a known one carries the desaturated
        // flag and disables it, as does an empty selection.
        const GmCtlSkListEntry selection = Selection();
        FrameEnable(Child(GM_SK_CAPTURE_CHILD_CAPTURE),
                    selection.skillId && !(selection.flags & GM_CTL_SK_LIST_ENTRY_DESATURATED));
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_SK_CAPTURE_CHILD_SKILLS && note.notifyId == GM_CTL_SK_LIST_NOTIFY_SELECTION) {
            RefreshCaptureButton();
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        if (note.childCode == GM_SK_CAPTURE_CHILD_CAPTURE) {
            // The button is enabled only while a skill is selected, so the assertion relies on
            // RefreshCaptureButton having run after the last change to the list.
            const GmCtlSkListEntry selection = Selection();
            ASSERT_MSG(selection.skillId, "selection.skillId");
            CharCliSkillCaptureSelect(selection.skillId);
        } else if (note.childCode == GM_SK_CAPTURE_CHILD_DECLINE) {
            CharCliSkillCaptureCancel();
        } else {
            // A click from any other child must not close the dialog.
            return;
        }
        // The object goes with the frame: nothing of it may be touched after this.
        FrameDestroy(m_frameId);
    }

    // The character learned an offered skill elsewhere: it shows as known from now on.
    void OnSkillLearned(uint32_t skill) {
        const uint32_t skills = Child(GM_SK_CAPTURE_CHILD_SKILLS);
        // Without this check, a skill that was never offered would be added to the list below.
        if (!GmSkListHolds(skills, skill))
            return;
        const GmCtlSkListEntry entry = {skill, GM_SK_ENTRY_KNOWN};
        // The old entry is removed before the skill is added again as known, so the new entry
        // replaces it instead of joining it.
        FrameSendMessage(skills, GM_CTL_SK_LIST_MSG_REMOVE, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
        GmSkListAddSkill(skills, skill, true);
        // The entry's flags have changed, and the selection may have too, so a button enabled for
        // this skill must be checked again.
        RefreshCaptureButton();
    }

    // The buttons in the lower right corner, the texts above them, the bosses beside the skills.
    void BuildLayout() {
        // The gaps are half the font height, so the spacing follows the text size.
        const float half = FrameGetFontHeight(m_frameId) / 2;
        // The same layout object is filled on each build; without clearing it, the groups of the
        // previous build would remain.
        m_layout.Clear();
        // The column fills from the bottom up: the button row is added first and ends lowest, then
        // the result line, the heading, and the lists on top. Reordering these calls reorders the
        // dialog.
        m_layout.BeginColumn(3, 3, true);
        m_layout.BeginRow(2, 2, true);
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_CAPTURE, 0, 3, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_DECLINE, 0, 3, true);
        m_layout.EndGroup();
        m_layout.AddMargin(half, 0, 2);
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_RESULT, 3, 2, true);
        m_layout.AddMargin(half, 0, 2);
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_HEADING, 3, 2, true);
        m_layout.AddMargin(half, 0, 2);
        m_layout.BeginRow(3, 3, true);
        // The bosses keep a fixed width, which leaves the rest of the row to the skills.
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_BOSSES, 0, 3, true)
            ->SetMaxDims({BOSS_LIST_WIDTH, 0}, Ui::CLayout::DIMS_FIXED);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SK_CAPTURE_CHILD_SKILLS, 3, 3, true);
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    // Bound to the frame at the start of OnCreate and refilled by BuildLayout when
    // GmDlgLayoutAnswer calls for it.
    Ui::CLayout m_layout;
};

}  // namespace gmskcapture

uint32_t GmSkillCaptureProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmskcapture::Capture, CtlDefDlgProc>(hdr, data, result);
}
