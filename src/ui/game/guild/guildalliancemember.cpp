// A guild row of the alliance page (guildalliance.h).
#include "base/rtl/assertion.h"
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildallianceint.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uiforms.h"
#include "ui/uitabard.h"

namespace {

const uint32_t ROW_CHILD_SELECTION = 0;
const uint32_t ROW_CHILD_TABARD = 1;
const uint32_t ROW_CHILD_FACTION = 2;
const uint32_t ROW_CHILD_TITLE = 3;
const uint32_t ROW_CHILD_DATE = 4;

const uint32_t ROW_TEXT_STYLE = 0x80000;
const uint32_t TITLE_COLOR = 0xFFF0F0F0;
const uint32_t TITLE_COLOR_SELECTED = 0xFFFFEAB8;

const uint32_t TEXT_FACTION = 34456;
const uint32_t TEXT_ROW_GUILD = 510;
const uint32_t TEXT_INVITED_ON = 31678;
const uint32_t TEXT_JOINED_ON = 566;

// A row of the alliance list. The entry given at creation and the entries sent later by message
// both pass through Fill, which keeps the guild index. Guild record messages are matched against
// that index and redraw only what ShowRecord reads from the guild client. A row does not select
// itself: a mouse press notifies the parent, and the look changes when the list's selected or
// deselected message arrives.
class GuildAllianceMember : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    void Fill(const GuildCliAllianceEntry& entry);
    void ShowRecord();
    void ShowSelected(bool selected);

    // Index of the guild on display, written only by Fill; record messages are compared with it.
    uint32_t m_guild = 0;
};

