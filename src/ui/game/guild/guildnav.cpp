// The navigation panel of the guild window (guildwindow.h).
#include <algorithm>
#include <iterator>

#include "client/guild/guildcli.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildalliance.h"
#include "ui/game/guild/guildcontext.h"
#include "ui/game/guild/guildinvite.h"
#include "ui/game/guild/guildroster.h"
#include "ui/game/guild/guildstatus.h"
#include "ui/game/guild/guildutil.h"
#include "ui/game/guild/guildwindow.h"
#include "ui/uiapi.h"
#include "ui/uictlbtn.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"
#include "ui/uitravel.h"

namespace {

// Frames the guild window's pages with a header, a status line and a button for travelling to or
// from a guild hall. OnCreate makes the children, opens the page remembered in the guild context
// and fills the rest through the three Update methods. Later messages run only the Update method
// they concern, except UI_MSG_GUILD_REFRESH, which runs all three. The values are read from the
// guild client each time and not stored here; the chosen page goes back to the context, so a panel
// made later opens on it.
const uint32_t NAV_HEADER_STYLE = 0x84000;
const uint32_t NAV_TRAVEL_STYLE = UI_CTL_BTN_STYLE_ART;
const int32_t NAV_TRAVEL_DEPTH = 1;
const uint32_t NAV_MOUSE_ALL = 0xFFFFFFFF;  // the status line takes no mouse input

const uint32_t TEXT_GUILD_HEADER = 510;
const uint32_t TEXT_TRAVEL_TO_HALL = 511;
const uint32_t TEXT_LEAVE_HALL = 512;
const uint32_t TEXT_STATUS = 31242;
const uint32_t TEXT_NUMBER = 4;
const uint32_t TEXT_NONE = 537;

struct NavPage {
    uint32_t title;
    FrameProc proc;
};
// The position in this table is the page's code: CreateChildren passes the index, and the context
// stores the same number. The order must therefore match the GUILD_PAGE constants.
const NavPage NAV_PAGES[GUILD_PAGES] = {
    {535, GuildRosterProc},
    {536, GuildStatusPageProc},
    {534, GuildInvitePageProc},
    {533, GuildAllianceProc},
};

// What the status line shows changes with these.
const uint32_t NAV_STATUS_MESSAGES[] = {UI_MSG_GUILD_RECORD_FULL,          UI_MSG_GUILD_RECORD,
                                        UI_MSG_GUILD_ALLIANCE_ENTRY_ADDED, UI_MSG_GUILD_ALLIANCE_ENTRY_REMOVED,
                                        UI_MSG_GUILD_STATUS_C_CHANGED,     UI_MSG_GUILD_FACTION_CHANGED,
                                        UI_MSG_GUILD_STATUS_A_CHANGED,     UI_MSG_GUILD_STATUS_B_CHANGED};

class GuildNav : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    void CreateChildren() const;
    void UpdateTravel(uint32_t level) const;
    void UpdateHeader() const;
    void UpdateStatus() const;
    void Travel() const;
};

void GuildNav::OnCreate(void*) {
    // Comes before everything else here, since the page choice and the Update methods look the
    // children up by code.
    CreateChildren();
    uint32_t page = GuildContextGet()->page;
    // A remembered page outside the table falls back to the roster.
    CtlPageShowPage(Child(GUILD_NAV_CHILD_PAGES), page < GUILD_PAGES ? page : GUILD_PAGE_ROSTER);
    for (uint32_t msgId : NAV_STATUS_MESSAGES)
        FrameSubscribe(m_frameId, msgId);
    // Kept out of NAV_STATUS_MESSAGES because these two do not stop at the status line and have
    // their own cases in OnMessage.
    FrameSubscribe(m_frameId, UI_MSG_GUILD_LEVEL_CHANGED);
    FrameSubscribe(m_frameId, UI_MSG_GUILD_REFRESH);
    FrameLoadForm(m_frameId, UI_FORM_GUILD_NAV);
    UpdateTravel(GuildCliGuildGetLevel(0));
    UpdateHeader();
    UpdateStatus();
}

void GuildNav::CreateChildren() const {
    FrameCreate(m_frameId, NAV_HEADER_STYLE, GUILD_NAV_CHILD_HEADER, UiCtlHeaderTextProc, nullptr, L"TxtGuild");
    uint32_t status = FrameCreate(m_frameId, 0, GUILD_NAV_CHILD_STATUS, CtlTextMlProc, nullptr, L"TxtStatus");
    FrameSetMouseFlags(status, 0, NAV_MOUSE_ALL);
    uint32_t travel =
        FrameCreate(m_frameId, NAV_TRAVEL_STYLE, GUILD_NAV_CHILD_TRAVEL, UiCtlBtnProc, nullptr, L"BtnTravel");
    FrameSetClassFlags(travel, UiCtlBtnProc, UI_CTL_BTN_COMPACT, 0);
    // Puts the button on a depth of its own, apart from the siblings that keep the default.
    FrameSetDepth(travel, NAV_TRAVEL_DEPTH);
    uint32_t pages = FrameCreate(m_frameId, 0, GUILD_NAV_CHILD_PAGES, UiCtlPagesProc, nullptr, L"Pages");
    // The pages get no creation parameter and have to fetch their data themselves.
    for (uint32_t code = 0; code < GUILD_PAGES; ++code)
        CtlPageAddPage(pages, CtlPageAdd{TextEncode(NAV_PAGES[code].title), 0, code, NAV_PAGES[code].proc, nullptr});
}

