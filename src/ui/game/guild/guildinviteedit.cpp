// The invite editor of guildinvite.h.
#include "base/rtl/assertion.h"
#include "client/guild/guildcli.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctldlgmsg.h"
#include "engine/controls/ctledit.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/gmgold.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildtrans.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uiconfirm.h"
#include "ui/uictlskins.h"
#include "ui/uierror.h"
#include "ui/uiforms.h"

namespace {

const uint32_t NAME_STYLE = 0x92E000;
const uint32_t GOLD_STYLE = GM_GOLD_STYLE_FROM_LEFT | GM_GOLD_STYLE_AFFORD_CARRIED;
const uint32_t EDIT_CONFIRM_STYLE = 0x254030;

// What sets one invitation kind apart from another. The editor's code has no branches on the kind;
// it reads its row instead.
struct InviteDef {
    uint32_t cost;
    uint32_t noGoldText;
    // Both the edit field's limit and the size passed when the name is read. It must not exceed
    // GUILD_NAME_CHARS, the size of the buffers ReadName fills.
    uint32_t nameChars;
    GuildTransType transaction;
    uint32_t confirmText;
};

// Indexed by GUILD_INVITE_KIND_*, so the rows must stay in that order: alliance, guest, member.
// The assertion below checks their number, not their order.
const InviteDef s_inviteDef[] = {
    {1000, 28231, GUILD_NAME_CHARS, GUILD_TRANS_INVITE_ALLIANCE, 523},
    {100, 28232, GUILD_MEMBER_NAME_CHARS, GUILD_TRANS_INVITE_GUEST, 524},
    {100, 28233, GUILD_MEMBER_NAME_CHARS, GUILD_TRANS_INVITE_MEMBER, 525},
};
static_assert(sizeof(s_inviteDef) / sizeof(s_inviteDef[0]) == GUILD_INVITE_KINDS, "one row per invitation kind");

// An invitation passes through fixed steps: typing enables the invite button, a click or Enter
// leads to CheckAndConfirm, and that opens either the missing-gold dialog or the question. A yes
// to the question calls Send, which issues the guild transaction and resets the field.
class GuildInviteEdit : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    // Valid only once OnCreate has set the type; until then the index lies one past the last row.
    const InviteDef& Def() const { return s_inviteDef[m_inviteType]; }
    // The typed name, cut to the row's length.
    void ReadName(wchar_t (&name)[GUILD_NAME_CHARS]) const;
    void CheckAndConfirm();
    void Send();

    uint32_t m_inviteType = GUILD_INVITE_KINDS;
};

void GuildInviteEdit::OnCreate(void* createParam) {
    m_inviteType = uint32_t(uintptr_t(createParam));
    ASSERT_MSG(m_inviteType < GUILD_INVITE_KINDS, "(unsigned)inviteType < arrsize(s_inviteDef)");
    uint32_t invite = FrameCreate(m_frameId, 0, GUILD_INVITE_EDIT_CHILD_INVITE, UiCtlPlusBtnProc, nullptr, L"BtnInvite");
    // Starts disabled because the field is empty; the field's change notification enables it.
    FrameEnable(invite, false);
    uint32_t name = FrameCreate(m_frameId, NAME_STYLE, GUILD_INVITE_EDIT_CHILD_NAME, GmCtlEditReleaseFocusProc, nullptr,
                                L"EditInvite");
    CtlEditSetMaxCharCount(name, Def().nameChars);
    // A row without a cost gets no gold display, and the form loaded below has to match that
    // choice.
    if (Def().cost) {
        uint32_t gold = FrameCreate(m_frameId, GOLD_STYLE, GUILD_INVITE_EDIT_CHILD_GOLD, GmGoldProc, nullptr, L"Gold");
        FrameSendMessage(gold, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(Def().cost)), nullptr);
    }
    FrameLoadForm(m_frameId, Def().cost ? UI_FORM_GUILD_INVITE_EDIT : UI_FORM_GUILD_INVITE_EDIT_NO_GOLD);
}

