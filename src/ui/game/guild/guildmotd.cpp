// The message-of-the-day panel of the guild status page (guildstatus.h).
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctledit.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildstatus.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlbtn.h"
#include "ui/uiforms.h"

namespace {

// Shows the guild's message of the day with its author and lets officers replace it. The panel has
// no fields of its own: whether an edit is in progress is read from the cancel button, which
// UpdateButtons enables and disables. Clicks and the field's enter and escape lead to
// StartEditing, Submit or Cancel, and each of these sets the buttons, the field and the author
// line together. Changes of rank or message from the guild client arrive in OnMessage, which
// consults the same edit state before it touches the field.
const uint32_t MOTD_TITLE_STYLE = 0x80000;
const uint32_t MOTD_AUTHOR_STYLE = 0xC8000;
const uint32_t MOTD_MESSAGE_STYLE = 0x2E0000;
const uint32_t MOTD_BUTTON_STYLE = UI_CTL_BTN_STYLE_ART;

const uint32_t TEXT_MOTD_TITLE = 580;
const uint32_t TEXT_MOTD_AUTHOR = 579;
const uint32_t TEXT_MOTD_EDITING = 578;
const uint32_t TEXT_MOTD_EMPTY = 0;

struct MotdButton {
    uint32_t code;
    uint32_t text;
    const wchar_t* name;
};
// Drives both the creation in OnCreate and the loop in UpdateButtons, so a button added here is
// covered by both.
const MotdButton MOTD_BUTTONS[] = {
    {GUILD_MOTD_CHILD_EDIT, 18, L"BtnEdit"},
    {GUILD_MOTD_CHILD_CANCEL, 24, L"BtnCancel"},
    {GUILD_MOTD_CHILD_SUBMIT, 23, L"BtnSubmit"},
};

// The message of the day is no guild transaction: the guild client's refusal names none.
const uint32_t MOTD_TRANSACTION = 0;

class GuildMotd : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // The enabled cancel button is the only record of an edit in progress. Since UpdateButtons
    // enables it for officers alone, this is false for other players even after
    // UpdateButtons(true).
    bool IsEditing() const { return FrameIsEnabled(Child(GUILD_MOTD_CHILD_CANCEL)); }
    void UpdateButtons(bool editing) const;
    void ShowMessage(bool editing) const;
    void SetAuthor(const wchar_t* author) const;
    void StartEditing() const;
    void Cancel() const;
    void Submit() const;
    void OnNotify(const FrameNotifyRecord& note) const;
};

