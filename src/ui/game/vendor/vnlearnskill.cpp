// The skill trainer's page of vnlearnskill.h.
#include "ui/game/vendor/vnlearnskill.h"

#include <iterator>

#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constmission.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/dialog/gmskdialogs.h"
#include "ui/game/gmskhelpers.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace vnlearnskill {

// Lets the player pick a skill from a trainer's list and buy it. Creation turns the offer into
// list entries; after that a new choice, a gold change or a change of unspent points leads to
// Update, which works out the price, rewrites the cost line and switches Accept. Accept sends one
// dialogue answer and remembers the skill in m_transactionSkillId, which blocks a second purchase
// until the skill arrives or the request fails. The free functions for price, cost text and
// answers share the page's constants.
const uint32_t PRICES[] = {50,  60,  70,  80,  90,  100, 125, 150, 175, 200, 250,
                           300, 350, 400, 475, 550, 625, 700, 800, 900, 1000};
const uint32_t SOUND_LEARNED = 144759;
const TextId TEXT_ACCEPT = 1039, TEXT_CANCEL = 967, TEXT_COST = 1047, TEXT_POINTS = 2507, TEXT_AND = 9,
             TEXT_TWO_PROFESSIONS = 58900, TEXT_ONE_PROFESSION = 58901;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | CTLBTN_STYLE_WIDTH_4_5;
const uint32_t COST_COLOR = 0xFFF0F0F0;
const uint32_t LIST_OPTIONS = 0xFFFFFFFD, LIST_PREF_TYPE = 3;
const uint32_t GOLD_FORMAT_SHORT = 1;
// The offer's flag marks a skill in the list; a repeatable skill is never "known".
const uint32_t ENTRY_OFFERED = GM_CTL_SK_LIST_ENTRY_NOTE_904;
const uint32_t SKILL_FLAG_REPEATABLE_OFFER = SKILL_FLAG_REPEATABLE;
const uint32_t SKILL_FLAG_STANDS_IN = 0x400000;
// The skill id the character client reports for a copy that is no trainer's skill.
const uint32_t SKILL_NOT_OFFERED = 3;
const float LINE = 24, BUTTON_WIDTH = 110, WIDTH = 480, HEIGHT = 520;
const wchar_t* const WARNING_OPEN = L"<c=@Warning>";
const wchar_t* const WARNING_CLOSE = L"</c>";

void (*s_answerRecorder)(uint32_t);

// Laid over the message's raw data by a cast in OnPageMessage, so the order and width of the
// fields must match what the sender broadcasts, including the two that are not read here.
struct ProfessionChange {
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
};

void AppendPart(TArray<wchar_t>* out, bool marked, const wchar_t* coded) {
    if (marked)
        TextAppendMarkupTo(out, WARNING_OPEN);
    TextAppendCodedTo(out, coded);
    if (marked)
        TextAppendMarkupTo(out, WARNING_CLOSE);
}

// The version of a trainer's skill the list shows: on maps of linked skills, its linked version.
// Before the first map no map's flags are known.
uint32_t ShownSkill(uint32_t skillId) {
    return MissionCliGetMapId() < MISSIONS ? GmSkGetMapLinkedSkill(skillId) : skillId;
}

// The skill a selected entry buys: a stand-in for another skill buys that one.
uint32_t SkillToBuy(uint32_t skillId) {
    const ConstSkill* skill = ConstSkillGet(skillId);
    // A flagged skill whose `related` id is out of range is bought as itself.
    if ((skill->flags & SKILL_FLAG_STANDS_IN) && skill->related < CONST_SKILLS)
        return skill->related;
    return skillId;
}

class VnLearnSkill : public VnPage {
public:
    VnLearnSkill()
        : VnPage(CHAR_TRANSACTION_LEARN_SKILL, VN_LEARN_SKILL_CHILD_ERROR, VN_LEARN_SKILL_CHILD_ACCEPT, SOUND_LEARNED) {
    }

