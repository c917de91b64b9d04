// The name entry panel of the guild registration page (vnguildregister.h): the guild name and the
// guild tag, each under its label and checked by the naming rules as it is typed.
#include "base/rtl/assertion.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frtext.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnguildregister.h"
#include "ui/uinamecreator.h"

namespace vnguildregisterentry {

const TextId TEXT_NAME = 1025, TEXT_TAG = 1026;
const uint32_t CREATOR_GUILD_NAME = 1, CREATOR_GUILD_TAG = 2;
const uint32_t LABEL_STYLE = 0x300, LABEL_TEXT_STYLE = 7, LABEL_COLOR = 0xFFFFEAB8;
const float ENTRY_HEIGHT = 120, WIDTH = 400;

void Create(uint32_t panel) {
    const struct {
        uint32_t label;
        TextId text;
        uint32_t entry;
        uint32_t creator;
    } rows[] = {{VN_GUILD_REGISTER_ENTRY_CHILD_NAME_LABEL, TEXT_NAME, VN_GUILD_REGISTER_ENTRY_CHILD_NAME, CREATOR_GUILD_NAME},
                {VN_GUILD_REGISTER_ENTRY_CHILD_TAG_LABEL, TEXT_TAG, VN_GUILD_REGISTER_ENTRY_CHILD_TAG, CREATOR_GUILD_TAG}};
    for (const auto& row : rows) {
        const uint32_t label = FrameCreate(panel, LABEL_STYLE, row.label, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(label, TextEncode(row.text));
        CtlTextSetTextStyle(label, LABEL_TEXT_STYLE);
        CtlTextSetColor(label, LABEL_COLOR);
        uint32_t creator = row.creator;
        FrameCreate(panel, 0, row.entry, UiNameCreatorProc, &creator, nullptr);
    }
}

// The height of the stack: label, entry, label, entry, half a font height between a label and its
// entry and a whole one between the groups.
float StackHeight(uint32_t panel) {
    const float font = FrameGetFontHeight(panel);
    return 2 * (font + font / 2 + ENTRY_HEIGHT) + font;
}

void Layout(uint32_t panel, const FrameMsgLayout& layout) {
    // The guild name takes the keyboard once the panel has its place (the panel's user word
    // remembers it was given).
    if (!FrameGetUserData(panel)) {
        FrameSetUserData(panel, 1);
        FrameSetFocus(FrameGetChild(panel, VN_GUILD_REGISTER_ENTRY_CHILD_NAME));
    }
    const float font = FrameGetFontHeight(panel), width = layout.clientWidth;
    float top = layout.clientHeight;
    for (uint32_t group = 0; group < 2; ++group) {
        top -= font;
        FrameSetRect(FrameGetChild(panel, VN_GUILD_REGISTER_ENTRY_CHILD_NAME_LABEL + group), Vec2{0, top},
                     Vec2{width, font});
        top -= font / 2 + ENTRY_HEIGHT;
        FrameSetRect(FrameGetChild(panel, VN_GUILD_REGISTER_ENTRY_CHILD_NAME + group), Vec2{0, top},
                     Vec2{width, ENTRY_HEIGHT});
        top -= font;
    }
}

void CopyText(uint32_t panel, uint32_t entry, void* data, void* result) {
    ASSERT_MSG(result, "dest");
    FrameSendMessage(FrameGetChild(panel, entry), UI_NAME_CREATOR_MSG_GET_TEXT, data, result);
}

// An entry not made yet (the first tells of its check while the panel is built) is not valid.
bool EntryIsValid(uint32_t panel, uint32_t entry) {
    const uint32_t child = FrameGetChild(panel, entry);
    uint32_t valid = 0;
    if (child)
        FrameSendMessage(child, UI_NAME_CREATOR_MSG_IS_VALID, nullptr, &valid);
    return valid != 0;
}

}  // namespace vnguildregisterentry

uint32_t VnGuildRegisterEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    using namespace vnguildregisterentry;
    const uint32_t panel = hdr->frameId;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: Create(panel); break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if ((note.childCode == VN_GUILD_REGISTER_ENTRY_CHILD_NAME || note.childCode == VN_GUILD_REGISTER_ENTRY_CHILD_TAG) &&
            note.notifyId == UI_NAME_CREATOR_NOTIFY_CHANGED)
            FrameNotify(panel, VN_GUILD_REGISTER_ENTRY_NOTIFY_CHANGED, 0, nullptr);
        return 0;
    }
    case VN_GUILD_REGISTER_ENTRY_MSG_GET_NAME: CopyText(panel, VN_GUILD_REGISTER_ENTRY_CHILD_NAME, data, result); return 0;
    case VN_GUILD_REGISTER_ENTRY_MSG_GET_TAG: CopyText(panel, VN_GUILD_REGISTER_ENTRY_CHILD_TAG, data, result); return 0;
    case VN_GUILD_REGISTER_ENTRY_MSG_IS_VALID:
        ASSERT_MSG(result, "nameAndTagAreValid");
        *static_cast<uint32_t*>(result) = EntryIsValid(panel, VN_GUILD_REGISTER_ENTRY_CHILD_NAME) &&
                                          EntryIsValid(panel, VN_GUILD_REGISTER_ENTRY_CHILD_TAG);
        return 0;
    case FRAME_MSG_LAYOUT: Layout(panel, *static_cast<const FrameMsgLayout*>(data)); return 0;
    case FRAME_MSG_MEASURE: {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth > 0 ? measure.availWidth : WIDTH, StackHeight(panel)};
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