// The children come before Fill, because Fill and ShowRecord look them up by their codes.
void GuildAllianceMember::OnCreate(void* createParam) {
    ASSERT_MSG(createParam, "msg.createParam");
    uint32_t selection = FrameCreate(m_frameId, 0, ROW_CHILD_SELECTION, GmCtlSelectionProc, nullptr, L"Selection");
    FrameSetDepth(selection, -1);
    FrameCreate(m_frameId, 0, ROW_CHILD_TABARD, UiTabardProc, nullptr, L"Tabard");
    uint32_t faction = FrameCreate(m_frameId, ROW_TEXT_STYLE, ROW_CHILD_FACTION, CtlTextProc, nullptr, L"TxtFaction");
    CtlTextSetTextStyle(faction, GUILD_TEXT_STYLE_SMALL);
    uint32_t title = FrameCreate(m_frameId, ROW_TEXT_STYLE, ROW_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetTextStyle(title, GUILD_TEXT_STYLE_NAME);
    CtlTextSetColor(title, TITLE_COLOR);
    uint32_t date = FrameCreate(m_frameId, ROW_TEXT_STYLE, ROW_CHILD_DATE, CtlTextProc, nullptr, L"TxtJoinDate");
    CtlTextSetTextStyle(date, GUILD_TEXT_STYLE_SMALL);
    FrameSubscribe(m_frameId, UI_MSG_GUILD_RECORD_FULL);
    FrameSubscribe(m_frameId, UI_MSG_GUILD_RECORD);
    Fill(*static_cast<const GuildCliAllianceEntry*>(createParam));
    FrameLoadForm(m_frameId, UI_FORM_GUILD_ALLIANCE_MEMBER);
}

// Runs again on a live row for each GUILD_ALLIANCE_MEMBER_MSG_SET, so it must set everything that
// depends on the entry, including hiding a date left by the previous one.
void GuildAllianceMember::Fill(const GuildCliAllianceEntry& entry) {
    m_guild = entry.guildIndex;
    const wchar_t* guildName = GuildCliGuildGetName(m_guild);
    const wchar_t* guildTag = GuildCliGuildGetTag(m_guild);
    ASSERT_MSG(guildName && guildTag, "guildName && guildTag");
    CtlTextSetCodedText(Child(ROW_CHILD_TITLE), TextEncodeArgs(TEXT_ROW_GUILD, TEXT_PARAM_STR1, guildName, TEXT_PARAM_STR2,
                                                               guildTag, TEXT_PARAM_END));
    uint32_t date = Child(ROW_CHILD_DATE);
    // A value of 0 means there is no date to show, so the text is hidden and not rewritten.
    // Otherwise the rank picks the wording: GUILD_RELATION_INVITED takes text 31678, every other
    // rank takes 566.
    FrameShow(date, entry.value != 0);
    if (entry.value)
        CtlTextSetCodedText(date, TextEncodeArgs(entry.allianceRank == GUILD_RELATION_INVITED ? TEXT_INVITED_ON : TEXT_JOINED_ON,
                                                 TEXT_PARAM_SEG1, GuildGetDateText(entry.value), TEXT_PARAM_END));
    ShowRecord();
}

// Needs only m_guild and no entry, so a record message can repeat it on its own. Only the points
// reach the text, and they start at 0 in case the call leaves them unset.
void GuildAllianceMember::ShowRecord() {
    uint32_t faction = 0, points = 0;
    GuildCliGuildGetFaction(m_guild, &faction, &points);
    CtlTextSetCodedText(Child(ROW_CHILD_FACTION), TextEncodeArgs(TEXT_FACTION, TEXT_PARAM_NUM1, points, TEXT_PARAM_END));
    const GuildCliEmblem* emblem = GuildCliGuildGetEmblem(m_guild);
    uint32_t tabard = Child(ROW_CHILD_TABARD);
    // Without an emblem the tabard is hidden and gets no message; a later record that brings one
    // shows it again.
    FrameShow(tabard, emblem != nullptr);
    if (emblem) {
        UiTabardShow show = {0, emblem};
        FrameSendMessage(tabard, UI_TABARD_MSG_SHOW, &show, nullptr);
    }
}

void GuildAllianceMember::ShowSelected(bool selected) {
    CtlTextSetColor(Child(ROW_CHILD_TITLE), selected ? TITLE_COLOR_SELECTED : TITLE_COLOR);
    // The flag travels in the data pointer itself as 0 or 1; it is not an address.
    FrameSendMessage(Child(ROW_CHILD_SELECTION), GM_CTL_SELECTION_MSG_PRESSED,
                     reinterpret_cast<void*>(uintptr_t(selected)), nullptr);
}

// The three messages meant for a row answer true; frame and guild messages answer false even when
// the row has acted on them.
bool GuildAllianceMember::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case CTL_FRAMELIST_ITEM_DESELECTED: ShowSelected(false); return true;
    case CTL_FRAMELIST_ITEM_SELECTED: ShowSelected(true); return true;
    case GUILD_ALLIANCE_MEMBER_MSG_SET: Fill(*static_cast<const GuildCliAllianceEntry*>(data)); return true;
    case UI_MSG_GUILD_RECORD_FULL:
    case UI_MSG_GUILD_RECORD:
        // The message may concern any guild, so a row refreshes only for its own. Name and date
        // stay as Fill set them.
        if (static_cast<const GuildCliUiRecord*>(data)->guild == m_guild)
            ShowRecord();
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const auto& mouse = *static_cast<const FrameMsgMouse*>(data);
        // Only button 0 with a nonzero buttonState counts. The lowest bit of doubleClick decides
        // the notification: 1 reports a double click, 0 asks the list to select this row.
        if (mouse.button == 0 && mouse.buttonState)
            FrameNotify(m_frameId,
                        mouse.doubleClick & 1 ? GUILD_ALLIANCE_MEMBER_NOTIFY_DOUBLE_CLICK : CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME,
                        0, nullptr);
        break;
    }
    case FRAME_MSG_MOUSE_OVER:
        FrameSendMessage(Child(ROW_CHILD_SELECTION), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
        break;
    default: break;
    }
    return false;
}

}  // namespace

uint32_t GuildAllianceMemberProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildAllianceMember>(hdr, data, result);
}
