// The skill tome dialog of gmsktome.h.
#include "ui/game/dialog/gmsktome.h"

#include "base/rtl/assertion.h"
#include "base/rtl/bitarray.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmskdialogs.h"
#include "ui/uictlbtn.h"

namespace gmsktome {

const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t EXPLANATION_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t LIST_OPTIONS = 0xFFFFFFFD;
const uint32_t LIST_PREF_TYPE = 2;

const uint32_t TEXT_USE = 58763;
const uint32_t TEXT_CANCEL = 24;
const uint32_t TEXT_EXPLANATION = 58764;
const uint32_t TEXT_ELITE_HEADING = 58898;
const uint32_t TEXT_HEADING = 58899;

// What the tome's list follows: the character's skills and the account's unlocks.
const uint32_t UI_MSG_ACCOUNT_SKILL_UNLOCKED = 0x100000C1;
const uint32_t UI_MSG_ACCOUNT_SKILLS_RESET = 0x100000C2;
// OnCreate subscribes to this list and OnMessage tests against it, so a message added here is both
// received and answered with a refill. The refill reads everything afresh and ignores the payload.
const uint32_t REFILL_MESSAGES[] = {UI_MSG_SKILL_COPY_ADDED, UI_MSG_SKILL_COPY_REMOVED, UI_MSG_SKILL_KNOWN_CHANGED,
                                    UI_MSG_ACCOUNT_SKILL_UNLOCKED, UI_MSG_ACCOUNT_SKILLS_RESET};

// Payloads read.
struct ProfessionChange {
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
};
struct SlotRemoved {
    uint32_t owner;
    uint32_t itemId;
};

// The kind must match both ways: an elite tome lists only elite skills and an ordinary one only
// the others. The record is read without a null check, so the id must be one the skill table
// holds; Fill stays within 1 to CONST_SKILLS - 1.
bool TeachesSkill(uint32_t skillId, uint32_t profession, bool elite) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    return skill->profession == profession && ((skill->flags & SKILL_FLAG_ELITE) != 0) == elite;
}

