// The invitations page of guildinvite.h.
#include "client/guild/guildcli.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uiforms.h"

namespace {

// Builds the invitations page when its frame is created and passes every message, creation
// included, to the default procedure. The page gets the guest invitation list in any case; a
// player without a guild also gets a title, a text and the member invitation list. The children
// are created before the form is loaded, and each of the two cases has its own form.
const uint32_t TITLE_STYLE = 0x80000;
const uint32_t TITLE_COLOR = 0xFFFFEAB8;
const uint32_t TEXT_CREATE_TITLE = 526;
const uint32_t TEXT_CREATE = 527;

void CreateList(uint32_t page, uint32_t code, uint32_t kind, const wchar_t* name) {
    // The kind travels as a number inside the create pointer, so the receiver must cast it back
    // and not dereference it.
    FrameCreate(page, 0, code, GuildInviteListProc, reinterpret_cast<void*>(uintptr_t(kind)), name);
}

// A player without a guild also learns how to found one and sees the invitations to join one.
void CreateUnguilded(uint32_t page) {
    uint32_t title = FrameCreate(page, TITLE_STYLE, GUILD_INVITE_PAGE_CHILD_TITLE, CtlTextProc, nullptr, L"TxtCreateTitle");
    CtlTextSetTextStyle(title, GUILD_TEXT_STYLE_TITLE);
    CtlTextSetColor(title, TITLE_COLOR);
    CtlTextSetCodedText(title, TextEncode(TEXT_CREATE_TITLE));
    uint32_t text = FrameCreate(page, 0, GUILD_INVITE_PAGE_CHILD_TEXT, CtlTextProc, nullptr, L"TxtCreate");
    CtlTextSetCodedText(text, TextEncode(TEXT_CREATE));
    CreateList(page, GUILD_INVITE_PAGE_CHILD_MEMBER, GUILD_INVITE_KIND_MEMBER, L"InviteMember");
}

}  // namespace

uint32_t GuildInvitePageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        uint32_t page = hdr->frameId;
        CreateList(page, GUILD_INVITE_PAGE_CHILD_GUEST, GUILD_INVITE_KIND_GUEST, L"InviteGuest");
        // The guild is looked up once, at creation; this procedure does not rebuild the page if
        // the player joins or leaves a guild later.
        if (GuildCliGetPlayerGuild()) {
            FrameLoadForm(page, UI_FORM_GUILD_INVITE_INCOMING_GUILDED);
        } else {
            CreateUnguilded(page);
            FrameLoadForm(page, UI_FORM_GUILD_INVITE_INCOMING_UNGUILDED);
        }
    }
    return FrameDefProc(hdr, data, result);
}
