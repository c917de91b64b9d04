// GmSelectFoeProc of gmselectmission.h: the foe option chosen beside the mission.
#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "client/party/partycli.h"
#include "engine/const/constmission.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctldroplist.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmselectmission.h"
#include "ui/game/dialog/gmselectmissionint.h"
#include "ui/uictlskins.h"

namespace gmselectfoe {

const uint32_t OPTIONS_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t DESCRIPTION_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t TEXT_STYLE = CTLTEXT_STYLE_ONE_LINE | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t MISSION_TEXT_STYLE = 8;

const uint32_t TEXT_HEADING = 837;
const uint32_t TEXT_RANDOM = 838;
const uint32_t TEXT_RANDOM_DESCRIPTION = 839;

// The drop list's first item is the random option; option i follows as item i + 1.
const uint32_t ITEM_RANDOM = 0;

const uint32_t FOE_OPTION_GROWTH = 21;

// The words of an option as the mission list brings them.
uint32_t OptionValue(const PartyCliMissionTriple& option) {
    // Word 0 is the value handed to whoever asks for the choice; words 1 and 2 are text ids that
    // go through TextEncode.
    return option.words[0];
}
uint32_t OptionName(const PartyCliMissionTriple& option) {
    return option.words[1];
}
uint32_t OptionDescription(const PartyCliMissionTriple& option) {
    return option.words[2];
}

// Lets the player pick a foe option or leave it to chance. OnCreate fills the drop list from the
// options, a selection notice swaps the description, and the owner sends one message to show the
// mission's name and another to read the chosen value. The item's position in the drop list ties
// these together, since it is turned back into an index into the options.
class SelectFoe : public CtlInstance {
public:
    SelectFoe() { m_foeOptions.SetChunk(FOE_OPTION_GROWTH); }

