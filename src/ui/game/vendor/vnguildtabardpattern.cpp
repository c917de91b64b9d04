// The pattern picker of the guild tabard page (vnguildtabard.h): a pattern and its variation,
// stepped by four arrow buttons, the large ones a whole pattern at a time.
#include "base/rtl/assertion.h"
#include "base/rtl/random.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnguildtabard.h"
#include "ui/game/vendor/vnguildtabardpicker.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace vnguildtabardpattern {

// Keeps a pattern and a variation number and lets four arrow buttons step them. A click goes to
// VnGuildTabardStep, which works on the two numbers alone, and ends in the picker's changed
// notification. Read wraps a record's words into range, which the step arithmetic relies on, and
// Write puts both numbers back along with one word taken from the guild's current tabard.
const TextId TEXT_PATTERN = 1028;
const uint32_t TEXT_STYLE = 0x4000, BUTTON_STYLE = 0x20000;

class PatternPicker : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        const auto* tabard = *static_cast<const GuildCliEmblem* const*>(data);
        const uint32_t frame = ThisFrame();
        CtlTextSetCodedText(
            FrameCreate(frame, TEXT_STYLE, VN_GUILD_TABARD_PATTERN_CHILD_TEXT, CtlTextProc, nullptr, L"TxtPattern"),
            TextEncode(TEXT_PATTERN));
        // The art values are those VnTabardArrowArtImage switches on. The small left arrow passes
        // 0 and so gets the default pair, images 2 and 3.
        const struct {
            uint32_t code, art;
            const wchar_t* name;
        } buttons[] = {{VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE, 1, L"BtnLeftLarge"},
                       {VN_GUILD_TABARD_PATTERN_CHILD_LEFT, 0, L"BtnLeft"},
                       {VN_GUILD_TABARD_PATTERN_CHILD_RIGHT, 2, L"BtnRight"},
                       {VN_GUILD_TABARD_PATTERN_CHILD_RIGHT_LARGE, 4, L"BtnRightLarge"}};
        // The arrow class goes on top of the ordinary button class with the art number as its
        // class flags, so the button keeps its click behaviour and gains the picture.
        for (const auto& button : buttons)
            FramePushClass(FrameCreate(frame, BUTTON_STYLE, button.code, UiCtlBtnProc, nullptr, button.name),
                           VnTabardArrowArtProc, button.art);
        // Without a record both numbers stay 0.
        if (tabard)
            Read(*tabard);
        FrameLoadForm(frame, UI_FORM_VN_GULD_TABARD_PATTERN);
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // The range test relies on the four arrow codes being consecutive, from large left to
        // large right. It also keeps other children away from VnGuildTabardStep, which asserts on
        // a code it does not know.
        if (note.notifyId != CTLBTN_NOTIFY_CLICK || note.childCode < VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE ||
            note.childCode > VN_GUILD_TABARD_PATTERN_CHILD_RIGHT_LARGE)
            return;
        VnGuildTabardStep(note.childCode, &m_pattern, &m_variation);
        FrameNotify(ThisFrame(), VN_GUILD_TABARD_PICKER_NOTIFY_CHANGED, 0, nullptr);
    }

    // May draw the combination already held, and raises no changed notification.
    void Randomize() {
        m_pattern = RandomGet() % VN_GUILD_TABARD_PATTERNS;
        m_variation = RandomGet() % VN_GUILD_TABARD_VARIATIONS;
    }

    // The kept word goes with the pattern: it comes from the guild's current tabard.
    void Write(GuildCliEmblem* tabard) const {
        ASSERT_MSG(tabard, "tabard");
        tabard->words[VN_GUILD_TABARD_PATTERN] = m_pattern;
        tabard->words[VN_GUILD_TABARD_VARIATION] = m_variation;
        const GuildCliEmblem* current = VnGuildTabardCurrent();
        // With no current tabard the word is written as 0, so whatever the caller's record held
        // there is always replaced.
        tabard->words[VN_GUILD_TABARD_KEPT] = current ? current->words[VN_GUILD_TABARD_KEPT] : 0;
    }

    // Values out of range are the server's: they wrap into range.
    void Read(const GuildCliEmblem& tabard) {
        // A value equal to the count becomes 0.
        m_pattern = tabard.words[VN_GUILD_TABARD_PATTERN] % VN_GUILD_TABARD_PATTERNS;
        m_variation = tabard.words[VN_GUILD_TABARD_VARIATION] % VN_GUILD_TABARD_VARIATIONS;
    }

private:
    uint32_t m_pattern = 0;
    uint32_t m_variation = 0;
};

}  // namespace vnguildtabardpattern

// Moves one step and wraps at both ends. The large arrows change the pattern and keep the
// variation; the small ones move the variation and carry into the pattern, like a digit. If there
// were 4 variations, right from pattern 2, variation 3 would give pattern 3, variation 0, and left
// would lead back. Both numbers must be in range on entry, since a variation past the last one
// would miss the carry.
void VnGuildTabardStep(uint32_t button, uint32_t* pattern, uint32_t* variation) {
    const uint32_t patterns = VN_GUILD_TABARD_PATTERNS, variations = VN_GUILD_TABARD_VARIATIONS;
    switch (button) {
    // The count is added before 1 is taken off so the unsigned value cannot drop below zero:
    // pattern 0 goes to patterns - 1.
    case VN_GUILD_TABARD_PATTERN_CHILD_LEFT_LARGE: *pattern = (*pattern + patterns - 1) % patterns; break;
    case VN_GUILD_TABARD_PATTERN_CHILD_RIGHT_LARGE: *pattern = (*pattern + 1) % patterns; break;
    case VN_GUILD_TABARD_PATTERN_CHILD_LEFT:
        // The carry depends on the old variation, so it is tested before the variation moves.
        if (*variation == 0)
            *pattern = (*pattern + patterns - 1) % patterns;
        *variation = (*variation + variations - 1) % variations;
        break;
    case VN_GUILD_TABARD_PATTERN_CHILD_RIGHT:
        // The mirror case: only the last variation carries, and it then wraps to 0 in the new
        // pattern.
        if (*variation == variations - 1)
            *pattern = (*pattern + 1) % patterns;
        *variation = (*variation + 1) % variations;
        break;
    default: ASSERT_MSG(false, "a pattern button"); break;
    }
}

uint32_t VnGuildTabardPatternProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation skips the randomize, write and read calls in the shared procedure, since no picker
    // object exists yet.
    return VnGuildTabardPickerProc<vnguildtabardpattern::PatternPicker>(hdr, data, result);
}
