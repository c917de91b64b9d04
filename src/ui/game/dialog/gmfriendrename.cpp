// The rename dialog of the friends window (gmfriendsint.h): a new name for a friend or ignored
// entry, checked as chat text while it is typed, and the server's answer.
#include <cstring>

#include "base/rtl/str.h"
#include "client/chat/chatcli.h"
#include "client/comm/commcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctllayout.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/services/gamechat.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/dialog/gmfriends.h"
#include "ui/game/dialog/gmfriendsint.h"
#include "ui/uictlbtn.h"
#include "ui/uictledit.h"

namespace {

// Takes a friend entry, lets the player type a new name and sends it under the entry's current id.
// Each edit runs Check, which compares the typed text with its checked form, marks the differences
// and switches OK and the warning. Send locks the controls until the result message arrives:
// success destroys the dialog, a refusal unlocks the input and shows the reason. The layout
// depends on whether the warning is shown, so code that shows or hides it later also invalidates
// the layout.
const uint32_t RENAME_OK_STYLE = 0x224000;
const uint32_t RENAME_CANCEL_STYLE = 0x222000;
const uint32_t RENAME_OLD_NAME_STYLE = 0x200000;
const uint32_t RENAME_NEW_NAME_STYLE = 0x220000;
const uint32_t RENAME_WARNING_STYLE = 0x300;
const uint32_t RENAME_WARNING_COLOR = 0xFFFC423B;

const uint32_t TEXT_RENAME_OK = 445;
const uint32_t TEXT_RENAME_CANCEL = 444;
const uint32_t TEXT_RENAME_OLD_LABEL = 87531;
const uint32_t TEXT_RENAME_NEW_LABEL = 87532;
const uint32_t TEXT_RENAME_NOT_ALLOWED = 715;
const uint32_t TEXT_RENAME_FILTERED = 1275;

const uint32_t RENAME_CHECK_UNRESTRICTED = 1;
const uint32_t RENAME_FILTER_LEVEL = 1;

const float RENAME_NAME_WIDTH = 250;
const float RENAME_BUTTON_WIDTH = 110;

class FriendRename : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        // The parameter is required and is read without a null test. Name and guid are copied, so
        // the dialog does not hold on to the caller's entry.
        const FriendEntry& entry = *static_cast<const FriendEntry*>(createParam);
        StrCopy(m_friendName, entry.friendName, FRIEND_NAME_CHARS);
        std::memcpy(m_guid, entry.userGuid, FRIEND_GUID_BYTES);
        m_layout.SetFrame(m_frameId);
        const uint32_t ok = FrameCreate(m_frameId, RENAME_OK_STYLE, GM_FRIEND_RENAME_CHILD_OK, UiCtlBtnProc,
                                        const_cast<wchar_t*>(TextEncode(TEXT_RENAME_OK)), nullptr);
        // The new name starts empty, so OK waits for Check to enable it.
        FrameEnable(ok, false);
        FrameCreate(m_frameId, RENAME_CANCEL_STYLE, GM_FRIEND_RENAME_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_RENAME_CANCEL)), nullptr);
        CreateLabel(GM_FRIEND_RENAME_CHILD_OLD_LABEL, TEXT_RENAME_OLD_LABEL);
        const uint32_t oldName = FrameCreate(m_frameId, RENAME_OLD_NAME_STYLE, GM_FRIEND_RENAME_CHILD_OLD_NAME, UiCtlEditProc,
                                             nullptr, nullptr);
        CtlEditSetReadOnly(oldName, true);
        CtlEditSetText(oldName, m_friendName);
        CreateLabel(GM_FRIEND_RENAME_CHILD_NEW_LABEL, TEXT_RENAME_NEW_LABEL);
        const uint32_t newName = FrameCreate(m_frameId, RENAME_NEW_NAME_STYLE, GM_FRIEND_RENAME_CHILD_NEW_NAME, UiCtlEditProc,
                                             nullptr, nullptr);
        CtlEditSetMaxCharCount(newName, FRIEND_NAME_CHARS);
        const uint32_t warning = FrameCreate(m_frameId, RENAME_WARNING_STYLE, GM_FRIEND_RENAME_CHILD_WARNING, CtlTextProc,
                                             nullptr, nullptr);
        CtlTextSetColor(warning, RENAME_WARNING_COLOR);
        // Hidden from the start, as BuildLayout makes room for the warning when it is shown.
        FrameShow(warning, false);
        FrameSubscribe(m_frameId, UI_MSG_FRIEND_RENAME_RESULT);
        FrameSetFocus(newName);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        // OnResult may have destroyed this object, so the call returns at once without using a
        // member.
        case UI_MSG_FRIEND_RENAME_RESULT: OnResult(*static_cast<const FriendRenameResult*>(data)); return false;
        // Everything else is offered to the layout, which gets BuildLayout as the callback that
        // fills it.
        default: return GmDlgLayoutAnswer(m_layout, hdr, data, answer, [this] { BuildLayout(); });
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateLabel(uint32_t code, uint32_t text) {
        const uint32_t label = FrameCreate(m_frameId, 0, code, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(label, TextEncode(text));
    }

    void OnNotify(const FrameNotifyRecord& note) {
        if (note.childCode == GM_FRIEND_RENAME_CHILD_NEW_NAME && note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            Check();
        // An edit notification ends here; the buttons below react to clicks alone.
        if (note.notifyId != CTLBTN_NOTIFY_CLICK)
            return;
        if (note.childCode == GM_FRIEND_RENAME_CHILD_OK)
            Send();
        else if (note.childCode == GM_FRIEND_RENAME_CHILD_CANCEL)
            FrameDestroy(m_frameId);
    }

    // Characters the chat rules or the word filter change are marked, and OK waits for a name
    // that passes both.
    void Check() {
        const uint32_t edit = Child(GM_FRIEND_RENAME_CHILD_NEW_NAME);
        wchar_t text[FRIEND_NAME_CHARS] = {};
        CtlEditGetText(edit, text, FRIEND_NAME_CHARS);
        wchar_t checked[FRIEND_NAME_CHARS] = {};
        uint32_t failures = 0;
        // Validation writes its version of the text to checked and the filter then works on that
        // copy, so text keeps what was typed and one comparison covers both.
        GameChatTextValidate(checked, text, FRIEND_NAME_CHARS, uint32_t(GcGetTerritory()), RENAME_CHECK_UNRESTRICTED,
                             &failures);
        ChatCliFilterText(checked, RENAME_FILTER_LEVEL);
        const uint32_t length = uint32_t(StrLen(text));
        const uint32_t checkedLength = uint32_t(StrLen(checked));
        uint32_t marks[FRIEND_NAME_CHARS] = {};
        bool changed = false;
        for (uint32_t i = 0; i < length; ++i) {
            // The comparison goes by position, and characters past the end of the checked text
            // count as changed. If "abcd" comes back as "ab", the marks are 0, 0, 1, 1; if it
            // comes back as "acd", they are 0, 1, 1, 1.
            marks[i] = i >= checkedLength || checked[i] != text[i];
            changed |= marks[i] != 0;
        }
        const uint32_t ok = Child(GM_FRIEND_RENAME_CHILD_OK);
        const uint32_t warning = Child(GM_FRIEND_RENAME_CHILD_WARNING);
        if (!changed) {
            CtlEditSetMarks(edit, 0, nullptr);
            FrameShow(warning, false);
            m_warnedFailures = false;
            // Empty text has nothing to mark and arrives here too, so the length decides whether
            // OK opens.
            FrameEnable(ok, length != 0);
            FrameInvalidateLayout(m_frameId);
            return;
        }
        CtlEditSetMarks(edit, length, marks);
        FrameEnable(ok, false);
        // A warning that already reports a validation failure stays as it is while failures go on,
        // so it is not rebuilt with each key. A filter warning is rebuilt on each change.
        if (FrameIsShown(warning) && m_warnedFailures && failures)
            return;
        m_warnedFailures = failures != 0;
        // What the player typed goes into the warning as the check left it when it holds a
        // character a text parameter cannot carry.
        const wchar_t* shown = TextLiteralUnfit(text) ? checked : text;
        // Validation comes before the filter: if both changed the text, the player sees the "not
        // allowed" message.
        ShowWarning(TextEncodeArgs(failures ? TEXT_RENAME_NOT_ALLOWED : TEXT_RENAME_FILTERED, TEXT_PARAM_STR1, shown, TEXT_PARAM_END));
    }

    void ShowWarning(const wchar_t* coded) {
        const uint32_t warning = Child(GM_FRIEND_RENAME_CHILD_WARNING);
        CtlTextSetCodedText(warning, coded);
        FrameShow(warning, true);
        // The warning takes up space in the column, so the rows below it must be placed again.
        FrameInvalidateLayout(m_frameId);
    }

    void EnableInput(bool enable) {
        // OK is not switched here. After a refusal it stays off until the next edit runs Check.
        FrameEnable(Child(GM_FRIEND_RENAME_CHILD_NEW_NAME), enable);
        FrameEnable(Child(GM_FRIEND_RENAME_CHILD_CANCEL), enable);
    }

    void Send() {
        // Looked up again by guid, since the entry may have left the table while the dialog was
        // open; in that case nothing is sent and the dialog stays open.
        const FriendEntry* entry = FriendCliFindByGuid(m_guid);
        if (!entry)
            return;
        wchar_t text[FRIEND_NAME_CHARS] = {};
        CtlEditGetText(Child(GM_FRIEND_RENAME_CHILD_NEW_NAME), text, FRIEND_NAME_CHARS);
        // Locked before the request goes out, so a second click cannot send it twice and Cancel
        // waits for the answer.
        EnableInput(false);
        FrameEnable(Child(GM_FRIEND_RENAME_CHILD_OK), false);
        FriendCliRename(entry->id, text);
    }

    void OnResult(const FriendRenameResult& result) {
        // A result of 0 means success; other values are status codes that are turned into a text
        // below.
        if (!result.result) {
            // The object goes with the frame: nothing of it may be touched after this.
            FrameDestroy(m_frameId);
            return;
        }
        EnableInput(true);
        // The warning now holds the server's text. With the flag still set, the early return in
        // Check could keep that text over a new validation failure.
        m_warnedFailures = false;
        ShowWarning(TextEncodeArgs(CommCliGetStatusTextId(result.result), TEXT_PARAM_STR1, result.friendName,
                                   TEXT_PARAM_END));
    }

    void AddNameRow(uint32_t label, uint32_t edit) {
        m_layout.AddFrame(label, 0, 0, true);
        m_layout.AddMargin(1, 0, 0);
        // The width is capped at 250; the 0 belongs to the height.
        m_layout.AddFrame(edit, 0, 0, true)->SetMaxDims({RENAME_NAME_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
    }

    void BuildLayout() {
        // The layout is built anew on each call, so rows from a former state must go first.
        m_layout.Clear();
        m_layout.BeginColumn(0, 0, true);
        AddNameRow(GM_FRIEND_RENAME_CHILD_OLD_LABEL, GM_FRIEND_RENAME_CHILD_OLD_NAME);
        m_layout.AddMargin(10, 0, 0);
        AddNameRow(GM_FRIEND_RENAME_CHILD_NEW_LABEL, GM_FRIEND_RENAME_CHILD_NEW_NAME);
        // The gap above the buttons is 15 without a warning; with one it is 4, the warning and 4
        // more.
        if (FrameIsShown(Child(GM_FRIEND_RENAME_CHILD_WARNING))) {
            m_layout.AddMargin(4, 0, 0);
            m_layout.AddFrame(GM_FRIEND_RENAME_CHILD_WARNING, 0, 0, true)
                ->SetMaxDims({RENAME_NAME_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
            m_layout.AddMargin(4, 0, 0);
        } else {
            m_layout.AddMargin(15, 0, 0);
        }
        m_layout.BeginRow(0, 0, true);
        m_layout.AddFrame(GM_FRIEND_RENAME_CHILD_OK, 0, 0, true)->SetMaxDims({RENAME_BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        m_layout.AddMargin(5, 0, 0);
        m_layout.AddFrame(GM_FRIEND_RENAME_CHILD_CANCEL, 0, 0, true)
            ->SetMaxDims({RENAME_BUTTON_WIDTH, 0}, Ui::CLayout::DIMS_MIN);
        // Closes the button row; the next call closes the column around it.
        m_layout.EndGroup();
        m_layout.EndGroup();
    }

    Ui::CLayout m_layout;
    wchar_t m_friendName[FRIEND_NAME_CHARS] = {};
    // Identifies the entry across table changes, where a kept pointer might not.
    uint8_t m_guid[FRIEND_GUID_BYTES] = {};
    // True while the shown warning comes from failed validation, false for a filter warning, a
    // server answer or no warning.
    bool m_warnedFailures = false;
};

}  // namespace

uint32_t GmFriendRenameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FriendRename, CtlDefDlgProc>(hdr, data, result);
}
