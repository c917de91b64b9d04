// The hero unlock page of vnunlockhero.h.
#include "ui/game/vendor/vnunlockhero.h"

#include "base/rtl/log.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnlearnskill.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/uictlbtn.h"

namespace vnunlockhero {

const uint32_t CHILD_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t BUTTON_STYLE = UI_CTL_BTN_STYLE_ART | CHILD_STYLE;
const TextId TEXT_HELP = 54517, TEXT_BALANCE = 1070, TEXT_UNLOCK = 35046, TEXT_CANCEL = 967, TEXT_UNLOCKED = 54559,
             TEXT_COST = 54516;
const uint32_t BALANCE_COLOR = 0xFFFFEAB8;
const int32_t COST_DEPTH = 1;
const float LINE = 24, BUTTON_WIDTH = 110, WIDTH = 480, HEIGHT = 560;
// Rounded up to whole words: 32 heroes take one word, 33 take two.
const uint32_t UNLOCKED_WORDS = (CONST_HEROES + 31) / 32;

// The list child reports the chosen hero, Update derives the cost line and the button from it, and
// the button sends the request. The answer comes back through OnRequestDone or OnRequestFailed.
// Whatever changes the selection, the balance or the unlocked set there has to be followed by
// Update.
class VnUnlockHero : public VnPage {
public:
    VnUnlockHero() : VnPage(CHAR_TRANSACTION_UNLOCK_HERO, VN_UNLOCK_HERO_CHILD_ERROR, VN_UNLOCK_HERO_CHILD_UNLOCK, 0) {}

