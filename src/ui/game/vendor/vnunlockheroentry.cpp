// A hero's row in the hero list of vnunlockhero.h.
#include "base/rtl/assertion.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constchar.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/vendor/vnrewardpoints.h"
#include "ui/game/vendor/vnunlockctl.h"
#include "ui/game/vendor/vnunlockhero.h"

namespace vnunlockheroentry {

const uint32_t NAME_STYLE = CTLTEXT_STYLE_VCENTER | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const uint32_t COST_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT | FRAME_STYLE_PARENT_UPDATE;
const int32_t SELECTION_DEPTH = -1;
const TextId TEXT_NAME = 56262, TEXT_UNLOCKED = 1076, TEXT_COST = 4;
const float LINE = 24, COST_WIDTH = 120;

class HeroEntry : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        const auto* record = data ? *static_cast<const uint32_t* const*>(data) : nullptr;
        ASSERT_MSG(record, "msg.createParam");
        m_definition = {record[VN_HERO_RECORD_ID],
                        record[VN_HERO_RECORD_PROFESSION],
                        record[VN_HERO_RECORD_GEOMETRY],
                        record[VN_HERO_RECORD_MODEL],
                        ConstHeroGetClientData(record[VN_HERO_RECORD_ID])->value,
                        (record[VN_HERO_RECORD_FLAGS] & VN_HERO_RECORD_UNLOCKED) ? VN_HERO_FLAG_UNLOCKED : 0u};
        const uint32_t frame = ThisFrame();
        const uint32_t name = FrameCreate(frame, NAME_STYLE, VN_HERO_ENTRY_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        const ConstHero* hero = ConstHeroGetClientData(m_definition.heroId);
        CtlTextSetCodedText(name,
                            TextEncodeArgs(TEXT_NAME, TEXT_PARAM_SEG1, TextEncode(hero->text[0]), TEXT_PARAM_SEG2,
                                           TextEncode(ConstCharGetProfessionName(ProfessionShown())), TEXT_PARAM_END));
        CtlTextSetColor(name, VN_HERO_NAME_COLOR);
        FrameCreate(frame, COST_STYLE, VN_HERO_ENTRY_CHILD_COST, CtlTextProc, nullptr, nullptr);
        FrameSetDepth(FrameCreate(frame, 0, VN_HERO_ENTRY_CHILD_SELECTION, GmCtlSelectionProc, nullptr, nullptr),
                      SELECTION_DEPTH);
        ShowCost();
        FrameSubscribe(frame, UI_MSG_CHAR_STAT_CHANGED);
    }

    bool OnOwnMessage(uint32_t msgId, void*, void* result) {
        switch (msgId) {
        case CTL_FRAMELIST_ITEM_DESELECTED:
        case CTL_FRAMELIST_ITEM_SELECTED: {
            const bool selected = msgId == CTL_FRAMELIST_ITEM_SELECTED;
            FrameSendMessage(Child(VN_HERO_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                             reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
            CtlTextSetColor(Child(VN_HERO_ENTRY_CHILD_NAME),
                            selected ? VN_HERO_NAME_COLOR_SELECTED : VN_HERO_NAME_COLOR);
            return true;
        }
        case VN_HERO_ENTRY_MSG_GET_DEFINITION:
            ASSERT_MSG(result, "heroDef");
            *static_cast<VnHeroDefinition*>(result) = m_definition;
            return true;
        case VN_HERO_ENTRY_MSG_MARK_UNLOCKED:
            m_definition.flags |= VN_HERO_FLAG_UNLOCKED;
            ShowCost();
            return true;
        case UI_MSG_CHAR_STAT_CHANGED:
            if (reinterpret_cast<uintptr_t>(result) == VN_STAT_REWARD_POINTS)
                ShowCost();
            return true;
        default:
            return false;
        }
    }

    void OnMouseDown(void* data) override {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        if (mouse.button != 0)
            return;
        FrameNotify(ThisFrame(), mouse.doubleClick ? VN_HERO_ENTRY_NOTIFY_DOUBLE_CLICKED : VN_HERO_ENTRY_NOTIFY_SELECT,
                    0, nullptr);
    }

    void OnHover(void* data) override {
        FrameSendMessage(Child(VN_HERO_ENTRY_CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float nameWidth = layout.clientWidth > COST_WIDTH ? layout.clientWidth - COST_WIDTH : 0;
        FrameSetRect(Child(VN_HERO_ENTRY_CHILD_NAME), Vec2{0, 0}, Vec2{nameWidth, LINE});
        FrameSetRect(Child(VN_HERO_ENTRY_CHILD_COST), Vec2{nameWidth, 0}, Vec2{COST_WIDTH, LINE});
        FrameSetRect(Child(VN_HERO_ENTRY_CHILD_SELECTION), Vec2{0, 0}, Vec2{layout.clientWidth, LINE});
    }

    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth, LINE};
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    // A profession the server names past the table shows as none.
    uint32_t ProfessionShown() const { return m_definition.profession < 11 ? m_definition.profession : 0; }

    void ShowCost() const {
        const bool unlocked = m_definition.flags & VN_HERO_FLAG_UNLOCKED;
        const uint32_t cost = Child(VN_HERO_ENTRY_CHILD_COST);
        CtlTextSetCodedText(cost, unlocked
                                      ? TextEncode(TEXT_UNLOCKED)
                                      : TextEncodeArgs(TEXT_COST, TEXT_PARAM_NUM1, m_definition.cost, TEXT_PARAM_END));
        CtlTextSetColor(cost, VnUnlockHeroCostColor(m_definition.cost, unlocked));
    }

    VnHeroDefinition m_definition = {};
};

}  // namespace vnunlockheroentry

uint32_t VnUnlockHeroEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnUnlockCtlProc<vnunlockheroentry::HeroEntry>(hdr, data, result);
}