// The children come first, because the calls that follow look them up by code to set their state
// and texts.
void GuildMotd::OnCreate(void*) {
    uint32_t title =
        FrameCreate(m_frameId, MOTD_TITLE_STYLE, GUILD_MOTD_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetTextStyle(title, GUILD_TEXT_STYLE_TITLE);
    CtlTextSetCodedText(title, TextEncode(TEXT_MOTD_TITLE));
    FrameCreate(m_frameId, MOTD_AUTHOR_STYLE, GUILD_MOTD_CHILD_AUTHOR, CtlTextProc, nullptr, L"TxtAuthor");
    uint32_t message = FrameCreate(m_frameId, MOTD_MESSAGE_STYLE, GUILD_MOTD_CHILD_MESSAGE, GmCtlEditReleaseFocusProc,
                                   nullptr, L"EditMessage");
    // Submit sizes its buffer with the same constant, so the two limits must change together.
    CtlEditSetMaxCharCount(message, GUILD_MOTD_CHARS);
    for (const MotdButton& button : MOTD_BUTTONS) {
        uint32_t frame = FrameCreate(m_frameId, MOTD_BUTTON_STYLE, button.code, UiCtlBtnProc, nullptr, button.name);
        CtlBtnSetCodedText(frame, TextEncode(button.text));
    }
    UpdateButtons(false);
    ShowMessage(false);
    SetAuthor(GuildCliGetMotdAuthor());
    FrameSubscribe(m_frameId, UI_MSG_GUILD_MOTD_CHANGED);
    FrameSubscribe(m_frameId, UI_MSG_GUILD_RANK_CHANGED);
    FrameLoadForm(m_frameId, UI_FORM_GUILD_MOTD);
}

// Officers see the three buttons: edit outside editing, cancel and submit while editing.
void GuildMotd::UpdateButtons(bool editing) const {
    // The ranks are compared by order, so those above officer count as well.
    bool officer = GuildCliGetPlayerRank() >= GUILD_STATUS_OFFICER;
    for (const MotdButton& button : MOTD_BUTTONS) {
        uint32_t frame = Child(button.code);
        FrameShow(frame, officer);
        // The comparison enables edit or the other two, never both. With editing false, edit gives
        // false == false and is enabled, while cancel gives false == true and is disabled; with
        // editing true it is the reverse.
        FrameEnable(frame, officer && editing == (button.code != GUILD_MOTD_CHILD_EDIT));
    }
    FrameInvalidateLayout(m_frameId);
}

// Loads the message the guild client holds, which replaces whatever was typed. Cancel relies on
// this to drop the changes, and an edit starts from the current message.
void GuildMotd::ShowMessage(bool editing) const {
    uint32_t message = Child(GUILD_MOTD_CHILD_MESSAGE);
    CtlEditSetText(message, GuildCliGetMotd());
    CtlEditSetReadOnly(message, !editing);
    if (editing)
        FrameSetFocus(message);
}

// A null or empty author gives TEXT_MOTD_EMPTY instead of an author line with a gap in it.
void GuildMotd::SetAuthor(const wchar_t* author) const {
    const wchar_t* text = author && author[0]
                              ? TextEncodeArgs(TEXT_MOTD_AUTHOR, TEXT_PARAM_STR1, author, TEXT_PARAM_END)
                              : TextEncode(TEXT_MOTD_EMPTY);
    CtlTextSetCodedText(Child(GUILD_MOTD_CHILD_AUTHOR), text);
}

void GuildMotd::StartEditing() const {
    // Enables cancel first, which makes IsEditing true and keeps later message changes out of the
    // field.
    UpdateButtons(true);
    ShowMessage(true);
    CtlTextSetCodedText(Child(GUILD_MOTD_CHILD_AUTHOR), TextEncode(TEXT_MOTD_EDITING));
}

void GuildMotd::Cancel() const {
    UpdateButtons(false);
    ShowMessage(false);
    // Replaces the editing text that StartEditing put in the author line.
    SetAuthor(GuildCliGetMotdAuthor());
}

// The field keeps what was sent and names the player as its author until the server's answer
// brings the stored message.
void GuildMotd::Submit() const {
    uint32_t message = Child(GUILD_MOTD_CHILD_MESSAGE);
    wchar_t text[GUILD_MOTD_CHARS];
    // Copied out before the state changes, as the text is needed for sending and for the choice of
    // author below.
    CtlEditGetText(message, text, GUILD_MOTD_CHARS);
    GuildCliSetMotd(text, MOTD_TRANSACTION);
    // Ends the edit state, so that OnMessage accepts the changed message when it arrives.
    UpdateButtons(false);
    // Sets the flag directly, because ShowMessage(false) would also reload the guild client's
    // message over the text just sent.
    CtlEditSetReadOnly(message, true);
    // An emptied message names no author.
    SetAuthor(text[0] ? GuildCliGetMemberName() : nullptr);
    FrameSetFocus(0);
}

void GuildMotd::OnNotify(const FrameNotifyRecord& note) const {
    if (note.childCode == GUILD_MOTD_CHILD_MESSAGE) {
        // Enter and escape press the buttons instead of calling the methods, so keyboard and mouse
        // share one way to Submit and Cancel.
        if (note.notifyId == CTLEDIT_NOTIFY_ENTER)
            CtlBtnPress(Child(GUILD_MOTD_CHILD_SUBMIT));
        else if (note.notifyId == CTLEDIT_NOTIFY_ESCAPE)
            CtlBtnPress(Child(GUILD_MOTD_CHILD_CANCEL));
        return;
    }
    if (note.notifyId != CTLBTN_NOTIFY_CLICK)
        return;
    switch (note.childCode) {
    case GUILD_MOTD_CHILD_EDIT:
        StartEditing();
        break;
    case GUILD_MOTD_CHILD_CANCEL:
        Cancel();
        break;
    case GUILD_MOTD_CHILD_SUBMIT:
        Submit();
        break;
    default:
        break;
    }
}

bool GuildMotd::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case UI_MSG_GUILD_RANK_CHANGED:
        // A player no longer an officer loses an edit in progress.
        if (*static_cast<const uint32_t*>(data) < GUILD_STATUS_OFFICER)
            CtlBtnPress(Child(GUILD_MOTD_CHILD_CANCEL));
        // The edit state is read before the buttons change, so an officer who stays one keeps the
        // edit. A player just promoted is not editing and gets the edit button enabled.
        UpdateButtons(IsEditing());
        break;
    case UI_MSG_GUILD_MOTD_CHANGED:
        // Another officer's message does not overwrite an edit in progress.
        if (!IsEditing()) {
            // Text and author are taken from the message itself. When it is skipped during an
            // edit, Cancel later fetches what the guild client holds by then.
            const auto& motd = *static_cast<const GuildCliUiMotd*>(data);
            CtlEditSetText(Child(GUILD_MOTD_CHILD_MESSAGE), motd.motd);
            SetAuthor(motd.author);
        }
        break;
    case FRAME_MSG_NOTIFY:
        OnNotify(*static_cast<const FrameNotifyRecord*>(data));
        break;
    default:
        break;
    }
    return false;
}

}  // namespace

uint32_t GuildMotdProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildMotd>(hdr, data, result);
}
