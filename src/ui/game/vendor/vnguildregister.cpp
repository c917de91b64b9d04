// The guild registration page of vnguildregister.h.
#include "ui/game/vendor/vnguildregister.h"

#include <algorithm>

#include "client/char/cli/chcliapi.h"
#include "client/guild/guildcli.h"
#include "client/item/itemcliui.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/gmgold.h"
#include "ui/game/vendor/vnguildrequest.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vntransacterror.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uierror.h"

namespace vnguildregister {

// Lets a player without a guild pay to found one, or tells a member which guild they are in.
// Creation reads the price from the offer and builds one of the two views, and the mode records
// which one stands. In the form, a change of the entries or of the gold leads to Update, which
// decides whether the action is allowed. Register then reads the entries and sends the request;
// success closes the page, and a refusal lets the player try again.
const TextId TEXT_MEMBER = 1032, TEXT_REGISTER = 35, TEXT_CANCEL = 967;
const uint32_t RESULT_NAME_TAKEN = 14;
const uint32_t CHILD_STYLE = 0x20100, MEMBER_TEXT_STYLE = 0x100;
const float WIDTH = 420, HEIGHT = 420, LINE = 24, BUTTON_WIDTH = 110, GOLD_WIDTH = 140;

// The mode goes from uninitialized to member or form, and from member by way of uninitialized to
// form. A form never turns into the member's text: when the player's guild arrives, the page
// closes instead.
enum Mode { MODE_UNINITIALIZED, MODE_MEMBER, MODE_FORM };

class VnGuildRegister : public VnPage {
public:
    VnGuildRegister()
        : VnPage(CHAR_TRANSACTION_GUILD_REGISTER, VN_GUILD_REGISTER_CHILD_ERROR, VN_GUILD_REGISTER_CHILD_REGISTER, 0) {}

    void OnCreate(void* data) override {
        // The price is kept for a member too, since GuildChanged may set up the form later from
        // this same offer.
        m_price = BeginPage(data)->word;
        if (GuildCliGetPlayerGuild())
            ShowMember();
        else
            SetupForm();
    }

    bool OnPageMessage(const FrameMsgHdr* hdr, void*, void*) override {
        switch (hdr->msgId) {
        case UI_MSG_GUILD_PLAYER_GUILD: FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr); return true;
        case UI_MSG_GUILD_CHANGED: GuildChanged(); return true;
        case UI_MSG_ITEM_GOLD_CHANGED: Update(); return true;
        default: return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        switch (note.childCode) {
        case VN_GUILD_REGISTER_CHILD_REGISTER:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                Register();
            break;
        case VN_GUILD_REGISTER_CHILD_CANCEL:
            if (note.notifyId == CTLBTN_NOTIFY_CLICK)
                FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr);
            break;
        case VN_GUILD_REGISTER_CHILD_ENTRY:
            if (note.notifyId == VN_GUILD_REGISTER_ENTRY_NOTIFY_CHANGED)
                Update();
            break;
        default: break;
        }
    }

    // The entry fills the page above the price and the buttons; a member's text fills it all.
    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float width = layout.clientWidth, height = layout.clientHeight;
        // Heights count from the bottom, so the buttons are the lowest row. At a height of 420 the
        // price starts at 30 and the entry takes the 360 above 60; the member's text starts at 36,
        // as it has no price to clear.
        FrameSetRect(Child(VN_GUILD_REGISTER_CHILD_CANCEL), Vec2{0, 0}, Vec2{BUTTON_WIDTH, LINE});
        if (m_mode == MODE_MEMBER) {
            FrameSetRect(Child(VN_GUILD_REGISTER_CHILD_MEMBER_TEXT), Vec2{0, LINE * 1.5f},
                         Vec2{width, std::max(height - LINE * 1.5f, 0.0f)});
            return;
        }
        FrameSetRect(Child(VN_GUILD_REGISTER_CHILD_REGISTER), Vec2{width - BUTTON_WIDTH, 0}, Vec2{BUTTON_WIDTH, LINE});
        FrameSetRect(Child(VN_GUILD_REGISTER_CHILD_PRICE), Vec2{width - GOLD_WIDTH, LINE * 1.25f},
                     Vec2{GOLD_WIDTH, LINE});
        FrameSetRect(Child(VN_GUILD_REGISTER_CHILD_ENTRY), Vec2{0, LINE * 2.5f},
                     Vec2{width, std::max(height - LINE * 2.5f, 0.0f)});
    }

    void OnMeasure(void* data) override { *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{WIDTH, HEIGHT}; }