void GuildInviteEdit::ReadName(wchar_t (&name)[GUILD_NAME_CHARS]) const {
    CtlEditGetText(Child(GUILD_INVITE_EDIT_CHILD_NAME), name, Def().nameChars);
}

// Decides what an invite click leads to. With 999 gold against 1000 it opens the dialog naming 1
// as missing and stops; with 1000 or more it asks for confirmation.
void GuildInviteEdit::CheckAndConfirm() {
    // Dialogs from an earlier try go first, so the two never stand side by side and their child
    // codes are free again.
    for (uint32_t code : {GUILD_INVITE_EDIT_CHILD_NO_GOLD, GUILD_INVITE_EDIT_CHILD_CONFIRM}) {
        if (uint32_t dialog = Child(code))
            FrameDestroy(dialog);
    }
    wchar_t name[GUILD_NAME_CHARS] = {};
    ReadName(name);
    int64_t gold = ItemCliGetGold();
    // Compared as signed 64-bit values, so the shortfall computed below is positive.
    if (gold < int64_t(Def().cost)) {
        const wchar_t* missing = ItemCliFormatGold(uint32_t(int64_t(Def().cost) - gold), 0);
        UiMsgDialogCreate(m_frameId, GUILD_INVITE_EDIT_CHILD_NO_GOLD,
                          TextEncodeArgs(Def().noGoldText, TEXT_PARAM_SEG1, missing, TEXT_PARAM_STR2, name, TEXT_PARAM_END),
                          false, false);
        return;
    }
    // A row with no cost, or with TEXTSTRS in place of a confirmation text, skips the question and
    // sends at once.
    if (!Def().cost || Def().confirmText == TEXTSTRS) {
        Send();
        return;
    }
    UiConfirmCreate(m_frameId, GUILD_INVITE_EDIT_CHILD_CONFIRM, EDIT_CONFIRM_STYLE,
                    TextEncodeArgs(Def().confirmText, TEXT_PARAM_SEG1, ItemCliFormatGold(Def().cost, 0),
                                   TEXT_PARAM_STR2, name, TEXT_PARAM_END));
}

// Reads the name from the field into a local buffer and issues the transaction before clearing the
// field; cleared first, the name would be lost. The button is disabled here explicitly to match
// the empty field.
void GuildInviteEdit::Send() {
    wchar_t name[GUILD_NAME_CHARS] = {};
    ReadName(name);
    const GuildTransOperand operand = {name, 0};
    GuildTransMgrIssue(Def().transaction, &operand, name);
    CtlEditSetText(Child(GUILD_INVITE_EDIT_CHILD_NAME), L"");
    FrameEnable(Child(GUILD_INVITE_EDIT_CHILD_INVITE), false);
}

bool GuildInviteEdit::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    if (hdr->msgId != FRAME_MSG_NOTIFY)
        return false;
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    switch (note.childCode) {
    case GUILD_INVITE_EDIT_CHILD_NAME:
        // The button follows the length of the text, so an emptied field disables it again. Enter
        // presses the button instead of calling CheckAndConfirm, which gives it the same path, and
        // the same disabled state, as a click.
        if (note.notifyId == CTLEDIT_NOTIFY_CHANGED)
            FrameEnable(Child(GUILD_INVITE_EDIT_CHILD_INVITE), CtlEditGetTextLength(Child(GUILD_INVITE_EDIT_CHILD_NAME)) != 0);
        else if (note.notifyId == CTLEDIT_NOTIFY_ENTER)
            FrameSendMessage(Child(GUILD_INVITE_EDIT_CHILD_INVITE), CTLBTN_MSG_PRESS, nullptr, nullptr);
        break;
    case GUILD_INVITE_EDIT_CHILD_INVITE:
        if (note.notifyId == CTLBTN_NOTIFY_CLICK)
            CheckAndConfirm();
        break;
    case GUILD_INVITE_EDIT_CHILD_CONFIRM:
        // Any other answer leaves the name in the field and sends nothing.
        if (note.notifyId == DLGMSG_NOTIFY_BUTTON_6)
            Send();
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildInviteEditProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildInviteEdit>(hdr, data, result);
}
