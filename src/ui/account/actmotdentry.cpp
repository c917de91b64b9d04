// The entries of the message-of-the-day window (actmotd.h): a header that expands to its text.
#include "ui/account/actmotd.h"

#include <algorithm>

#include "base/rtl/mem.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtext.h"
#include "engine/text/text.h"
#include "ui/uiapi.h"
#include "ui/uictlbtnexpand.h"

namespace {

const uint32_t HEADER_STYLE = 768;
const uint32_t BODY_STYLE = 769;
const uint32_t STRING_TEXT = 8;
const uint32_t HEADER_MARKUP_FLAGS = 272;
// The text language whose headers are drawn in the plain style, white.
const uint32_t PLAIN_HEADER_LANGUAGE = 6;
const uint32_t PLAIN_HEADER_TEXT_STYLE = 1;
const uint32_t PLAIN_HEADER_COLOR = 0xFFFFFFFF;
const uint32_t HEADER_TEXT_STYLE = 7;
const uint32_t HEADER_COLOR = 0xFFF0F0F0;
const uint32_t TOGGLE_SOUND = 175330;
// System cursor 1, the hand: the button and the header open and close the entry.
const uint32_t TOGGLE_CURSOR = 1;
const uint32_t LINK_CHARS = 256;
const float MEASURE_WIDTH = 310;
const float INDENT = 20;
const float EDGE = 10;
const float BUTTON_SIDE = 16;
const float BUTTON_DROP = 3;

// The entry's only state of its own; it starts closed, which matches the body being created
// hidden.
struct MotdItem {
    bool m_expanded = false;
};

// An id other than ACT_MOTD_NO_TEXT wins over the string; a null string is shown as empty.
const wchar_t* Coded(uint32_t id, const wchar_t* string) {
    if (id != ACT_MOTD_NO_TEXT)
        return TextEncode(id);
    return TextEncodeArgs(STRING_TEXT, TEXT_PARAM_STR1, string ? string : L"", TEXT_PARAM_END);
}

// The flag changes first because layout and measuring read it: with the old value the header would
// be placed for the wrong state. The button's check mark follows the flag rather than keeping a
// state of its own.
void Toggle(uint32_t item, MotdItem* motd) {
    motd->m_expanded = !motd->m_expanded;
    FrameShow(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_BODY), motd->m_expanded);
    FrameUpdateLayout(item);
    CtlBtnSetChecked(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_EXPAND), motd->m_expanded);
}

void EntryCreate(uint32_t item, MotdItem* motd, const MotdEntry& entry) {
    uint32_t expand = FrameCreate(item, 0, ACT_MOTD_ENTRY_CHILD_EXPAND, UiCtlBtnExpandProc, nullptr, nullptr);
    FrameSetCursor(expand, TOGGLE_CURSOR);
    uint32_t header = FrameCreate(item, HEADER_STYLE, ACT_MOTD_ENTRY_CHILD_HEADER, CtlTextMlProc,
                                  const_cast<wchar_t*>(Coded(entry.headerId, entry.header)), nullptr);
    FrameSetCursor(header, TOGGLE_CURSOR);
    bool plain = TextGetLanguage() == PLAIN_HEADER_LANGUAGE;
    FrameSetTextStyle(header, plain ? PLAIN_HEADER_TEXT_STYLE : HEADER_TEXT_STYLE);
    uint32_t color = plain ? PLAIN_HEADER_COLOR : HEADER_COLOR;
    FrameSendMessage(header, CTLTEXTML_MSG_SET_TEXT_COLOR, &color, nullptr);
    // The flags travel in the pointer itself, unlike the colour above, which is passed by address.
    FrameSendMessage(header, CTLTEXTML_MSG_SET_STYLE_FLAGS, reinterpret_cast<void*>(uintptr_t(HEADER_MARKUP_FLAGS)),
                     nullptr);
    FrameCreate(item, BODY_STYLE | FRAME_STYLE_HIDDEN, ACT_MOTD_ENTRY_CHILD_BODY, CtlTextMlProc,
                const_cast<wchar_t*>(Coded(entry.textId, entry.text)), nullptr);
    // Opening goes through Toggle, so flag, body and button change together. It must come last, as
    // it looks up children created above.
    if (entry.expanded)
        Toggle(item, motd);
}

