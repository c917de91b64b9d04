// The colour picker of the guild tabard page (vnguildtabard.h): the background, emblem and
// pattern colours, each a colour id and a brightness; three buttons choose which one the colour
// grid and the brightness slider edit.
#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "engine/const/constcolor.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlslider.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlcolorpick.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/game/vendor/vnguildtabardpicker.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnguildtabardcolor {

// Holds three pairs of colour id and brightness and lets one grid and one slider edit whichever
// pair m_current names. A button click moves m_current and brings both controls over to that pair;
// a change in the grid or slider goes into the pair and raises the picker's changed notification.
// Read and Write convert between the pairs and the packed words of a GuildCliEmblem. Together with
// Randomize they are reached by messages, through VnGuildTabardPickerProc.
const uint32_t FIRST_BUTTON_STYLE = 0xC0000, BUTTON_STYLE = 0x40000;
const uint32_t DEFAULT_BRIGHTNESS = 8, PICK_ROWS = 4;
// The colour each button edits, and the record word that holds it.
const uint32_t PAIRS = 3;
// Runs parallel to m_colors. The button child codes are used directly as indices into that array,
// so this order has to agree with their values: background, emblem, pattern.
const uint32_t PAIR_WORDS[PAIRS] = {VN_GUILD_TABARD_BACKGROUND_COLOR, VN_GUILD_TABARD_EMBLEM_COLOR,
                                    VN_GUILD_TABARD_PATTERN_COLOR};