    void OnCreate(void* data) override {
        const VnServiceRecord* record = BeginPage(data);
        const auto& offer = reinterpret_cast<const CharCliDialogMessage<VnLearnSkillOffer>*>(record)->tail;
        const uint32_t frame = ThisFrame();
        FrameCreate(frame, BUTTON_STYLE, VN_LEARN_SKILL_CHILD_ACCEPT, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_ACCEPT)), L"BtnAccept");
        FrameCreate(frame, BUTTON_STYLE, VN_LEARN_SKILL_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), L"BtnCancel");
        const uint32_t list = FrameCreate(frame, 0, VN_LEARN_SKILL_CHILD_LIST, GmCtlSkListProc, nullptr, L"ListStock");
        GmSkSendValue(list, GM_CTL_SK_LIST_MSG_SET_OPTIONS, LIST_OPTIONS);
        GmSkSendValue(list, GM_CTL_SK_LIST_MSG_SET_AGENT, CharCliAgentGetControlled());
        GmSkSendValue(list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE, LIST_PREF_TYPE);
        const uint32_t cost = FrameCreate(frame, 0, VN_LEARN_SKILL_CHILD_COST, CtlTextMlProc, nullptr, L"TxtCost");
        CtlTextMlSetTextColor(cost, COST_COLOR);
        FrameLoadForm(frame, UI_FORM_VN_LEARN_SKILL);
        // The count is of pairs, not words: for the words {10, 1, 20, 0} it is 2, and i = 1 reads
        // words 2 and 3.
        for (uint32_t i = 0; i < offer.count; ++i)
            AddOffer(list, offer.pairs[2 * i], offer.pairs[2 * i + 1]);
        Update();
        SetHeading(list);
        for (uint32_t msgId : {UI_MSG_CHAR_PROFESSION_CHANGED, UI_MSG_SKILL_COPY_ADDED, UI_MSG_CHAR_STAT_CHANGED,
                               UI_MSG_ITEM_GOLD_CHANGED})
            FrameSubscribe(frame, msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_CHAR_PROFESSION_CHANGED:
            // Changes to other agents are ignored. For the player's own character the page closes,
            // as the heading is set only at creation and would go on naming the old professions.
            if (static_cast<const ProfessionChange*>(data)->agent == CharCliAgentGetControlled())
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            return true;
        case UI_MSG_SKILL_COPY_ADDED:
            OnSkillAdded(*static_cast<const uint32_t*>(data));
            return true;
        case UI_MSG_CHAR_STAT_CHANGED:
            // For this message the stat's id travels in the `result` argument itself, so the
            // pointer is compared as a number and must not be dereferenced.
            if (reinterpret_cast<uintptr_t>(result) == VN_STAT_SKILL_POINTS_UNSPENT)
                Update();
            return true;
        case UI_MSG_ITEM_GOLD_CHANGED:
            Update();
            return true;
        default:
            return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_LEARN_SKILL_CHILD_ACCEPT:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Buy();
            break;
        case VN_LEARN_SKILL_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_LEARN_SKILL_CHILD_LIST:
            if (note.notifyId == GM_CTL_SK_LIST_NOTIFY_SELECTION)
                Update();
            break;
        default:
            break;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        // Frame coordinates grow upwards: the buttons at the bottom right, the cost line over them,
        // the skills above it.
        const Vec2 button = {BUTTON_WIDTH, LINE};
        // In a client area 480 wide and 520 high, Cancel starts at x 370 and Accept at 260, the
        // cost line covers y 36 to 60, and the list runs from 72 to the top, 448 high.
        FrameSetRect(Child(VN_LEARN_SKILL_CHILD_CANCEL), Vec2{width - BUTTON_WIDTH, 0}, button);
        FrameSetRect(Child(VN_LEARN_SKILL_CHILD_ACCEPT), Vec2{width - 2 * BUTTON_WIDTH, 0}, button);
        FrameSetRect(Child(VN_LEARN_SKILL_CHILD_COST), Vec2{0, LINE * 1.5f}, Vec2{width, LINE});
        const float listBottom = LINE * 3;
        FrameSetRect(Child(VN_LEARN_SKILL_CHILD_LIST), Vec2{0, listBottom},
                     Vec2{width, height > listBottom ? height - listBottom : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    uint32_t List() const { return Child(VN_LEARN_SKILL_CHILD_LIST); }

    static void AddOffer(uint32_t list, uint32_t skillId, uint32_t offerFlag) {
        if (!GmSkIsListable(skillId, "VnLearnSkill"))
            return;
        const uint32_t shown = ShownSkill(skillId);
        uint32_t flags = offerFlag ? ENTRY_OFFERED : 0;
        // Known is asked of the version shown, which on maps of linked skills may differ from the
        // id the trainer offered. The flag is or-ed in, so an offered skill that is known carries
        // both marks.
        if (CharCliSkillIsKnown(shown) && !(ConstSkillGet(shown)->flags & SKILL_FLAG_REPEATABLE_OFFER))
            flags |= GM_SK_ENTRY_KNOWN;
        const GmCtlSkListEntry entry = {shown, flags};
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_ADD, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
    }

    void SetHeading(uint32_t list) const {
        const uint32_t agent = CharCliAgentGetControlled();
        const uint32_t primary = GmSkProfessionOf(CharCliAgentGetPrimaryProfession(agent), "VnLearnSkill");
        // A secondary of 0, or one outside CHAR_PROFESSIONS, selects the heading with a single
        // name, so no name is looked up for it.
        const uint32_t secondary = CharCliAgentGetSecondaryProfession(agent);
        const wchar_t* primaryName = TextEncode(ConstCharGetProfessionName(primary));
        const wchar_t* heading =
            secondary && secondary < CHAR_PROFESSIONS
                ? TextEncodeArgs(TEXT_TWO_PROFESSIONS, TEXT_PARAM_SEG1, primaryName, TEXT_PARAM_SEG2,
                                 TextEncode(ConstCharGetProfessionName(secondary)), TEXT_PARAM_END)
                : TextEncodeArgs(TEXT_ONE_PROFESSION, TEXT_PARAM_SEG1, primaryName, TEXT_PARAM_END);
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SET_HEADER, const_cast<wchar_t*>(heading), nullptr);
    }

    GmCtlSkListEntry Selection() const {
        // Starts as all zeros, so if the list writes nothing back the skill id is 0, which Buy and
        // Update take as no choice.
        GmCtlSkListEntry selection = {};
        FrameSendMessage(List(), GM_CTL_SK_LIST_MSG_GET_SELECTION, nullptr, &selection);
        return selection;
    }

    void Buy() {
        const GmCtlSkListEntry selection = Selection();
        // A non-zero id means an earlier purchase is still open, so a second press sends nothing.
        // The range test also guards the table lookup in SkillToBuy.
        if (m_transactionSkillId || !selection.skillId || selection.skillId >= CONST_SKILLS)
            return;
        m_transactionSkillId = SkillToBuy(selection.skillId);
        VnSendAnswer(VN_ANSWER_LEARN_SKILL + m_transactionSkillId);
        RequestSent();
    }

    void OnSkillAdded(uint32_t skillId) {
        if (skillId == SKILL_NOT_OFFERED || skillId >= CONST_SKILLS)
            return;
        const uint32_t list = List();
        const uint32_t shown = ShownSkill(skillId);
        // Only a skill already in the list is touched. It is taken out and added again so that its
        // entry shows it as known, whether it came from this purchase or not.
        if (GmSkListHolds(list, shown)) {
            const GmCtlSkListEntry entry = {shown, 0};
            FrameSendMessage(list, GM_CTL_SK_LIST_MSG_REMOVE, const_cast<GmCtlSkListEntry*>(&entry), nullptr);
            GmSkListAddSkill(list, shown, true);
        }
        // Compares the id as it arrived, not the shown version. The pending test matters as well:
        // with nothing bought the field is 0, which an arriving id of 0 would equal.
        if (skillId != m_transactionSkillId || !IsRequestPending())
            return;
        // The skill arrived: the purchase is done as the server's completion would end it.
        const uint32_t done[] = {CHAR_TRANSACTION_LEARN_SKILL};
        OnVendorAnswer(UI_MSG_VENDOR_TRANSACT_DONE, done);
    }

    void OnRequestDone() override {
        m_transactionSkillId = 0;
        VnPage::OnRequestDone();
        Update();
    }

    void OnRequestFailed(uint32_t) override {
        m_transactionSkillId = 0;
        Update();
    }

    void Update() {
        // With 1 point earned and 1 unspent nothing was bought, so the price is 50, and 50 gold is
        // enough while 49 is not.
        const uint32_t unspent = CharCliGetStat(VN_STAT_SKILL_POINTS_UNSPENT);
        const uint32_t price = VnLearnSkillPrice(CharCliGetStat(VN_STAT_SKILL_POINTS_TOTAL), unspent);
        const GmCtlSkListEntry selection = Selection();
        AllowAction(selection.skillId && !(selection.flags & GM_CTL_SK_LIST_ENTRY_DESATURATED) &&
                    VnCarriedGold() >= price && unspent != 0);
        TArray<wchar_t> line;
        VnFormatCost(&line, price, 1, true);
        CtlTextMlSetCodedText(Child(VN_LEARN_SKILL_CHILD_COST),
                              TextEncodeArgs(TEXT_COST, TEXT_PARAM_SEG1, line.Ptr(), TEXT_PARAM_END));
    }

    // 0 while no purchase is open, otherwise the id sent in the answer.
    uint32_t m_transactionSkillId = 0;
};

}  // namespace vnlearnskill