    void OnCreate(void* createParam) override {
        const auto* options = static_cast<const TArray<PartyCliMissionTriple>*>(createParam);
        // At least one option is required, because the random choice takes a remainder by the
        // count.
        ASSERT_MSG(options && options->Count(), "createParam.Count()");
        m_foeOptions = *options;
        m_layout.SetFrame(m_frameId);
        const uint32_t list =
            FrameCreate(m_frameId, OPTIONS_STYLE, GM_SELECT_FOE_CHILD_OPTIONS, UiCtlDropListProc, nullptr, nullptr);
        // Must be added first so that it becomes item 0. Its value of 0 is never read here, since
        // ChosenValue goes by the item's position.
        CtlDropListAddItem(list, TextEncode(TEXT_RANDOM), 0);
        // Added in array order to keep item i + 1 matching option i: three options give items 1 to
        // 3 after the random one.
        for (const PartyCliMissionTriple& option : m_foeOptions)
            CtlDropListAddItem(list, TextEncode(OptionName(option)), OptionValue(option));
        CtlDropListSetSelection(list, ITEM_RANDOM);
        // The description is a text page inside a scrolling view. ShowDescription looks that page
        // up through the view, so the view has to be created before the call below.
        CtlViewChild page = {0, CtlTextMlProc, nullptr};
        FrameCreate(m_frameId, DESCRIPTION_STYLE, GM_SELECT_FOE_CHILD_DESCRIPTION, UiCtlViewProc, &page, nullptr);
        ShowDescription(ITEM_RANDOM);
        const uint32_t heading =
            FrameCreate(m_frameId, TEXT_STYLE, GM_SELECT_FOE_CHILD_HEADING, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(heading, TextEncode(TEXT_HEADING));
        // Stays without text until GM_SELECT_FOE_MSG_SHOW_MISSION brings a mission.
        const uint32_t mission =
            FrameCreate(m_frameId, TEXT_STYLE, GM_SELECT_FOE_CHILD_MISSION, CtlTextProc, nullptr, nullptr);
        CtlTextSetTextStyle(mission, MISSION_TEXT_STYLE);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: {
            const FrameNotifyRecord& note = *static_cast<const FrameNotifyRecord*>(data);
            // The notice's value is the item's position, with the random option as 0, and not the
            // option's own value.
            if (note.childCode == GM_SELECT_FOE_CHILD_OPTIONS && note.notifyId == CTL_DROPLIST_NOTIFY_SELECTED)
                ShowDescription(uint32_t(note.value));
            return false;
        }
        // Here data points to the caller's uint32_t, which receives the value.
        case GM_SELECT_FOE_MSG_GET_OPTION:
            ASSERT_MSG(data, "selectedOptionValue");
            *static_cast<uint32_t*>(data) = ChosenValue();
            return true;
        // Here data is the mission number itself carried in the pointer, so it must not be
        // dereferenced.
        case GM_SELECT_FOE_MSG_SHOW_MISSION:
            CtlTextSetCodedText(Child(GM_SELECT_FOE_CHILD_MISSION),
                                TextEncode(IGmSelectMissionNameText(uint32_t(uintptr_t(data)))));
            return true;
        default:
            // Other messages go to the shared layout handling, which gets BuildLayout as a
            // callback to fill the layout when it needs it.
            return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // Item 0 shows the general random text. Item 2, for example, shows the description of option
    // 1, the second in the array.
    void ShowDescription(uint32_t item) {
        uint32_t text = TEXT_RANDOM_DESCRIPTION;
        if (item != ITEM_RANDOM) {
            ASSERT_MSG(item - 1 < m_foeOptions.Count(), "foeOptionIndex < m_foeOptions.Count()");
            text = OptionDescription(m_foeOptions[item - 1]);
        }
        CtlTextMlSetCodedText(CtlViewGetPageFrame(Child(GM_SELECT_FOE_CHILD_DESCRIPTION)), TextEncode(text));
    }

    // With the random item selected, each call draws again, so two queries may give different
    // foes; a caller that needs one consistent answer should ask once and keep it.
    uint32_t ChosenValue() const {
        const uint32_t item = CtlDropListGetSelection(Child(GM_SELECT_FOE_CHILD_OPTIONS));
        // The remainder keeps the index in range: a draw of 10 with 4 options gives index 2, the
        // third option.
        if (item == ITEM_RANDOM)
            return OptionValue(m_foeOptions[RandomGet() % m_foeOptions.Count()]);
        ASSERT_MSG(item - 1 < m_foeOptions.Count(), "foeOptionIndex < m_foeOptions.Count()");
        return OptionValue(m_foeOptions[item - 1]);
    }

    // The mission's name at the top, the heading and the drop list in a row below it, and the
    // description in what is left.
    void BuildLayout() {
        // The gaps are half a line of the frame's font, so they grow with the text size.
        const float half = FrameGetFontHeight(m_frameId) / 2;
        // The groups are built from nothing each time; without this a second build would add to
        // the first.
        m_layout.Clear();
        m_layout.BeginColumn(3, 3, true);
        m_layout.AddFrame(GM_SELECT_FOE_CHILD_MISSION, 3, 0, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.BeginRow(3, 0, true);
        m_layout.AddFrame(GM_SELECT_FOE_CHILD_HEADING, 0, 1, true);
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SELECT_FOE_CHILD_OPTIONS, 3, 0, true);
        // Closes the row, so the margin and the description that follow belong to the column
        // again.
        m_layout.EndGroup();
        m_layout.AddMargin(half, 0, 0);
        m_layout.AddFrame(GM_SELECT_FOE_CHILD_DESCRIPTION, 3, 3, true);
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    // A copy of the creator's array, in the same order as the drop list's items. Changing it
    // without refilling the list would break the match between item and option.
    TArray<PartyCliMissionTriple> m_foeOptions;
};

}  // namespace gmselectfoe

uint32_t GmSelectFoeProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<gmselectfoe::SelectFoe>(hdr, data, result);
}
