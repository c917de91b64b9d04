// The confirmation panel of the faction contribution page (vnguildadjustfaction.h): what the
// contribution does, and an edit where the player types their own name to allow it.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/str.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frtext.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/vendor/vnguildadjustfaction.h"

namespace vnguildadjustfactionconfirm {

// Guards an action behind typing a name, using a heading, a text and one edit. Creation stores the
// faction in the frame's parameter; the owner then sends the name, which fills the text and sets
// the match. The match lives in the edit's user data, and a change of the edit works it out again
// after asking the owner for the name. The owner is told of the match only when it flips, and of
// Enter only while it holds.
const uint32_t EDIT_STYLE = 0x92E300, HEADING_TEXT_STYLE = 8;
const TextId TEXT_PROMPT = 1009;
const float WIDTH = 400, LINE = 24;

struct Confirm {
    uint32_t faction;
};

uint32_t Edit(uint32_t panel) {
    return FrameGetChild(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT);
}

bool Matches(uint32_t panel) {
    return FrameGetUserData(Edit(panel)) != 0;
}

// Whether the typed text is `name`, over at most the characters a name has.
bool TypedIs(uint32_t panel, const wchar_t* name) {
    wchar_t typed[VN_GUILD_FACTION_NAME_CHARS + 1] = {};
    CtlEditGetText(Edit(panel), typed, VN_GUILD_FACTION_NAME_CHARS + 1);
    return StrCmp(typed, name, VN_GUILD_FACTION_NAME_CHARS) == 0;
}

// Stores the match; whether it changed.
bool StoreMatch(uint32_t panel, bool matches) {
    // Returning false for an unchanged match keeps Edited from telling the owner at each
    // keystroke: with a five-letter name the fifth right letter flips it to true, and a sixth
    // letter flips it back.
    if (Matches(panel) == matches)
        return false;
    FrameSetUserData(Edit(panel), matches);
    return true;
}

void Create(uint32_t panel, uint32_t faction, void** param) {
    *param = new Confirm{faction};
    const VnGuildFactionLook* look = VnGuildFactionGetLook(faction);
    const uint32_t heading =
        FrameCreate(panel, 0, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_HEADING, CtlTextMlProc, nullptr, nullptr);
    FrameSetTextStyle(heading, HEADING_TEXT_STYLE);
    if (look)
        CtlTextMlSetCodedText(heading, TextEncode(look->confirmHeading));
    FrameCreate(panel, 0, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_TEXT, CtlTextMlProc, nullptr, nullptr);
    const uint32_t edit =
        FrameCreate(panel, EDIT_STYLE, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT, GmCtlEditReleaseFocusProc, nullptr, nullptr);
    CtlEditSetMaxCharCount(edit, VN_GUILD_FACTION_NAME_CHARS);
    FrameSendMessage(edit, CTLEDIT_MSG_SET_HINT, const_cast<wchar_t*>(TextEncode(TEXT_PROMPT)), nullptr);
}

void SetName(uint32_t panel, const Confirm& confirm, const wchar_t* name) {
    ASSERT_MSG(name, "playerName");
    // A faction without a look leaves the text unset, but the match below is still worked out. No
    // notice goes out from here; the owner can ask with the matches message.
    if (const VnGuildFactionLook* look = VnGuildFactionGetLook(confirm.faction))
        CtlTextMlSetCodedText(FrameGetChild(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_TEXT),
                              TextEncodeArgs(look->confirmText, TEXT_PARAM_STR1, name, TEXT_PARAM_STR2,
                                             VnGuildAllianceLeaderName(), TEXT_PARAM_END));
    StoreMatch(panel, TypedIs(panel, name));
}

void Edited(uint32_t panel) {
    const wchar_t* name = nullptr;
    // The owner writes its name pointer through the address sent here, so the panel keeps no copy
    // that could go stale. If the pointer stays null, the stored match is left as it was.
    FrameNotify(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_GET_NAME, reinterpret_cast<uintptr_t>(&name), nullptr);
    if (name && StoreMatch(panel, TypedIs(panel, name)))
        FrameNotify(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_MATCH, Matches(panel), nullptr);
}

void Layout(uint32_t panel, const FrameMsgLayout& layout) {
    const float width = layout.clientWidth, height = layout.clientHeight, font = FrameGetFontHeight(panel);
    FrameSetRect(Edit(panel), Vec2{0, 0}, Vec2{width, LINE});
    // Heights count from the bottom edge: the edit sits at 0 and the heading ends at the top. With
    // a height of 144 and a font of 16 the heading takes 32 from 112 up, and the text gets the 80
    // between 32 and 112. The clamps keep a low panel from getting negative sizes.
    const float headingHeight = font * 2;
    const float top = std::max(height - headingHeight, 0.0f);
    FrameSetRect(FrameGetChild(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_HEADING), Vec2{0, top},
                 Vec2{width, headingHeight});
    const float bottom = LINE + font / 2;
    FrameSetRect(FrameGetChild(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_TEXT), Vec2{0, bottom},
                 Vec2{width, std::max(top - bottom, 0.0f)});
}

}  // namespace vnguildadjustfactionconfirm

uint32_t VnGuildAdjustFactionConfirmProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnguildadjustfactionconfirm;
    const uint32_t panel = hdr->frameId;
    switch (hdr->msgId) {
    // The create data is a pointer to a pointer to the faction, hence the double dereference.
    case FRAME_MSG_CREATE: Create(panel, **static_cast<const uint32_t* const*>(data), hdr->param); break;
    case FRAME_MSG_DESTROY:
        // Frees what Create allocated. Create, destroy and enable break out of the switch so that
        // the default procedure sees them too.
        delete static_cast<Confirm*>(*hdr->param);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_ENABLE: FrameEnable(Edit(panel), reinterpret_cast<uintptr_t>(data) != 0); break;
    case VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_MATCHES:
        ASSERT_MSG(result, "canExecute");
        *static_cast<uint32_t*>(result) = Matches(panel);
        return 0;
    case VN_GUILD_ADJUST_FACTION_CONFIRM_MSG_SET_NAME:
        SetName(panel, *static_cast<const Confirm*>(*hdr->param), static_cast<const wchar_t*>(data));
        return 0;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode == VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            Edited(panel);
        else if (note.childCode == VN_GUILD_ADJUST_FACTION_CONFIRM_CHILD_EDIT && note.notifyId == CTLEDIT_NOTIFY_ENTER &&
                 Matches(panel))
            FrameNotify(panel, VN_GUILD_ADJUST_FACTION_CONFIRM_NOTIFY_ENTER, 0, nullptr);
        return 0;
    }
    case FRAME_MSG_LAYOUT: Layout(panel, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        // Without an available width the panel asks for 400; the height is six lines, 144.
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth > 0 ? measure.availWidth : WIDTH, LINE * 6};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