// The dialog remembers which tome it stands for and rebuilds its list from the account's unlocks
// whenever a subscribed skill message arrives. The list control holds the selection, and the Use
// button's state is derived from it after each refill or selection change. Use, Cancel, the loss
// of the tome item and a change to professions without the tome's each destroy the frame, and the
// object with it.
class Tome : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        const GmSkillTomeCreate* create = static_cast<const GmSkillTomeCreate*>(createParam);
        // Item id 0 is refused because the id is what Use sends and what a removed item is
        // compared with.
        ASSERT_MSG(create && create->tomeItemId, "m_tomeItemId");
        ASSERT_MSG(create->profession < CHAR_PROFESSIONS, "m_tomeProfession < CHAR_PROFESSIONS");
        m_tomeItemId = create->tomeItemId;
        m_tomeProfession = create->profession;
        m_elite = create->elite != 0;
        m_layout.SetFrame(m_frameId);
        CreateButton(GM_SK_TOME_CHILD_USE, TEXT_USE);
        CreateButton(GM_SK_TOME_CHILD_CANCEL, TEXT_CANCEL);
        const uint32_t skills = FrameCreate(m_frameId, 0, GM_SK_TOME_CHILD_SKILLS, GmCtlSkListProc, nullptr, nullptr);
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_OPTIONS, LIST_OPTIONS);
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_AGENT, CharCliAgentGetControlled());
        GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, LIST_PREF_TYPE);
        const wchar_t* heading = TextEncodeArgs(m_elite ? TEXT_ELITE_HEADING : TEXT_HEADING, TEXT_PARAM_ID1,
                                                ConstCharGetProfessionName(m_tomeProfession), TEXT_PARAM_END);
        FrameSendMessage(skills, GM_CTL_SK_LIST_MSG_SET_HEADER, const_cast<wchar_t*>(heading), nullptr);
        FrameCreate(m_frameId, EXPLANATION_STYLE, GM_SK_TOME_CHILD_EXPLANATION, CtlTextMlProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_EXPLANATION)), nullptr);
        // The first fill needs the list and the Use button to exist, as it reads the selection
        // from one and enables or disables the other. Nothing is selected yet, so Use starts
        // disabled.
        Fill();
        FrameSubscribe(m_frameId, UI_MSG_CHAR_PROFESSION_CHANGED);
        for (uint32_t msgId : REFILL_MESSAGES)
            FrameSubscribe(m_frameId, msgId);
        FrameSubscribe(m_frameId, UI_MSG_ITEM_SLOT_REMOVED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case UI_MSG_CHAR_PROFESSION_CHANGED: OnProfessionChanged(*static_cast<const ProfessionChange*>(data)); return false;
        case UI_MSG_ITEM_SLOT_REMOVED:
            // Only the item id is compared, so the removal of other items leaves the dialog open.
            // Once the tome itself is gone, there is nothing left to use.
            if (static_cast<const SlotRemoved*>(data)->itemId == m_tomeItemId)
                FrameDestroy(m_frameId);
            return false;
        default: break;
        }
        // These are tested ahead of the layout answer below, which gets only what no case above
        // has taken.
        for (uint32_t msgId : REFILL_MESSAGES) {
            if (hdr->msgId == msgId) {
                Fill();
                return false;
            }
        }
        // BuildLayout is handed over as a callback, so the helper decides when the arrangement is
        // built.
        return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateButton(uint32_t code, uint32_t caption) {
        const uint32_t button =
            FrameCreate(m_frameId, BUTTON_STYLE, code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(caption)), nullptr);
        FrameSetClassFlags(button, UiCtlBtnProc, UI_CTL_BTN_MIN_100, 0);
    }

    GmCtlSkListEntry Selection() const {
        // Zeroed first, so that skillId reads 0, meaning no selection, if the list fills nothing
        // in.
        GmCtlSkListEntry selection = {};
        FrameSendMessage(Child(GM_SK_TOME_CHILD_SKILLS), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }

    // The account's unlocked skills of the tome's profession and kind, the selection kept.
    void Fill() {
        const uint32_t skills = Child(GM_SK_TOME_CHILD_SKILLS);
        // Read before the list is cleared, since the list is the only place the selection is kept.
        const uint32_t selected = Selection().skillId;
        FrameSendMessage(skills, GM_CTL_SK_LIST_MSG_CLEAR, nullptr, nullptr);
        const TBitArray& unlocked = AccountCliUnlockGetSkillBits();
        // The bit array counts 32-bit words and may be shorter or longer than the skill table, so
        // the smaller bound wins: 10 words give 320 ids, while a longer array stops at
        // CONST_SKILLS.
        const uint32_t bits = unlocked.Count() * 32 < CONST_SKILLS ? unlocked.Count() * 32 : CONST_SKILLS;
        // Starts at 1 because 0 stands for no skill in the selection.
        for (uint32_t skill = 1; skill < bits; ++skill) {
            // Skills the character already knows are listed too, with that fact passed along; it
            // is the Use button that holds them back.
            if (BitArrayTest(unlocked, skill) && TeachesSkill(skill, m_tomeProfession, m_elite))
                GmSkListAddSkill(skills, skill, CharCliSkillIsKnown(skill));
        }
        if (selected)
            GmSkSendValue(skills, GM_CTL_SK_LIST_MSG_SELECT, selected);
        // Called even when the same skill is selected again, because whether the character knows
        // it may be just what changed.
        RefreshUseButton();
    }

    // A skill the character knows already is no use to learn.
    void RefreshUseButton() {
        const GmCtlSkListEntry selection = Selection();
        FrameEnable(Child(GM_SK_TOME_CHILD_USE),
                    selection.skillId && !(selection.flags & GM_CTL_SK_LIST_ENTRY_NOTE_903));
    }

    void OnNotify(const FrameNotifyRecord& note) {
        // The list reports a new selection here; the skill is not taken from the note but asked of
        // the list again.
        if (note.childCode == GM_SK_TOME_CHILD_SKILLS && note.notifyId == GM_CTL_SK_LIST_NOTIFY_SELECTION) {
            RefreshUseButton();
            return;
        }
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        // Use and Cancel share the destruction at the end, so clicks from any other child must
        // return before it. Use does not wait for an outcome: the request is sent and the dialog
        // goes.
        if (note.childCode == GM_SK_TOME_CHILD_USE) {
            // The skill is read at the click, with no copy kept in the dialog that could fall
            // behind the list. RefreshUseButton disables Use without a selection, which is what
            // the assertion counts on.
            const GmCtlSkListEntry selection = Selection();
            ASSERT_MSG(selection.skillId, "selection.skillId");
            ItemCliUseItemWith(m_tomeItemId, selection.skillId);
        } else if (note.childCode != GM_SK_TOME_CHILD_CANCEL) {
            return;
        }
        // The object goes with the frame: nothing of it may be touched after this.
        FrameDestroy(m_frameId);
    }

    // The character no longer has the tome's profession: it cannot learn from it.
    void OnProfessionChanged(const ProfessionChange& change) {
        // Either profession is enough to keep the dialog: with a tome of profession 3, a change to
        // 1 and 3 leaves it open, while 1 and 5 closes it. Changes of other agents are ignored.
        if (change.agent == CharCliAgentGetControlled() && change.primary != m_tomeProfession &&
            change.secondary != m_tomeProfession)
            FrameDestroy(m_frameId);
    }

    // The explanation at the top, the buttons in the lower right corner, the list between.
    void BuildLayout() {
        const float half = FrameGetFontHeight(m_frameId) / 2;
        // The layout object outlives each build, so the old entries are dropped before the same
        // ones are added again.
        m_layout.Clear();
        m_layout.BeginColumn(3, 3, true);
        m_layout.AddFrame(GM_SK_TOME_CHILD_EXPLANATION, 3, 0, true);
        m_layout.AddMargin(half, 0, 0);
        // The buttons form a row nested in the column. The first EndGroup closes the row and the
        // last one the column, so anything added between them is stacked below the buttons.
        m_layout.BeginRow(2, 2, true);
        m_layout.AddFrame(GM_SK_TOME_CHILD_USE, 0, 3, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SK_TOME_CHILD_CANCEL, 0, 3, true);
        m_layout.EndGroup();
        m_layout.AddMargin(half, 0, 2);
        m_layout.AddFrame(GM_SK_TOME_CHILD_SKILLS, 3, 3, true);
        m_layout.EndGroup();
    }

    // Tied to the frame in OnCreate before any child is made; its entries name children by code,
    // not by frame id.
    Ui::CLayout m_layout;
    // This and the two fields below are set once in OnCreate and stay fixed, so a refill always
    // filters for the same tome.
    uint32_t m_tomeItemId = 0;
    uint32_t m_tomeProfession = 0;
    bool m_elite = false;
};

}  // namespace gmsktome

uint32_t GmSkillTomeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmsktome::Tome, CtlDefDlgProc>(hdr, data, result);
}