// Prefers the anchor's parameter and falls back on its visible text when that is empty. The buffer
// starts zeroed, so the test reads a defined character even if nothing was written.
void OpenLink(uint32_t body, uint32_t anchor) {
    wchar_t target[LINK_CHARS] = {};
    CtlTextMlGetAnchorParamText(body, anchor, target, LINK_CHARS);
    if (!target[0])
        CtlTextMlGetAnchorText(body, anchor, target, LINK_CHARS);
    UiOpenUrlW(target);
}

// A link in the header opens or closes the entry like a press on it; only a link in the body opens
// an address. Presses elsewhere in the body do nothing here.
void EntryOnNotify(uint32_t item, MotdItem* motd, const FrameNotifyRecord& note) {
    bool toggles = (note.childCode == ACT_MOTD_ENTRY_CHILD_EXPAND && note.notifyId == FRAME_NOTIFY_MOUSE_DOWN) ||
                   (note.childCode == ACT_MOTD_ENTRY_CHILD_HEADER &&
                    (note.notifyId == FRAME_NOTIFY_MOUSE_DOWN || note.notifyId == CTLTEXTML_NOTIFY_ANCHOR));
    if (toggles) {
        UiPlaySound(TOGGLE_SOUND, false);
        Toggle(item, motd);
    } else if (note.childCode == ACT_MOTD_ENTRY_CHILD_BODY && note.notifyId == CTLTEXTML_NOTIFY_ANCHOR) {
        OpenLink(note.childId, uint32_t(note.value));
    }
}

// Header and body measured within the entry's text width.
Vec2 Measured(uint32_t item, uint32_t code) {
    Vec2 size;
    FrameMeasure(&size, FrameGetChild(item, code), Vec2{MEASURE_WIDTH, 0});
    return size;
}

// From the bottom up: the body (when expanded), the header above it, the button at the header's
// top.
void EntryLayout(uint32_t item, const MotdItem& motd, float width, float height) {
    if (!width || !height)
        return;
    Vec2 header = Measured(item, ACT_MOTD_ENTRY_CHILD_HEADER);
    float headerY = EDGE;
    if (motd.m_expanded) {
        Vec2 body = Measured(item, ACT_MOTD_ENTRY_CHILD_BODY);
        FrameSetRect(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_BODY), Vec2{INDENT, EDGE}, body);
        headerY = EDGE + body.y + EDGE;
    }
    FrameSetRect(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_HEADER), Vec2{INDENT, headerY}, header);
    FrameSetRect(FrameGetChild(item, ACT_MOTD_ENTRY_CHILD_EXPAND),
                 Vec2{0, headerY + header.y - BUTTON_DROP - BUTTON_SIDE}, Vec2{BUTTON_SIDE, BUTTON_SIDE});
}

// Must add up the same gaps as EntryLayout. For that header and body it gives 16 + 20 + 40 + 10 =
// 86 when open, which leaves 10 above the header's top at 76, and 36 when closed.
Vec2 Measure(uint32_t item, const MotdItem& motd) {
    Vec2 header = Measured(item, ACT_MOTD_ENTRY_CHILD_HEADER);
    Vec2 size = {header.x, header.y + 2 * EDGE};
    if (motd.m_expanded)
        size.y += Measured(item, ACT_MOTD_ENTRY_CHILD_BODY).y + EDGE;
    return size;
}

}  // namespace

uint32_t ActMotdEntryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    uint32_t item = hdr->frameId;
    // The frame's parameter slot owns the MotdItem from creation to destruction.
    auto* motd = hdr->param ? static_cast<MotdItem*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // The slot is filled before EntryCreate runs, because an entry that starts expanded asks
        // for a layout there, and the layout and measure cases dereference the item.
        motd = MemNewObject<MotdItem>(__FILE__, __LINE__);
        *hdr->param = motd;
        // The data points to the create parameter, which is itself a pointer to the entry, hence
        // the two dereferences.
        EntryCreate(item, motd, **static_cast<const MotdEntry* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the delete so that it does not keep a dangling pointer while
        // FrameDefProc finishes the message.
        MemDeleteObject(motd);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_NOTIFY:
        EntryOnNotify(item, motd, *static_cast<const FrameNotifyRecord*>(data));
        return 0;
    case FRAME_MSG_LAYOUT: {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        EntryLayout(item, *motd, layout.clientWidth, layout.clientHeight);
        break;
    }
    case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = Measure(item, *motd); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
