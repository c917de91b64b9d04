// The stylist's option pickers and their options (gmstylist.h): a scrolling strip of small dolls,
// one per index of the choice, each showing the character with that option.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "client/char/cli/chcliapi.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "ui/game/dialog/gmstylist.h"
#include "ui/game/dialog/gmstylistint.h"
#include "ui/game/gmdoll.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace gmstylistpicker {

// Builds a strip of clickable dolls and keeps it in step with messages from its owner. The slot
// and base appearance are only stored when they arrive; setting the highest index rebuilds the
// dolls, and a refresh then gives them their appearances, restarts the shared fade and scrolls to
// the selection. A refresh must therefore follow any change of slot, base or highest index. A
// click travels the other way, from the option through the list to the picker and on to the owner,
// and marks nothing until a select message comes back.
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_PAGE_BOTTOM | CTL_VIEW_STYLE_SCROLL_ON_BOTTOM;
const uint32_t OPTION_STYLE = DOLL_STYLE_BACKGROUND | FRAME_STYLE_UNIT_COORDS;
// Options stand in a row from the upper left corner, each taking its width.
const uint32_t OPTION_PLACEMENT = FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH;
// The same limits as in GmStylistComposeAppearance, so a preview and the composed appearance
// reject the same indexes; change them together.
const uint32_t SLOT_VALUE_LIMIT = 32;
const uint32_t STYLE_LIMIT = 64;

const uint32_t OPTION_TINT = 0xFF100060;
const uint32_t OPTION_TINT_SELECTED = 0xFFF0D050;
const uint32_t OPTION_VIEW = 14;
const float OPTION_SIDE = 84;
const uint32_t BORDER_ART = 144524;
const uint32_t BORDER_ART_SELECTED = 257163;
const float BORDER_GROWTH_SELECTED = 4;
const uint32_t MAIN_BUTTON = 0;

void PlaceOptions(const TArray<uint32_t>& items, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    for (uint32_t item : items)
        FrameMarginsPlace(item, OPTION_PLACEMENT, &margins, nullptr);
}

// Runs the items through the same placement flags as PlaceOptions, so the measured extent matches
// the row that is later laid out.
void MeasureOptions(const TArray<uint32_t>& items, FrameMsgMeasure* measure) {
    MathRect margins = {0, 0, measure->availWidth, measure->availHeight};
    Vec2 occupied = {0, 0};
    for (uint32_t item : items)
        FrameMarginsAdd(item, OPTION_PLACEMENT, &margins, &occupied, nullptr);
    *measure->result = occupied;
}

template <typename T>
void Tell(uint32_t frameId, uint32_t msgId, const T& value) {
    // The receiver gets the address of the caller's value, often a temporary, so it must copy what
    // it keeps. T must be exactly the type the receiver reads.
    FrameSendMessage(frameId, msgId, const_cast<T*>(&value), nullptr);
}

class Option : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // Rebuild passes the address of its loop counter, so the index is copied here and not the
        // pointer.
        m_index = *static_cast<const uint32_t*>(createParam);
        Tell(m_frameId, DOLL_MSG_SET_BACKGROUND_COLOR, DollBackgroundFromArgb(OPTION_TINT, 0));
        Tell(m_frameId, DOLL_MSG_SET_INTERACTION, DollInteraction{0, 0, OPTION_VIEW});
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MEASURE:
            *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{OPTION_SIDE, OPTION_SIDE};
            *answer = 0;
            return true;
        case GM_STYLIST_OPTION_MSG_SELECT:
            m_selected = *static_cast<const uint32_t*>(data) != 0;
            Tell(m_frameId, DOLL_MSG_SET_BACKGROUND_COLOR,
                 DollBackgroundFromArgb(m_selected ? OPTION_TINT_SELECTED : OPTION_TINT, 0));
            // The border art depends on m_selected but is chosen only while drawing, so the frame
            // has to be drawn again.
            FrameInvalidate(m_frameId);
            return false;
        case FRAME_MSG_DRAWN: DrawBorder(*static_cast<const FrameMsgDraw*>(data)); return false;
        case FRAME_MSG_MOUSE_DOWN:
            // Only the main button chooses. The option reports its index and leaves its own
            // selected state alone.
            if (static_cast<const FrameMsgMouse*>(data)->button == MAIN_BUTTON)
                FrameNotify(m_frameId, GM_STYLIST_NOTIFY_CHOSEN, m_index, nullptr);
            return false;
        default: return false;
        }
    }

