// What the two rename dialogs share: their record, the buttons and the name entry, the request,
// its reply, and the top-down stacking of their children.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"

// The style of the dialogs' plain controls.
const uint32_t RENAME_CONTROL_STYLE = 0x300;

enum CharRenameChild : uint32_t {
    RENAME_CHILD_CANCEL = 0,
    RENAME_CHILD_ACCEPT = 1,
    RENAME_CHILD_WAIT = 2,
    RENAME_CHILD_ERROR = 3,
};

struct CharRenameDialog {
    wchar_t m_oldCharacterName[GC_CHARACTER_NAME_CHARS];
    // {old name, new name} as the parent is told.
    wchar_t m_renamed[2 * GC_CHARACTER_NAME_CHARS];
    uint32_t m_entryCode;
    // The event answering the request; it also names the request.
    uint32_t m_replyEvent;
};

// Makes the record from the create parameter (a pointer to a pointer to the old name), with the
// name entry of child code `entryCode`, and subscribes the dialog to the request's reply.
void CharRenameCreate(const FrameMsgHdr* hdr, void* data, uint32_t entryCode, uint32_t replyEvent);
void CharRenameDestroy(const FrameMsgHdr* hdr);
CharRenameDialog* CharRenameGet(const FrameMsgHdr* hdr);

void CharRenameCreateButtons(uint32_t dialog);
// The name entry control, for a character name.
uint32_t CharRenameCreateEntry(uint32_t dialog, uint32_t code);

// Whether the name entry holds a name, other than the old one (case-sensitive).
bool CharRenameHasNewName(uint32_t dialog, const CharRenameDialog& rename);
// Cancel while the dialog is enabled, accept while it is and `acceptable` holds; the name entry
// follows the dialog.
void CharRenameEnableControls(uint32_t dialog, const CharRenameDialog& rename, bool acceptable);

// Takes the new name from the name entry and sends the request behind the server-wait box.
void CharRenameSend(uint32_t dialog, CharRenameDialog* rename);
// The cancel button and the wait box's button; answers whether the notification was theirs.
bool CharRenameOnNotify(uint32_t dialog, const FrameNotifyRecord& note);
void CharRenameOnApp(uint32_t dialog, CharRenameDialog* rename, const FrameMsgApp& app);

// The children from the top down, either placed (layout) or only measured, each at the top left
// of what is left and taking its height off.
class CCharRenameStack {
public:
    // Measuring: the offered size, the width at most the dialogs' widest.
    CCharRenameStack(uint32_t dialog, const FrameMsgMeasure& measure);
    // Placing: the client size.
    CCharRenameStack(uint32_t dialog, const FrameMsgLayout& layout);

    // The child, `indent` in from the left, its width ruled by `widthRule` (a FRAME_MARGINS_WIDTH*
    // bit, or 0) and `width`; answers its height.
    float Put(uint32_t code, float indent, uint32_t widthRule, float width);
    // What Put answers, taken off the top.
    void Take(float height);
    void Child(uint32_t code) { Take(Put(code, 0, 0, 0)); }
    void Child(uint32_t code, float width) { Take(Put(code, 0, FRAME_MARGINS_WIDTH, width)); }
    // A line of the font's height, times `lines`.
    void Gap(float lines) { Take(lines * m_fontHeight); }
    // Accept and cancel side by side, each at least the row's minimum wide.
    void Buttons();
    // Answers a measure.
    void Answer(const FrameMsgMeasure& measure) const { *measure.result = m_occupied; }

private:
    uint32_t m_dialog;
    bool m_measuring;
    float m_fontHeight;
    MathRect m_margins;
    Vec2 m_occupied = {0, 0};
    // The width of the last child put.
    float m_lastWidth = 0;
};