private:
    // The player belongs to a guild: only its name and a way out.
    void ShowMember() {
        m_mode = MODE_MEMBER;
        const uint32_t frame = ThisFrame();
        const wchar_t* guild = GuildCliGuildGetName(0);
        const uint32_t text =
            FrameCreate(frame, MEMBER_TEXT_STYLE, VN_GUILD_REGISTER_CHILD_MEMBER_TEXT, CtlTextProc, nullptr, nullptr);
        CtlTextSetCodedText(text, TextEncodeArgs(TEXT_MEMBER, TEXT_PARAM_STR1, guild ? guild : L"", TEXT_PARAM_END));
        FrameCreate(frame, CHILD_STYLE, VN_GUILD_REGISTER_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        // A member waits only for a change of the guild data; the gold and player guild messages
        // matter to the form alone.
        FrameSubscribe(frame, UI_MSG_GUILD_CHANGED);
    }

    void SetupForm() {
        ASSERT_MSG(m_mode == MODE_UNINITIALIZED, "MODE_UNINITIALIZED");
        // Set before the children are made: the entry's notices reach Update during creation, and
        // it does nothing in another mode.
        m_mode = MODE_FORM;
        const uint32_t frame = ThisFrame();
        for (uint32_t msgId : {UI_MSG_GUILD_PLAYER_GUILD, UI_MSG_GUILD_CHANGED, UI_MSG_ITEM_GOLD_CHANGED})
            FrameSubscribe(frame, msgId);
        const uint32_t price = FrameCreate(frame, CHILD_STYLE, VN_GUILD_REGISTER_CHILD_PRICE, GmGoldProc, nullptr, nullptr);
        FrameSendMessage(price, GM_GOLD_MSG_SET_AMOUNT, reinterpret_cast<void*>(uintptr_t(m_price)), nullptr);
        FrameCreate(frame, CHILD_STYLE, VN_GUILD_REGISTER_CHILD_REGISTER, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_REGISTER)), nullptr);
        FrameCreate(frame, CHILD_STYLE, VN_GUILD_REGISTER_CHILD_CANCEL, UiCtlBtnProc,
                    const_cast<wchar_t*>(TextEncode(TEXT_CANCEL)), nullptr);
        // The entries tell of their checks while they are made: the button stands by then.
        CtlViewChild entry = {0, VnGuildRegisterEntryProc, nullptr};
        FrameCreate(frame, CHILD_STYLE, VN_GUILD_REGISTER_CHILD_ENTRY, UiCtlViewProc, &entry, nullptr);
        // Notices sent during creation may have found no entry panel to ask, so the button is set
        // once more now that the panel stands.
        Update();
        FrameUpdateLayout(frame);
    }

    // The guild data was cleared. A member who has no guild any more is offered the form; the
    // mode is cleared first, as the form is set up from nothing.
    void GuildChanged() {
        if (m_mode == MODE_FORM || (m_mode == MODE_MEMBER && GuildCliGetPlayerGuild()))
            return;
        if (m_mode == MODE_MEMBER) {
            // The old children go first because the form makes its cancel button under the same
            // child code. The subscription is dropped because SetupForm subscribes to that message
            // again.
            FrameDestroyChildren(ThisFrame());
            FrameUnsubscribe(ThisFrame(), UI_MSG_GUILD_CHANGED);
            m_mode = MODE_UNINITIALIZED;
        }
        SetupForm();
    }

    // The entry panel; none while its view is being made.
    uint32_t Entry() const {
        const uint32_t view = Child(VN_GUILD_REGISTER_CHILD_ENTRY);
        return view ? CtlViewGetPageFrame(view) : 0;
    }

    bool EntryIsValid() const {
        // Stays 0 without an entry panel, so a half-made form counts as invalid.
        uint32_t valid = 0;
        if (uint32_t entry = Entry())
            FrameSendMessage(entry, VN_GUILD_REGISTER_ENTRY_MSG_IS_VALID, nullptr, &valid);
        return valid != 0;
    }

    void Update() {
        if (m_mode != MODE_FORM)
            return;
        // Carrying exactly the price is enough: at a price of 100, 100 gold meets it and 99 does
        // not.
        AllowAction(!GuildCliGetPlayerGuild() && VnCarriedGold() >= m_price && EntryIsValid());
    }

    void Register() {
        // Checked again at the press, so that neither a second press while an answer is due nor an
        // invalid entry sends a request.
        if (m_mode != MODE_FORM || IsRequestPending() || !EntryIsValid())
            return;
        // The sizes count the terminator, which leaves 31 characters for the name and 4 for the
        // tag. The name goes into a member because a refusal has to quote it later; the tag is not
        // needed once sent.
        wchar_t tag[VN_GUILD_REGISTER_TAG_CHARS] = {};
        FrameSendMessage(Entry(), VN_GUILD_REGISTER_ENTRY_MSG_GET_NAME,
                         reinterpret_cast<void*>(uintptr_t(VN_GUILD_REGISTER_NAME_CHARS)), m_name);
        FrameSendMessage(Entry(), VN_GUILD_REGISTER_ENTRY_MSG_GET_TAG,
                         reinterpret_cast<void*>(uintptr_t(VN_GUILD_REGISTER_TAG_CHARS)), tag);
        RequestSent();
        VnGuildRequestRegister(m_price, m_name, tag);
    }

    // A taken name is named in the refusal.
    void OnRequestFailed(uint32_t result) override {
        // Any refusal sets the button anew for another try; only a taken name goes on to replace
        // the error dialog.
        Update();
        if (result != RESULT_NAME_TAKEN)
            return;
        // The new dialog takes the same child code, so the one standing there goes first. The new
        // text has the refused name filled in.
        FrameDestroy(Child(VN_GUILD_REGISTER_CHILD_ERROR));
        UiMsgDialogCreate(ThisFrame(), VN_GUILD_REGISTER_CHILD_ERROR,
                          TextEncodeArgs(VnGetTransactErrorText(CHAR_TRANSACTION_GUILD_REGISTER, result),
                                         TEXT_PARAM_STR1, m_name, TEXT_PARAM_END),
                          false, false);
    }

    // The guild is founded: the page has done its part.
    void OnRequestDone() override { FrameNotify(ThisFrame(), VN_PAGE_NOTIFY_CLOSE, 0, nullptr); }

    uint32_t m_price = 0;
    Mode m_mode = MODE_UNINITIALIZED;
    wchar_t m_name[VN_GUILD_REGISTER_NAME_CHARS] = {};
};

}  // namespace vnguildregister

uint32_t VnGuildRegisterProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnPageProc<vnguildregister::VnGuildRegister>(hdr, data, result);
}