class ColorPicker : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        // The creation data leads to a record pointer that may be null; the picker then starts
        // from its default pairs.
        const auto* tabard = *static_cast<const GuildCliEmblem* const*>(data);
        const uint32_t frame = ThisFrame();
        const struct {
            uint32_t code, style;
            TextId caption;
            const wchar_t* name;
        } buttons[] = {{VN_GUILD_TABARD_COLOR_CHILD_EMBLEM, FIRST_BUTTON_STYLE, 1029, L"BtnEmblem"},
                       {VN_GUILD_TABARD_COLOR_CHILD_BACKGROUND, BUTTON_STYLE, 1030, L"BtnBackground"},
                       {VN_GUILD_TABARD_COLOR_CHILD_PATTERN, BUTTON_STYLE, 1031, L"BtnPattern"}};
        for (const auto& button : buttons)
            FrameCreate(frame, button.style, button.code, UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(button.caption)),
                        button.name);
        // Agrees with the initial m_current, so the checked button and the edited colour match
        // from the start.
        CtlBtnSetChecked(FrameGetChild(frame, VN_GUILD_TABARD_COLOR_CHILD_EMBLEM), true);
        uint32_t colors[VN_GUILD_TABARD_COLORS];
        ListColors(colors);
        // Created with no pick; Read or Follow at the end of OnCreate sends the list again with
        // the edited colour's id.
        GmColorPickCreate pick = {colors, 1, nullptr, VN_GUILD_TABARD_COLORS, PICK_ROWS, GM_COLOR_PICK_NONE};
        FrameCreate(frame, 0, VN_GUILD_TABARD_COLOR_CHILD_PICK, GmColorPickProc, &pick, L"ColorPick");
        const uint32_t slider =
            FrameCreate(frame, 0, VN_GUILD_TABARD_COLOR_CHILD_BRIGHTNESS, UiCtlSliderProc, nullptr, L"Brightness");
        // Both ends count, so 16 brightness levels run from 0 to 15.
        CtlSliderRange range = {0, int32_t(VN_GUILD_TABARD_COLORS - 1)};
        FrameSendMessage(slider, CTLSLIDER_MSG_SET_RANGE, &range, nullptr);
        FrameLoadForm(frame, UI_FORM_VN_GUILD_TABARD_COLOR);
        if (tabard)
            Read(*tabard);
        else
            Follow();
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_GUILD_TABARD_COLOR_CHILD_BACKGROUND:
        case VN_GUILD_TABARD_COLOR_CHILD_EMBLEM:
        case VN_GUILD_TABARD_COLOR_CHILD_PATTERN:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK) {
                m_current = note.childCode;
                Follow();
            }
            break;
        case VN_GUILD_TABARD_COLOR_CHILD_BRIGHTNESS:
            if (note.notifyId == CTLSLIDER_NOTIFY_CHANGED || note.notifyId == CTLSLIDER_NOTIFY_RELEASED) {
                int32_t value = 0;
                FrameSendMessage(Child(VN_GUILD_TABARD_COLOR_CHILD_BRIGHTNESS), CTLSLIDER_MSG_GET_VALUE, &value,
                                 nullptr);
                // The remainder keeps the stored brightness within 0 to 15 whatever the slider
                // answers; 16 would become 0.
                m_colors[m_current].brightness = uint32_t(value) % VN_GUILD_TABARD_COLORS;
                // The grid's colours are packed with the edited brightness, so a new brightness
                // changes all sixteen of them.
                RebuildList();
                FrameNotify(ThisFrame(), VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED, 0, nullptr);
            }
            break;
        case VN_GUILD_TABARD_COLOR_CHILD_PICK:
            // A value of 16 or more leaves the pair as it was and raises no notification.
            if (note.notifyId == GM_COLOR_PICK_NOTIFY_PICKED && note.value < VN_GUILD_TABARD_COLORS) {
                m_colors[m_current].colorId = uint32_t(note.value);
                FrameNotify(ThisFrame(), VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED, 0, nullptr);
            }
            break;
        default: break;
        }
    }

    // Changes all three pairs, not just the edited one. The mask keeps the low four bits, so a
    // draw of 0x2B gives 11. Unlike an edit by hand, this raises no changed notification.
    void Randomize() {
        for (ConstGuildColor& color : m_colors) {
            color.brightness = RandomGet() & 15;
            color.colorId = RandomGet() & 15;
        }
        Follow();
    }

    // Fills the three colour words and leaves the rest of the record alone, so several pickers can
    // write into the same one in turn.
    void Write(GuildCliEmblem* tabard) const {
        ASSERT_MSG(tabard, "tabard");
        for (uint32_t pair = 0; pair < PAIRS; ++pair)
            tabard->words[PAIR_WORDS[pair]] = ConstColorPackGuildColor(m_colors[pair]);
    }

    // A record's colours; bits above the packed byte are the server's and go.
    void Read(const GuildCliEmblem& tabard) {
        // A word of 0x1234 is unpacked from 0x34 alone.
        for (uint32_t pair = 0; pair < PAIRS; ++pair)
            m_colors[pair] = ConstColorUnpackGuildColor(uint8_t(tabard.words[PAIR_WORDS[pair]]));
        Follow();
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    // The 16 colour ids at the edited colour's brightness.
    void ListColors(uint32_t (&colors)[VN_GUILD_TABARD_COLORS]) const {
        // Entry n holds the colour of id n, which is why a picked value can be stored straight
        // into colorId.
        for (uint32_t id = 0; id < VN_GUILD_TABARD_COLORS; ++id)
            colors[id] = ConstColorPackGuildColor({id, m_colors[m_current].brightness});
    }

    void RebuildList() {
        uint32_t colors[VN_GUILD_TABARD_COLORS];
        ListColors(colors);
        // The pick travels with the new list, so the chosen id stays marked when the brightness
        // changes.
        GmColorPickColors list = {colors, int32_t(m_colors[m_current].colorId)};
        FrameSendMessage(Child(VN_GUILD_TABARD_COLOR_CHILD_PICK), GM_COLOR_PICK_MSG_SET_COLORS, &list, nullptr);
    }

    // The slider and the grid show the edited colour.
    void Follow() {
        // m_current comes from a child code; anything above 2 would index past the three pairs.
        ASSERT_MSG(m_current < PAIRS, "m_currColor < arrsize(m_colors)");
        // The brightness itself travels in the data pointer; it is not an address.
        FrameSendMessage(Child(VN_GUILD_TABARD_COLOR_CHILD_BRIGHTNESS), CTLSLIDER_MSG_SET_VALUE,
                         reinterpret_cast<void*>(uintptr_t(m_colors[m_current].brightness)), nullptr);
        RebuildList();
    }

    // Until a record is read, each pair is colour id 0 at brightness 8.
    ConstGuildColor m_colors[PAIRS] = {{0, DEFAULT_BRIGHTNESS}, {0, DEFAULT_BRIGHTNESS}, {0, DEFAULT_BRIGHTNESS}};
    uint32_t m_current = VN_GUILD_TABARD_COLOR_CHILD_EMBLEM;
};

}  // namespace vnguildtabardcolor

uint32_t VnGuildTabardColorProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnGuildTabardPickerProc<vnguildtabardcolor::ColorPicker>(hdr, data, result);
}
