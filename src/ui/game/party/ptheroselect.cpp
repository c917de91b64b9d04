// The hero selector of ptplayer.h.
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/party/partycli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/text/text.h"
#include "ui/game/party/ptplayer.h"
#include "ui/game/party/ptutil.h"
#include "ui/uictlskins.h"

namespace {

const uint32_t CHILD_LIST = 0;
const uint32_t LIST_STYLE = 0x2300;
const float DROP_HEIGHT = 150;
const float LEFT_MARGIN = 20;
const uint32_t TEXT_CHOOSE = 50539;
const uint32_t PROFESSION_FIRST = 1;
const uint32_t PROFESSION_LAST = 10;

// The character client's hero pool and party heroes changed.

class PtHeroSelect : public CtlInstance {
public:
    void OnCreate(void*) override {
        uint32_t list = FrameCreate(m_frameId, LIST_STYLE, CHILD_LIST, UiCtlDropListProc, nullptr, nullptr);
        float height = DROP_HEIGHT;
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_DROP_HEIGHT, &height, nullptr);
        for (uint32_t msgId : {UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_DEACTIVATED, UI_MSG_HERO_DISABLED, UI_MSG_HERO_ENABLED})
            FrameSubscribe(m_frameId, msgId);
        PtRegisterPartyMsgs(m_frameId);
        Fill();
        // Sets the right visibility straight away instead of waiting for the first hero or party
        // message.
        UpdateShown();
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: {
            const auto& note = *static_cast<const FrameNotifyRecord*>(data);
            // The notice carries a row index, not a hero id; Choose asks the list for the value
            // behind it.
            if (note.childCode == CHILD_LIST && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
                Choose(uint32_t(note.value));
            break;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(List(), Vec2{LEFT_MARGIN, 0}, Vec2{layout.clientWidth - LEFT_MARGIN, layout.clientHeight});
            return true;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            // The margin is taken off the width offered and added back to the answer: with 200
            // available the list is measured at 180, and a list 150 wide yields 170. Layout uses
            // the same 20 as the list's left edge.
            FrameMeasure(measure.result, List(), Vec2{measure.availWidth - LEFT_MARGIN, measure.availHeight});
            measure.result->x += LEFT_MARGIN;
            return true;
        }
        case UI_MSG_HERO_ACTIVATED:
        case UI_MSG_HERO_ADDED:
        case UI_MSG_HERO_DEACTIVATED:
            // These messages can change both the heroes on offer and the active count that
            // PtHeroSelectIsOffered tests, so rows and visibility are both renewed.
            Fill();
            UpdateShown();
            break;
        case UI_MSG_HERO_DISABLED:
        // A disabled hero keeps its row but is added as a disabled item, so rebuilding the rows is
        // enough.
        case UI_MSG_HERO_ENABLED: Fill(); break;
        default:
            // The message id is tested first, since data is read as a party id only for party
            // changes. Party 0 is the one PtHeroSelectIsOffered counts.
            if (PtIsPartyChangeMsg(hdr->msgId) && *static_cast<const uint32_t*>(data) == 0)
                UpdateShown();
            break;
        }
        return false;
    }

private:
    uint32_t List() const { return FrameGetChild(m_frameId, CHILD_LIST); }

    // Rebuilds the list from nothing, so an earlier choice is dropped and the prompt row is
    // selected again.
    void Fill() const {
        uint32_t list = List();
        FrameSendMessage(list, CTL_DROPLIST_MSG_CLEAR, nullptr, nullptr);
        // Value 0 marks the prompt row; Choose ignores it, so picking the prompt adds no hero.
        CtlDropListAdd choose = {TextEncode(TEXT_CHOOSE), 0};
        FrameSendMessage(list, CTL_DROPLIST_MSG_ADD_ITEM, &choose, nullptr);
        FrameSendMessage(list, CTL_DROPLIST_MSG_SET_SELECTION, nullptr, nullptr);
        // One pass over the whole pool per profession groups the rows by primary profession, 1 to
        // 10, in pool order within each group. CharCliHeroPoolEnum moves index on itself, so the
        // inner loop has no step of its own. Heroes that already have an agent are skipped.
        for (uint32_t profession = PROFESSION_FIRST; profession <= PROFESSION_LAST; ++profession) {
            for (uint32_t index = 0; const CharCliHeroData* hero = CharCliHeroPoolEnum(&index);) {
                // The party takes only heroes below CHAR_HEROES; the pool may hold that one too.
                if (hero->primary != profession || hero->agentId || !hero->hero || hero->hero >= CHAR_HEROES)
                    continue;
                CtlDropListAdd add = {PtGetHeroLine(*hero), hero->hero};
                FrameSendMessage(list, CharCliHeroIsDisabled(hero->hero) ? CTL_DROPLIST_MSG_ADD_DISABLED_ITEM
                                                                         : CTL_DROPLIST_MSG_ADD_ITEM,
                                 &add, nullptr);
            }
        }
    }

    void UpdateShown() const {
        bool offered = PtHeroSelectIsOffered();
        // Leaves early when nothing changes, so that frequent party messages do not make the
        // parent lay out again.
        if (offered == FrameIsShown(m_frameId))
            return;
        FrameShow(m_frameId, offered);
        FrameInvalidateLayout(FrameGetParent(m_frameId));
    }

    void Choose(uint32_t index) const {
        // The index goes in and the row's value comes back in the same record; if the list writes
        // nothing, the value stays 0 and no hero is added.
        CtlDropListItemValue item = {index, 0};
        FrameSendMessage(List(), CTL_DROPLIST_MSG_GET_ITEM_VALUE, &item, nullptr);
        if (item.value && item.value < CHAR_HEROES)
            CharCliHeroAdd(item.value);
    }
};

}  // namespace

bool PtHeroSelectIsOffered() {
    // Both limits must leave room, the party's and the player's own: with a mission party size of
    // 8, a count of 8 hides the selector even if no hero is active.
    return PtGetPartyCountAll(0) < PtGetMissionPartySize() && CharCliHeroGetActiveCount() < PT_PLAYER_HEROES;
}

uint32_t PtHeroSelectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<PtHeroSelect>(hdr, data, result);
}
