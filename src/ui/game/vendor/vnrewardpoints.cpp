// The reward-points display of vnrewardpoints.h.
#include "ui/game/vendor/vnrewardpoints.h"

#include "base/rtl/assertion.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnunlockctl.h"

namespace vnrewardpoints {

const uint32_t TEXT_STYLE = 0x380;
const TextId TEXT_BALANCE = 1070, TEXT_NONE = 3, TEXT_SKILL = 1081, TEXT_ITEM = 1075;

// Shows one of two things in a single text child, chosen by frame style: the player's balance, or
// the cost of a chosen entry. For a balance m_points is a copy of the character stat; for a cost
// it is what the owner last sent, shown according to m_kind. Setters and stat changes end in
// SetText or SetColor, which work from these two fields and the current balance.
class VnRewardPoints : public UiCtlBase {
public:
    void OnCreate(void*) override {
        FrameCreate(ThisFrame(), TEXT_STYLE, VN_REWARD_POINTS_CHILD_TEXT, CtlTextProc, nullptr, nullptr);
        // The balance has to be in m_points before SetText formats it; a cost display starts with
        // no kind and waits for its owner's messages.
        if (ShowsBalance())
            m_points = VnRewardPointsBalance();
        SetText();
        SetColor();
        FrameSubscribe(ThisFrame(), UI_MSG_CHAR_STAT_CHANGED);
    }

    void OnMeasure(void* data) override {
        FrameMeasure(static_cast<const FrameMsgMeasure*>(data)->result, Text(), Vec2{0, 0});
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        FrameSetRect(Text(), Vec2{0, 0}, Vec2{layout.clientWidth, layout.clientHeight});
    }

    // Messages of the display and the stat change; whether `msgId` was one.
    bool OnOwnMessage(uint32_t msgId, void* data, void* result) {
        // The setters carry their number in the pointer itself, so data is never dereferenced
        // here.
        const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
        switch (msgId) {
        case VN_REWARD_POINTS_MSG_AFFORDABLE:
            ASSERT_MSG(result, "canBeAfforded");
            ASSERT_MSG(!ShowsBalance(), "!(m_style & REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL)");
            *static_cast<uint32_t*>(result) = Affordable();
            return true;
        case VN_REWARD_POINTS_MSG_SET_POINTS:
            ASSERT_MSG(!ShowsBalance(), "!(m_style & REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL)");
            if (value != m_points) {
                m_points = value;
                SetText();
            }
            // Runs even for an unchanged cost, because the colour also depends on the balance at
            // this moment.
            SetColor();
            return true;
        case VN_REWARD_POINTS_MSG_SET_KIND:
            ASSERT_MSG(!ShowsBalance(), "!(m_style & REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL)");
            // Kind 4 (nothing to show) is still accepted; 5 and above fail the assertion.
            ASSERT_MSG(value <= VN_UNLOCK_KIND_NONE, "TEXTSTRS != costTextStr");
            if (value != m_kind) {
                m_kind = value;
                SetText();
            }
            SetColor();
            return true;
        case UI_MSG_CHAR_STAT_CHANGED:
            // The stat's number arrives in the result argument as a plain integer. Other stats
            // count as handled but change nothing.
            if (reinterpret_cast<uintptr_t>(result) != VN_STAT_REWARD_POINTS)
                return true;
            if (ShowsBalance()) {
                m_points = VnRewardPointsBalance();
                SetText();
            }
            // A cost's text does not depend on the balance, so for a cost display only the colour
            // can change here.
            SetColor();
            return true;
        default:
            return false;
        }
    }

private:
    uint32_t Text() const { return FrameGetChild(ThisFrame(), VN_REWARD_POINTS_CHILD_TEXT); }
    bool ShowsBalance() const { return FrameTestStyles(ThisFrame(), REWARD_POINTS_STYLE_SHOW_POINTS_AVAIL) != 0; }
    // A cost equal to the balance is covered. With no kind set the answer is no, even for 0
    // points.
    bool Affordable() const { return m_kind != VN_UNLOCK_KIND_NONE && VnRewardPointsBalance() >= m_points; }

    void SetText() const {
        const wchar_t* text = nullptr;
        // The no-kind case must come before the kind comparison: its value 4 is also at least
        // VN_UNLOCK_KIND_SKILL (2) and would pick the skill text.
        if (ShowsBalance())
            text = TextEncodeArgs(TEXT_BALANCE, TEXT_PARAM_NUM1, m_points, TEXT_PARAM_END);
        else if (m_kind == VN_UNLOCK_KIND_NONE)
            text = TextEncode(TEXT_NONE);
        else
            text = TextEncodeArgs(m_kind >= VN_UNLOCK_KIND_SKILL ? TEXT_SKILL : TEXT_ITEM, TEXT_PARAM_NUM1, m_points,
                                  TEXT_PARAM_END);
        CtlTextSetCodedText(Text(), text);
    }

    void SetColor() const {
        if (!FrameTestStyles(ThisFrame(), REWARD_POINTS_STYLE_COLOR))
            return;
        // A balance warns only at zero; a cost warns when it is not covered, which includes a
        // display with no kind.
        const bool warn = ShowsBalance() ? VnRewardPointsBalance() == 0 : !Affordable();
        CtlTextSetColor(Text(), warn ? VN_REWARD_POINTS_COLOR_WARNING : VN_REWARD_POINTS_COLOR);
    }

    uint32_t m_points = 0;
    uint32_t m_kind = VN_UNLOCK_KIND_NONE;
};

}  // namespace vnrewardpoints

uint32_t VnRewardPointsBalance() {
    return CharCliGetStat(VN_STAT_REWARD_POINTS);
}

void VnRewardPointsSetCost(uint32_t display, uint32_t kind, uint32_t points) {
    // After this first message the text pairs the new kind with the old points, until the second
    // message brings the new cost.
    FrameSendMessage(display, VN_REWARD_POINTS_MSG_SET_KIND, reinterpret_cast<void*>(uintptr_t(kind)), nullptr);
    FrameSendMessage(display, VN_REWARD_POINTS_MSG_SET_POINTS, reinterpret_cast<void*>(uintptr_t(points)), nullptr);
}

bool VnRewardPointsAffordable(uint32_t display) {
    // Starting from 0 makes a display that writes no answer count as not affordable.
    uint32_t affordable = 0;
    FrameSendMessage(display, VN_REWARD_POINTS_MSG_AFFORDABLE, nullptr, &affordable);
    return affordable != 0;
}

uint32_t VnRewardPointsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnUnlockCtlProc<vnrewardpoints::VnRewardPoints>(hdr, data, result);
}