private:
    void DrawBorder(const FrameMsgDraw& draw) const {
        // The border belongs to layer bit 0; when that layer is not being redrawn there is nothing
        // to add.
        if (!(draw.invalidLayers & 1))
            return;
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(m_selected ? BORDER_ART_SELECTED : BORDER_ART, art);
        MathRect rect = draw.window;
        // The selected border reaches 4 units past the window on each side, so a window 84 wide
        // gets a border 92 wide.
        if (m_selected)
            rect = {rect.x1 - BORDER_GROWTH_SELECTED, rect.y1 - BORDER_GROWTH_SELECTED,
                    rect.x2 + BORDER_GROWTH_SELECTED, rect.y2 + BORDER_GROWTH_SELECTED};
        FrameContentAddArtBorder(m_frameId, rect, art, FrameArtDims{32, 32}, 7, 0, 0, nullptr);
    }

    uint32_t m_index = 0;
    bool m_selected = false;
};

class Picker : public CtlInstance {
public:
    void OnCreate(void*) override {
        CtlViewChild page = {0, CtlFrameListProc, nullptr};
        // The view must exist before the handlers are set, because Page() finds the list through
        // this child.
        FrameCreate(m_frameId, VIEW_STYLE, GM_STYLIST_PICKER_CHILD_ICONS, UiCtlViewProc, &page, L"Icons");
        CtlFrameListSetLayoutHandler(Page(), PlaceOptions);
        CtlFrameListSetMeasureHandler(Page(), MeasureOptions);
        FrameLoadForm(m_frameId, UI_FORM_GM_VIEW_STYLIST_OPTIONS);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case GM_STYLIST_PICKER_MSG_SET_BASE: m_base = *static_cast<const uint32_t*>(data); break;
        case GM_STYLIST_PICKER_MSG_SELECT: Select(*static_cast<const uint32_t*>(data)); break;
        case GM_STYLIST_PICKER_MSG_SET_HIGHEST: Rebuild(*static_cast<const int32_t*>(data)); break;
        case GM_STYLIST_PICKER_MSG_SET_SLOT: m_slot = *static_cast<const uint32_t*>(data); break;
        case GM_STYLIST_PICKER_MSG_REFRESH:
            Refresh();
            ScrollToSelection();
            break;
        case FRAME_MSG_TIMER:
            // Timers with another code are ignored, so they cannot advance the fade.
            if (static_cast<const FrameMsgTimer*>(data)->code == GmStylistFade::TIMER)
                Fade(m_fade.Step(m_frameId, *static_cast<const FrameMsgTimer*>(data)));
            break;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); break;
        default: break;
        }
        return false;
    }