    void OnCreate(void* data) override {
        BeginPage(data);
        const uint32_t frame = ThisFrame();
        FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_HERO_CHILD_HELP, CtlTextMlProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_HELP)), nullptr);
        CtlTextSetColor(FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_HERO_CHILD_BALANCE, CtlTextProc, nullptr, nullptr),
                        BALANCE_COLOR);
        FrameSetDepth(FrameCreate(frame, CHILD_STYLE, VN_UNLOCK_HERO_CHILD_COST, CtlTextProc, nullptr, nullptr),
                      COST_DEPTH);
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_HERO_CHILD_UNLOCK, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_UNLOCK)), nullptr);
        FrameCreate(frame, BUTTON_STYLE, VN_UNLOCK_HERO_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        FrameCreate(frame, 0, VN_UNLOCK_HERO_CHILD_LIST, VnUnlockHeroListProc, nullptr, nullptr);
        // Update writes to the balance, the cost and the button, so it runs after they are
        // created. With no hero chosen yet it hides the cost and turns the button off.
        Update();
        for (uint32_t msgId : {UI_MSG_CHAR_STAT_CHANGED, UI_MSG_VENDOR_UNLOCK_HERO_LIST})
            FrameSubscribe(frame, msgId);
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case UI_MSG_CHAR_STAT_CHANGED:
            // Here result is no address to write to: it carries the number of the changed stat and
            // must not be dereferenced.
            if (reinterpret_cast<uintptr_t>(result) == VN_STAT_REWARD_POINTS)
                Update();
            return true;
        case UI_MSG_VENDOR_UNLOCK_HERO_LIST:
            OnHeroes(*static_cast<const VnUnlockHeroList*>(data));
            return true;
        default:
            return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_UNLOCK_HERO_CHILD_LIST:
            if (note.notifyId == VN_HERO_LIST_NOTIFY_ACTIVATED) {
                // A double click acts as the button does, and not while it is off.
                FrameSendMessage(Child(VN_UNLOCK_HERO_CHILD_UNLOCK), CTLBTN_MSG_PRESS, nullptr, nullptr);
            } else if (note.notifyId == VN_HERO_LIST_NOTIFY_CHOSEN) {
                // The value 0 means that no hero is chosen, and Update then hides the cost.
                m_selection = uint32_t(note.value);
                Update();
            }
            break;
        case VN_UNLOCK_HERO_CHILD_UNLOCK:
            // A second request while one is pending would overwrite m_pendingHero, and the answer
            // to the first would mark the wrong hero. Without a selection the answer would carry
            // no hero id.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK && !IsRequestPending() && m_selection) {
                // Kept apart from the selection, which the player can change before the server
                // answers.
                m_pendingHero = m_selection;
                // Hero 5 is sent as 0xE000005.
                VnSendAnswer(VN_ANSWER_UNLOCK_HERO + m_pendingHero);
                RequestSent();
            }
            break;
        case VN_UNLOCK_HERO_CHILD_CANCEL:
            // The page does not destroy itself; it only notifies that it wants to be closed.
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        default:
            break;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        // In a client area of 480 by 560 the help takes 0 to 48, the balance 48 to 72, the list 72
        // to 512, the cost 512 to 536 and the buttons the last 24. Unlock starts at x 260 and
        // cancel at 370.
        const float width = layout.clientWidth, height = layout.clientHeight;
        // From the top: the help text, the balance, the list; the buttons at the bottom with the
        // cost line above them.
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_HELP), height, 0, 0, Vec2{width, LINE * 2});
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_BALANCE), height, 0, LINE * 2, Vec2{width, LINE});
        const float bottom = height - LINE;
        const Vec2 button = {BUTTON_WIDTH, LINE};
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_CANCEL), height, width - BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_UNLOCK), height, width - 2 * BUTTON_WIDTH, bottom, button);
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_COST), height, 0, bottom - LINE, Vec2{width, LINE});
        const float top = LINE * 3, listHeight = bottom - LINE - top;
        // The fixed lines use 120 of the height, so in a lower page the list gets height 0, not a
        // negative one.
        GmDlgPlaceFromTop(Child(VN_UNLOCK_HERO_CHILD_LIST), height, 0, top,
                          Vec2{width, listHeight > 0 ? listHeight : 0});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    // Hero 37 would be bit 5 of word 1. The id must be below CONST_HEROES, which OnHeroes ensures
    // for the heroes it passes to the list.
    bool IsUnlocked(uint32_t heroId) const { return m_unlocked[heroId / 32] & (1u << (heroId % 32)); }
    void SetUnlocked(uint32_t heroId) { m_unlocked[heroId / 32] |= 1u << (heroId % 32); }

    void OnHeroes(const VnUnlockHeroList& heroes) {
        const uint32_t list = Child(VN_UNLOCK_HERO_CHILD_LIST);
        for (uint32_t i = 0; i < heroes.count; ++i) {
            // Records follow each other without gaps, so the third begins at word 60. The product
            // is formed in size_t so that it does not wrap at 32 bits where size_t is wider.
            const uint32_t* record = heroes.records + size_t(i) * VN_HERO_RECORD_WORDS;
            const uint32_t heroId = record[VN_HERO_RECORD_ID];
            // The unlocked set has a bit for each hero of the table, no more; 0 stands for no choice.
            if (!heroId || heroId >= CONST_HEROES) {
                LogMsg(VN_LOG_WARNING, "VnUnlockHero: hero %u is no hero of the table; skipped", heroId);
                continue;
            }
            // The bit is set before the hero is added, because adding the first one can choose it
            // at once, and Update then asks IsUnlocked. Bits are only ever set, so a later record
            // without the flag does not lock a hero again.
            if (record[VN_HERO_RECORD_FLAGS] & VN_HERO_RECORD_UNLOCKED)
                SetUnlocked(heroId);
            FrameSendMessage(list, VN_HERO_LIST_MSG_ADD, const_cast<uint32_t*>(record), nullptr);
        }
    }

    void OnRequestDone() override {
        // The hero marked is the one requested, not the one now selected. The bit must be set
        // before Update, which would otherwise still offer the unlock, and the pending id is
        // cleared only after its last use.
        SetUnlocked(m_pendingHero);
        FrameSendMessage(Child(VN_UNLOCK_HERO_CHILD_LIST), VN_HERO_LIST_MSG_MARK_UNLOCKED,
                         reinterpret_cast<void*>(uintptr_t(m_pendingHero)), nullptr);
        m_pendingHero = 0;
        Update();
    }

    void OnRequestFailed(uint32_t) override {
        // The unlocked set stays as it was, so Update can offer the same hero again.
        m_pendingHero = 0;
        Update();
    }

    // The balance, the chosen hero's cost line and the unlock button.
    void Update() {
        // Read once, so that the number shown and the test for the button agree.
        const uint32_t balance = VnRewardPointsBalance();
        CtlTextSetCodedText(Child(VN_UNLOCK_HERO_CHILD_BALANCE),
                            TextEncodeArgs(TEXT_BALANCE, TEXT_PARAM_NUM1, balance, TEXT_PARAM_END));
        const uint32_t cost = Child(VN_UNLOCK_HERO_CHILD_COST);
        FrameShow(cost, m_selection != 0);
        // Returns before the hero table is asked for id 0, which stands for no hero.
        if (!m_selection) {
            AllowAction(false);
            return;
        }
        const ConstHero* hero = ConstHeroGetClientData(m_selection);
        const bool unlocked = IsUnlocked(m_selection);
        if (unlocked)
            CtlTextSetCodedText(
                cost, TextEncodeArgs(TEXT_UNLOCKED, TEXT_PARAM_SEG1, TextEncode(hero->text[0]), TEXT_PARAM_END));
        else
            CtlTextSetCodedText(cost, TextEncodeArgs(TEXT_COST, TEXT_PARAM_NUM1, hero->value, TEXT_PARAM_END));
        CtlTextSetColor(cost, VnUnlockHeroCostColor(hero->value, unlocked));
        // A balance equal to the cost is enough. At cost 500, a balance of 499 gives the warning
        // colour and no button, 500 the normal colour and the button. This test and the one in
        // VnUnlockHeroCostColor must stay opposites. For an unlocked hero the button is off at any
        // balance.
        AllowAction(!unlocked && balance >= hero->value);
    }

    // 0 when no unlock is under way.
    uint32_t m_pendingHero = 0;
    uint32_t m_selection = 0;
    // One bit per hero id, filled from the server's lists and from completed unlocks.
    uint32_t m_unlocked[UNLOCKED_WORDS] = {};
};

}  // namespace vnunlockhero

uint32_t VnUnlockHeroCostColor(uint32_t cost, bool unlocked) {
    // Asked first, so an unlocked hero keeps its colour even when the balance is below the cost.
    if (unlocked)
        return VN_HERO_COLOR_UNLOCKED;
    // The balance is read at the time of the call, so a colour already set goes stale when the
    // points change and has to be asked for again.
    return VnRewardPointsBalance() < cost ? VN_HERO_COLOR_WARNING : VN_HERO_COLOR_COST;
}

uint32_t VnUnlockHeroProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnunlockhero::VnUnlockHero>(hdr, data, result);
}