void VnSendAnswer(uint32_t answer) {
    // The recorder runs first and does not replace the sending: the answer goes out either way.
    if (vnlearnskill::s_answerRecorder)
        vnlearnskill::s_answerRecorder(answer);
    CharCliDialogAnswer(answer);
}

void VnTestSetAnswerRecorder(void (*recorder)(uint32_t answer)) {
    vnlearnskill::s_answerRecorder = recorder;
}

uint32_t VnLearnSkillPrice(uint32_t earned, uint32_t unspent) {
    using vnlearnskill::PRICES;
    // Both counts are unsigned, so 3 earned less 5 unspent would wrap to a huge number and ask the
    // top price; the comparison makes it 0 and the price 50.
    const uint32_t bought = earned > unspent ? earned - unspent : 0;
    // The last of the 21 entries serves all higher counts: 30 earned with 5 unspent gives 25,
    // which reads index 20, 1000 gold.
    return PRICES[bought < std::size(PRICES) ? bought : std::size(PRICES) - 1];
}

bool VnFormatCost(TArray<wchar_t>* out, uint32_t gold, uint32_t skillPoints, bool warn) {
    using namespace vnlearnskill;
    // Both tests are made whatever `warn` says, as the return value rests on them. With a cost of
    // 0 points the first always holds, so gold alone decides.
    const bool pointsAffordable = CharCliGetStat(VN_STAT_SKILL_POINTS_UNSPENT) >= skillPoints;
    const bool goldAffordable = VnCarriedGold() >= gold;
    if (skillPoints) {
        AppendPart(out, warn && !pointsAffordable,
                   TextEncodeArgs(TEXT_POINTS, TEXT_PARAM_NUM1, skillPoints, TEXT_PARAM_END));
        TextAppendTo(out, TEXT_AND);
    }
    AppendPart(out, warn && !goldAffordable, ItemCliFormatGold(gold, GOLD_FORMAT_SHORT));
    return pointsAffordable && goldAffordable;
}

uint32_t VnLearnSkillProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnlearnskill::VnLearnSkill>(hdr, data, result);
}