private:
    uint32_t View() const { return FrameGetChild(m_frameId, GM_STYLIST_PICKER_CHILD_ICONS); }
    uint32_t Page() const { return CtlViewGetPageFrame(View()); }
    // The highest index is inclusive: 4 means five options, and -1 means none.
    uint32_t Count() const { return uint32_t(m_highest + 1); }

    void Rebuild(int32_t highest) {
        CtlFrameListClear(Page());
        // Anything below -1 is raised to -1; otherwise -5 would make Count() wrap to a huge number
        // and the loop below would run on.
        m_highest = highest < -1 ? -1 : highest;
        for (uint32_t index = 0; index < Count(); ++index)
            CtlFrameListAddItem(Page(), OPTION_STYLE, index, GmStylistOptionProc, &index);
        // New options start unselected, so the remembered selection is applied to them again.
        Select(m_selected);
    }

    // An index beyond the last option is still remembered, but no option is marked; a later
    // rebuild with more options can then mark it.
    void Select(uint32_t index) {
        m_selected = index;
        for (uint32_t option = 0; option < Count(); ++option) {
            // Held as uint32_t and not bool because the option reads a full uint32_t from this
            // address.
            const uint32_t selected = option == index;
            Tell(CtlFrameListGetItemFrameId(Page(), option), GM_STYLIST_OPTION_MSG_SELECT, selected);
        }
    }

    // The base appearance with the picker's slot set to `index`; a hair colour shows on the style
    // that shows it well.
    uint32_t OptionAppearance(uint32_t index) const {
        const bool valueSlot = m_slot == GM_STYLIST_SLOT_FACE || m_slot == GM_STYLIST_SLOT_HAIR_COLOR ||
                               m_slot == GM_STYLIST_SLOT_SKIN_COLOR;
        // Face and the two colours accept indexes below 32, hair style below 64. Any other slot,
        // such as size, never fits, so all its options show the base unchanged.
        const bool fits = valueSlot ? index < SLOT_VALUE_LIMIT : m_slot == GM_STYLIST_SLOT_HAIR_STYLE && index < STYLE_LIMIT;
        if (!fits)
            return m_base;
        uint32_t bits = (m_base & ~CharCliAppearancePack(m_slot, 0xFFFFFFFF)) | CharCliAppearancePack(m_slot, index);
        if (m_slot != GM_STYLIST_SLOT_HAIR_COLOR)
            return bits;
        // With profession 3, sex 0 and base style 5, each hair-colour option is drawn with style
        // 3. The swap stays in the preview, since a click reports only the index.
        const uint32_t style = GmStylistPreviewStyle(CharCliAppearanceUnpack(GM_STYLIST_SLOT_PROFESSION, bits),
                                                     CharCliAppearanceUnpack(GM_STYLIST_SLOT_SEX, bits),
                                                     CharCliAppearanceUnpack(GM_STYLIST_SLOT_HAIR_STYLE, bits));
        return (bits & ~CharCliAppearancePack(GM_STYLIST_SLOT_HAIR_STYLE, 0xFFFFFFFF)) |
               CharCliAppearancePack(GM_STYLIST_SLOT_HAIR_STYLE, style);
    }

    void Refresh() {
        for (uint32_t index = 0; index < Count(); ++index) {
            const uint32_t option = CtlFrameListGetItemFrameId(Page(), index);
            Tell(option, DOLL_MSG_SET_APPEARANCE, OptionAppearance(index));
            Tell(option, DOLL_MSG_SET_VIEW, DollView{DOLL_VIEW_WHOLE, 1});
            // Opacity goes to zero before the fade restarts, so the new appearances do not show at
            // full strength until the first timer step.
            Tell(option, DOLL_MSG_SET_OPACITY, 0.0f);
        }
        m_fade.Restart(m_frameId);
    }

    void Fade(float opacity) {
        for (uint32_t index = 0; index < Count(); ++index)
            Tell(CtlFrameListGetItemFrameId(Page(), index), DOLL_MSG_SET_OPACITY, opacity);
    }

    // The selected option's left edge is brought to the view's left edge.
    void ScrollToSelection() {
        // Also covers an empty strip, where Count() is 0 and there is no item to measure.
        if (m_selected >= Count())
            return;
        const CtlViewScrollData scroll = CtlViewGetHorzScrollData(View());
        const MathRect rect = CtlFrameListGetItemRect(Page(), m_selected);
        Vec2 corner = {0, 0};
        FrameConvertPoint(&corner, 0, Vec2{rect.x1, rect.y1}, View());
        // The corner is relative to what the view shows now, so the current position is added: at
        // position 168, an option 84 to the right scrolls to 252.
        CtlViewSetHorzScrollPos(View(), scroll.position + int32_t(corner.x));
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode != GM_STYLIST_PICKER_CHILD_ICONS || note.notifyId != CTL_FRAMELIST_NOTIFY_ITEM)
            return;
        // For a list item notification the value carries a pointer to the option's own record, so
        // the cast is valid only after the check above.
        const FrameNotifyRecord& item = *reinterpret_cast<const FrameNotifyRecord*>(note.value);
        if (item.notifyId != GM_STYLIST_NOTIFY_CHOSEN)
            return;
        ASSERT_MSG(int32_t(item.value) <= m_highest, "index <= m_iconCount");
        FrameNotify(m_frameId, GM_STYLIST_NOTIFY_CHOSEN, item.value, nullptr);
    }

    uint32_t m_base = 0;
    uint32_t m_selected = 0;
    // Never below -1, which Count() relies on.
    int32_t m_highest = -1;
    uint32_t m_slot = GM_STYLIST_SLOT_FACE;
    GmStylistFade m_fade;
};

}  // namespace gmstylistpicker

// The option is layered over GmDollProc, so doll messages sent to the option's frame reach the
// doll while Option adds selection, border and clicks.
uint32_t GmStylistOptionProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmstylistpicker::Option, GmDollProc>(hdr, data, result);
}

uint32_t GmStylistOptionsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmstylistpicker::Picker>(hdr, data, result);
}