// In the hall of another guild the button leads out of it, else to the own guild's hall.
void GuildNav::UpdateTravel(uint32_t level) const {
    uint32_t travel = Child(GUILD_NAV_CHILD_TRAVEL);
    CtlBtnSetCodedText(travel, TextEncode(GuildIsOnHallOfAnotherGuild() ? TEXT_LEAVE_HALL : TEXT_TRAVEL_TO_HALL));
    // Two conditions must hold: the guild's level allows a hall, and travel is possible from the
    // present place. The level is a parameter because UI_MSG_GUILD_LEVEL_CHANGED brings the new
    // one along.
    FrameShow(travel, level >= GUILD_LEVEL_HALL && GuildCanTravelFromHere());
    // Showing or hiding the button changes the room left for the other children.
    FrameInvalidateLayout(m_frameId);
}

// A null name or tag becomes an empty string, so the header text gets both of its parameters in
// any case.
void GuildNav::UpdateHeader() const {
    const wchar_t* name = GuildCliGuildGetName(0);
    const wchar_t* tag = GuildCliGuildGetTag(0);
    CtlTextSetCodedText(Child(GUILD_NAV_CHILD_HEADER),
                        TextEncodeArgs(TEXT_GUILD_HEADER, TEXT_PARAM_STR1, name ? name : L"", TEXT_PARAM_STR2,
                                       tag ? tag : L"", TEXT_PARAM_END));
}

// The guild client keeps the values by the messages that change them: value A of the status line
// is its status B, value B its status C and value C its status A.
void GuildNav::UpdateStatus() const {
    // Preset for the case that the call below leaves them untouched; the line then shows no
    // faction and 0 points.
    uint32_t faction = GUILD_FACTION_NONE, points = 0;
    GuildCliGetAllianceFaction(&faction, &points);
    uint32_t valueC = GuildCliGuildGetStatusA(0);
    const wchar_t* territory = TextEncode(UiGetTerritoryText(int32_t(GuildCliGuildGetTerritory(0))));
    // Zero is shown as the text for none and not as a number: 12 gives the number text with 12, 0
    // gives TEXT_NONE.
    const wchar_t* valueCText =
        valueC ? TextEncodeArgs(TEXT_NUMBER, TEXT_PARAM_NUM1, valueC, TEXT_PARAM_END) : TextEncode(TEXT_NONE);
    // The range check keeps the table lookup within the known factions; any other value, such as
    // one at CHAR_FACTIONS, is shown as none.
    const wchar_t* factionText = TextEncode(faction < CHAR_FACTIONS ? ConstCharGetFaction(faction) : TEXT_NONE);
    // Numbers go in as numeric parameters; territory, third value and faction are coded texts by
    // now and go in as segments.
    const wchar_t* text =
        TextEncodeArgs(TEXT_STATUS, TEXT_PARAM_NUM1, GuildCliGuildGetStatusB(0), TEXT_PARAM_NUM2, points,
                       TEXT_PARAM_NUM3, GuildCliGuildGetStatusC(0), TEXT_PARAM_SEG1, territory, TEXT_PARAM_SEG2,
                       valueCText, TEXT_PARAM_SEG3, factionText, TEXT_PARAM_END);
    FrameSendMessage(Child(GUILD_NAV_CHILD_STATUS), CTLTEXTML_MSG_SET_CODED_TEXT, const_cast<wchar_t*>(text), nullptr);
}

// One journey per panel: the button stays disabled until the panel is made again.
void GuildNav::Travel() const {
    // Asks again at the click with the same test that chose the label in UpdateTravel, so the
    // journey follows the place the player is in now.
    if (GuildIsOnHallOfAnotherGuild())
        FrameBroadcast(UI_MSG_TRAVEL_LEAVE_INSTANCE, nullptr, 0);
    else
        FrameBroadcast(UI_MSG_TRAVEL_TO_INSTANCE, const_cast<uint8_t*>(GuildCliGetPlayerGuildData()), 0);
    // UpdateTravel sets only the label and the visibility, so a later refresh does not enable the
    // button again.
    FrameEnable(Child(GUILD_NAV_CHILD_TRAVEL), false);
}

bool GuildNav::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    switch (hdr->msgId) {
    case UI_MSG_GUILD_LEVEL_CHANGED: {
        // The first word is the guild, the second its new level. Levels of other guilds are
        // ignored.
        const uint32_t* words = static_cast<const uint32_t*>(data);
        if (words[0] == GuildCliGetPlayerGuild())
            UpdateTravel(words[1]);
        break;
    }
    case UI_MSG_GUILD_REFRESH:
        // Unlike the level message, a refresh is not read for data here, so the level is asked
        // from the guild client.
        UpdateTravel(GuildCliGuildGetLevel(0));
        UpdateHeader();
        UpdateStatus();
        break;
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        // Stores the page in the shared context, where the next OnCreate picks it up.
        if (note.childCode == GUILD_NAV_CHILD_PAGES && note.notifyId == CTL_PAGE_NOTIFY_CHANGED)
            GuildContextGet()->page = uint32_t(note.value);
        else if (note.childCode == GUILD_NAV_CHILD_TRAVEL && note.notifyId == CTLBTN_NOTIFY_CLICK)
            Travel();
        break;
    }
    default:
        // Searches the same array that OnCreate subscribes with, so a further message for the
        // status line needs only an entry there. The data of these messages is not looked at;
        // UpdateStatus reads the values anew.
        if (std::find(std::begin(NAV_STATUS_MESSAGES), std::end(NAV_STATUS_MESSAGES), hdr->msgId) !=
            std::end(NAV_STATUS_MESSAGES))
            UpdateStatus();
        break;
    }
    // Returned for every message, those acted on included.
    return false;
}

}  // namespace

uint32_t GuildNavProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildNav>(hdr, data, result);
}
