// The party list of the parties page (atnpartiesint.h): one instance's parties, rebuilt from the
// tournament client on every refresh, in categories by the tournament's stage, as opponent pairs or
// as a plain list; a message in place of the categories when the instance has no parties.
#include <vector>

#include "base/rtl/log.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/autotourn/atnparties.h"
#include "ui/game/autotourn/atnpartiesint.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace {

// Holds two views over the same area, the categories with their column header and a message text,
// and shows one or the other by the number of parties. A refresh empties the categories, reads the
// stage and adds the rows again; the stage decides which categories are filled and whether pairs
// are possible. A category is created by its first row, so one without rows does not appear.
// Setting the instance or the plain flag does not rebuild the rows, so a refresh has to follow.
const uint32_t VIEW_STYLE = 0x20000;
const uint32_t TEXT_NO_PARTIES_REGISTRATION = 61758;
const uint32_t TEXT_NO_PARTIES = 61759;
// Until the page says otherwise.
const uint32_t PLAIN_UNSET = 2;

class AtnPartyList : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild categories = {0, CtlFrameListProc, nullptr};
        uint32_t view =
            FrameCreate(m_frameId, VIEW_STYLE, ATN_PARTY_LIST_CHILD_CATEGORIES, UiCtlViewProc, &categories, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        CtlViewCreateHeader(view, CtlViewChild{0, AtnPartyListHeaderProc, nullptr});
        CtlViewChild message = {0, CtlTextProc, nullptr};
        view = FrameCreate(m_frameId, VIEW_STYLE, ATN_PARTY_LIST_CHILD_MESSAGE, UiCtlViewProc, &message, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case ATN_PARTY_LIST_MSG_REFRESH:
            Refresh();
            return true;
        case ATN_PARTY_LIST_MSG_SET_INSTANCE: {
            const uint32_t* ids = static_cast<const uint32_t*>(data);
            SetInstance(ids[0], ids[1]);
            return true;
        }
        case ATN_PARTY_LIST_MSG_SET_PLAIN:
            m_plain = uint32_t(uintptr_t(data));
            return true;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // Both views get the full area, since they are never shown together after a refresh.
            for (uint32_t code : {ATN_PARTY_LIST_CHILD_CATEGORIES, ATN_PARTY_LIST_CHILD_MESSAGE})
                FrameSetRect(Child(code), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
            return false;
        }
        default:
            return false;
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t CategoryView() const { return Child(ATN_PARTY_LIST_CHILD_CATEGORIES); }
    // The frame list is the page inside the view, not the view itself; items are added to and
    // cleared from this frame.
    uint32_t Categories() const { return CtlViewGetPageFrame(CategoryView()); }

    // The ids are stored before the lookup, so later refreshes use them even when the tournament
    // is not found now. Clearing at once keeps the previous instance's rows from standing under
    // the new one.
    void SetInstance(uint32_t tournId, uint32_t instanceId) {
        m_tournId = tournId;
        m_instanceId = instanceId;
        CtlFrameListClear(Categories());
        const MissionCliTournament* tourn = MissionCliTournGetEntry(tournId);
        if (!tourn) {
            LogMsg(1, "AtnPartyList: tournament %u is gone", tournId);
            return;
        }
        FrameSendMessage(CtlViewGetHeaderFrame(CategoryView()), ATN_PARTY_HEADER_MSG_SET_TYPE,
                         reinterpret_cast<void*>(uintptr_t(AtnTournamentFromRecord(*tourn).type)), nullptr);
    }

    void Refresh() {
        CtlFrameListClear(Categories());
        const MissionCliTournament* tourn = MissionCliTournGetEntry(m_tournId);
        // A tournament that went away shows as one without parties until the page notices.
        uint32_t count = tourn ? MissionCliTournGetMatchCount(m_tournId, m_instanceId) : 0;
        // Without a tournament the stage keeps its last value, and the message below is worded by
        // that.
        if (tourn)
            m_stage = AtnTournamentGetStage(AtnTournamentFromRecord(*tourn));
        // The registration list has no column captions, and an empty list needs none.
        CtlViewShowHeader(CategoryView(), count && m_stage != ATN_STAGE_REGISTRATION);
        if (count)
            AddCategories();
        FrameShow(CategoryView(), count != 0);
        uint32_t message = Child(ATN_PARTY_LIST_CHILD_MESSAGE);
        FrameShow(message, count == 0);
        if (!count)
            CtlTextSetCodedText(
                CtlViewGetPageFrame(message),
                TextEncode(m_stage == ATN_STAGE_REGISTRATION ? TEXT_NO_PARTIES_REGISTRATION : TEXT_NO_PARTIES));
    }

    void AddCategories() {
        // Only 1 means plain; 0 and the unset value 2 both lead to pairs.
        bool plain = m_plain == 1;
        switch (m_stage) {
        case ATN_STAGE_REGISTRATION:
            AddFlat(ATN_CATEGORY_REGISTERED);
            break;
        case ATN_STAGE_STARTING:
            plain ? AddFlat(ATN_CATEGORY_IN_PLAY) : AddPairs(ATN_CATEGORY_IN_PLAY);
            break;
        // A party in play is listed twice at this stage, once under each category. The full list
        // is always flat here; pairs are for the parties in play.
        case ATN_STAGE_PLAYING:
            plain ? AddFlat(ATN_CATEGORY_IN_PLAY) : AddPairs(ATN_CATEGORY_IN_PLAY);
            AddFlat(ATN_CATEGORY_ALL);
            break;
        default:
            plain ? AddFlat(ATN_CATEGORY_ALL) : AddPairs(ATN_CATEGORY_ALL);
            break;
        }
    }

    // The loops below have no count and rely on a null party to end them.
    const MissionCliTournMatch* Party(uint32_t index) const {
        return MissionCliTournGetMatch(m_tournId, m_instanceId, index);
    }

    // The category number is also the item's code in the frame list, which is how later rows find
    // the item again. A new item is sent its category before its first row, so the header and open
    // state are set up by then.
    void AddRow(uint32_t category, uint32_t state, const MissionCliTournMatch& party) {
        uint32_t item = CtlFrameListGetItemFrameId(Categories(), category);
        if (!item) {
            item = CtlFrameListAddItem(Categories(), 0, category, AtnPartyCategoryProc, nullptr);
            AtnPartyCategoryRecord record = {category, m_stage};
            FrameSendMessage(item, ATN_PARTY_CATEGORY_MSG_SET, &record, nullptr);
        }
        AtnPartyRowRecord row = {category, m_stage, state, &party};
        FrameSendMessage(item, ATN_PARTY_CATEGORY_MSG_ADD_ROW, &row, nullptr);
    }

    // The in-play category leaves out the parties that are out.
    static bool Skipped(uint32_t category, const MissionCliTournMatch& party) {
        return category == ATN_CATEGORY_IN_PLAY && AtnPartyIsOut(party) == ATN_PARTY_OUT;
    }

    void AddFlat(uint32_t category) {
        for (uint32_t i = 0; const MissionCliTournMatch* party = Party(i); ++i) {
            if (!Skipped(category, *party))
                AddRow(category, ATN_ROW_SINGLE, *party);
        }
    }

    // Mutual opponents go together, banded strong and weak by turns; a party without one, or whose
    // opponent names another, names no party, or has status 5 as it does, follows alone.
    void AddPairs(uint32_t category) {
        // With opponents 1, 0, -1, 4, 3 for parties 0 to 4, the rows come out as 0 and 1 strong, 3
        // and 4 weak, then 2 alone. Both sets grow only as far as the highest index marked, hence
        // the size test before reading.
        std::vector<bool> placed, single;
        uint32_t state = ATN_ROW_PAIR_STRONG_UPPER;
        for (uint32_t i = 0; const MissionCliTournMatch* party = Party(i); ++i) {
            // The second party of a pair comes up again when the loop reaches its own index; the
            // placed mark stops it from being added twice.
            if (Skipped(category, *party) || (i < placed.size() && placed[i]))
                continue;
            int32_t j = AtnPartyGetOpponent(*party);
            // The sign is tested before the cast, as -1 would turn into a huge index. A party that
            // names itself counts as having no opponent.
            const MissionCliTournMatch* opponent = j >= 0 && uint32_t(j) != i ? Party(uint32_t(j)) : nullptr;
            if (!opponent || AtnPartyGetOpponent(*opponent) != int32_t(i) ||
                (AtnPartyGetStatus(*party) == STATUS_BYE && AtnPartyGetStatus(*opponent) == STATUS_BYE)) {
                Mark(&single, i);
                continue;
            }
            AddRow(category, state, *party);
            // Relies on each lower state being one above its upper state: 0 and 1, or 2 and 3.
            AddRow(category, state + 1, *opponent);
            Mark(&placed, i);
            Mark(&placed, uint32_t(j));
            state = state == ATN_ROW_PAIR_STRONG_UPPER ? ATN_ROW_PAIR_WEAK_UPPER : ATN_ROW_PAIR_STRONG_UPPER;
        }
        // A second pass puts the single parties below all pairs, in index order.
        for (uint32_t i = 0; i < single.size(); ++i) {
            if (!single[i])
                continue;
            if (const MissionCliTournMatch* party = Party(i))
                AddRow(category, ATN_ROW_SINGLE, *party);
        }
    }

    // Growing fills the gap with false, so marking index 6 in an empty set gives seven entries of
    // which one is true.
    static void Mark(std::vector<bool>* set, uint32_t index) {
        if (index >= set->size())
            set->resize(index + 1);
        (*set)[index] = true;
    }

    static const uint32_t STATUS_BYE = 5;

    uint32_t m_instanceId = 0;
    uint32_t m_stage = ATN_STAGES;
    uint32_t m_plain = PLAIN_UNSET;
    uint32_t m_tournId = 0;
};

}  // namespace

uint32_t AtnPartyListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<AtnPartyList>(hdr, data, result);
}
