// The attribute window of attribframe.h.
#include "ui/game/attrib/attribframe.h"

#include <algorithm>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "engine/const/constchar.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctlpage.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/attrib/attribpages.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlskins.h"

namespace {

// Builds the attribute window from child frames and keeps them current. Creation makes the stats
// panel, the doll, the pages and the two text lines, then subscribes to profession changes; layout
// later places the same children, found by their codes. AttribFrameProc routes each message to a
// helper, and the record attached to the frame holds nothing but the frame id, so the helpers read
// game data afresh from the clients. The one state that lasts is the remembered page, written on a
// page change and read at the next creation.
const uint32_t STATS_STYLE = 0x100;
const uint32_t DOLL_STYLE = 0x2100;
const uint32_t PAGES_STYLE = 0x100;
const uint32_t WINDOW_TEXT_STYLE = 0x80100;
const int32_t WINDOW_NAME_TEXT_STYLE = 8;
const int32_t PROFESSIONS_TEXT_STYLE = 7;
const uint32_t TEXT_PROFESSIONS = 767;
const uint32_t DOLL_ZOOM_VIEW = 14;
const float DOLL_SIZE = 52;
const float NAME_INDENT = 10;
const float NAME_DROP = 8;
const float PROFESSIONS_GAP = 6;
const float STATS_DROP = 2;
const float PAGES_GAP = 4;

// The title is a text id that is encoded when the page is added; the code is the page's key and
// also picks its procedure.
struct PageRow {
    uint32_t title;
    uint32_t style;
    uint32_t code;
};
// Pages are added in this order, which is not the order of their codes.
const PageRow PAGE_ROWS[] = {
    {27539, 0, ATTRIB_PAGE_FACTIONS}, {27540, 0, ATTRIB_PAGE_TITLES}, {61659, 0x20000, ATTRIB_PAGE_ACCOUNT}};

// It outlives the window, so that the window opens again on the page last shown.
uint32_t s_rememberedPage = ATTRIB_PAGE_FACTIONS;

struct AttribWindow {
    uint32_t frameId;
};

uint32_t WindowChild(const AttribWindow& window, uint32_t code) {
    return FrameGetChild(window.frameId, code);
}

const wchar_t* ProfessionName(uint32_t profession) {
    return TextEncode(ConstCharGetProfessionName(profession));
}

// Runs at creation and again on each profession change of the controlled agent. Two professions
// are joined by text 767, a primary alone shows its plain name, and none empties the line.
void SetProfessions(const AttribWindow& window) {
    uint8_t primary = 0, secondary = 0;
    AvCharGetProfessions(CharCliAgentGetControlled(), &primary, &secondary);
    // The agent views hold what the server said: a profession past the table counts as none.
    if (primary >= CHAR_PROFESSIONS)
        primary = 0;
    // Checked apart from the primary, so that 3 with an unknown 200 still shows the name of 3.
    if (secondary >= CHAR_PROFESSIONS)
        secondary = 0;
    const uint32_t text = WindowChild(window, ATTRIB_FRAME_CHILD_PROFESSIONS);
    if (secondary) {
        // The first name gets a copy of its own before the second is encoded, so both hold when
        // the joined text is built.
        TArray<wchar_t> first;
        TextAppendCodedTo(&first, ProfessionName(primary));
        CtlTextSetCodedText(text, TextEncodeArgs(TEXT_PROFESSIONS, TEXT_PARAM_SEG1, first.Ptr(), TEXT_PARAM_SEG2,
                                                 ProfessionName(secondary), TEXT_PARAM_END));
    } else if (primary) {
        CtlTextSetCodedText(text, ProfessionName(primary));
    } else {
        // Clears a name that an earlier call may have left.
        CtlTextSetText(text, L"");
    }
}

// The agent is read once, here: the doll is given the character controlled when the window opens,
// then its view and its interaction.
void CreateDoll(const AttribWindow& window) {
    const uint32_t doll = FrameCreate(window.frameId, DOLL_STYLE, ATTRIB_FRAME_CHILD_DOLL, GmAgentDollProc, nullptr, nullptr);
    AgentId agent = CharCliAgentGetControlled();
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_AGENT, &agent, nullptr);
    DollView view = {0, 1};
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_VIEW, &view, nullptr);
    DollInteraction interaction = {0, 0, DOLL_ZOOM_VIEW};
    FrameSendMessage(doll, AGENT_DOLL_MSG_SET_INTERACTION, &interaction, nullptr);
}

void CreateTexts(const AttribWindow& window) {
    const uint32_t name = FrameCreate(window.frameId, WINDOW_TEXT_STYLE, ATTRIB_FRAME_CHILD_NAME, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(name, WINDOW_NAME_TEXT_STYLE);
    // Without a name from the mission client the line stays as created.
    if (const wchar_t* player = CharCliPlayerGetName(MissionCliGetPlayerId()))
        CtlTextSetCodedText(name, player);
    const uint32_t professions =
        FrameCreate(window.frameId, WINDOW_TEXT_STYLE, ATTRIB_FRAME_CHILD_PROFESSIONS, CtlTextProc, nullptr, nullptr);
    FrameSetTextStyle(professions, PROFESSIONS_TEXT_STYLE);
    // Has to follow the creation of the professions text, which it looks up by child code.
    SetProfessions(window);
}

void CreatePages(const AttribWindow& window) {
    const uint32_t pages = FrameCreate(window.frameId, PAGES_STYLE, ATTRIB_FRAME_CHILD_PAGES, UiCtlPagesProc, nullptr, nullptr);
    // Static, so that the pointer handed over as the page's parameter stays valid after this
    // function returns.
    static CtlViewChild s_accountPage = {0, AttribAccountPageProc, nullptr};
    for (const PageRow& row : PAGE_ROWS) {
        // Factions and titles bring their own procedures; the account page is wrapped in a plain
        // view that gets its content through the parameter.
        FrameProc proc = row.code == ATTRIB_PAGE_FACTIONS ? AttribFactionPageProc
                         : row.code == ATTRIB_PAGE_TITLES ? AttribTitlesProc
                                                          : UiCtlViewProc;
        void* param = row.code == ATTRIB_PAGE_ACCOUNT ? &s_accountPage : nullptr;
        CtlPageAddPage(pages, {TextEncode(row.title), row.style, row.code, proc, param});
    }
    // Comes after the loop, because the remembered page can be any of the three and must have been
    // added.
    CtlPageShowPage(pages, s_rememberedPage);
}

void WindowCreate(const FrameMsgHdr* hdr) {
    // The record comes first, since the helpers below take the parent frame from it.
    AttribWindow* window = GmPanelRecordCreate<AttribWindow>(hdr);
    FrameCreate(window->frameId, STATS_STYLE, ATTRIB_FRAME_CHILD_STATS, AttribStatsProc, nullptr, nullptr);
    CreateDoll(*window);
    CreatePages(*window);
    CreateTexts(*window);
    FrameSubscribe(window->frameId, UI_MSG_AGENT_PROFESSIONS);
}

// The top edge is y2 and placing a child lowers it: from 400 to 380, the child took 20, which is
// the result.
float PlaceTop(uint32_t frameId, uint32_t flags, MathRect* margins) {
    const float top = margins->y2;
    FrameMarginsPlace(frameId, FRAME_PLACE_TOP | FRAME_PLACE_TAKE_HEIGHT | flags, margins, nullptr);
    return top - margins->y2;
}

// Works in two passes over the same client area: first the doll with the texts to its right, then
// the stats and pages below whichever of the two reaches lower.
void WindowLayout(const AttribWindow& window, const FrameMsgLayout& layout) {
    MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsParams doll = {FRAME_MARGINS_WIDTH | FRAME_MARGINS_HEIGHT, DOLL_SIZE, DOLL_SIZE, 0, 0, 0, 0};
    // Takes only width from the margins, so the texts beside the doll still start at the window's
    // top.
    FrameMarginsPlace(WindowChild(window, ATTRIB_FRAME_CHILD_DOLL), FRAME_PLACE_TOP | FRAME_PLACE_LEFT | FRAME_PLACE_TAKE_WIDTH,
                      &margins, &doll);
    FrameMarginsAdjust(NAME_INDENT, FRAME_EDGE_LEFT, &margins);
    // Read before the name's drop, so that the drop counts in the height used.
    const float top = margins.y2;
    FrameMarginsAdjust(NAME_DROP, FRAME_EDGE_TOP, &margins);
    PlaceTop(WindowChild(window, ATTRIB_FRAME_CHILD_NAME), FRAME_PLACE_LEFT, &margins);
    FrameMarginsAdjust(PROFESSIONS_GAP, FRAME_EDGE_TOP, &margins);
    PlaceTop(WindowChild(window, ATTRIB_FRAME_CHILD_PROFESSIONS), FRAME_PLACE_LEFT, &margins);
    // With a name 20 high and professions 16 high the texts use 8 + 20 + 6 + 16 = 50, so the
    // doll's 52 decides and the stats start at 54. A name 30 high makes it 60, and they start at
    // 62.
    const float used = std::max(top - margins.y2, DOLL_SIZE);
    // Starts over from the full client area, because the doll and the indent had narrowed the
    // margins on the left.
    margins = {0, 0, layout.clientWidth, layout.clientHeight};
    FrameMarginsAdjust(used + STATS_DROP, FRAME_EDGE_TOP, &margins);
    PlaceTop(WindowChild(window, ATTRIB_FRAME_CHILD_STATS), FRAME_PLACE_FILL_WIDTH, &margins);
    FrameMarginsAdjust(PAGES_GAP, FRAME_EDGE_TOP, &margins);
    // Placed last, as it fills all that the stats left.
    FrameMarginsPlace(WindowChild(window, ATTRIB_FRAME_CHILD_PAGES), FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_FILL_HEIGHT, &margins,
                      nullptr);
}

// Stores the page at each change rather than on closing, so destroying the window needs no extra
// step.
void WindowOnNotify(const AttribWindow& window, const FrameNotifyRecord& note) {
    if (note.childCode == ATTRIB_FRAME_CHILD_PAGES && note.notifyId == CTL_PAGE_NOTIFY_CHANGED) {
        s_rememberedPage = uint32_t(CtlPageGetCurrent(WindowChild(window, ATTRIB_FRAME_CHILD_PAGES)));
    }
}

}  // namespace

uint32_t AttribFrameProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Handled before the lookup, since the record does not exist until WindowCreate has made it.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        WindowCreate(hdr);
        return FrameDefProc(hdr, data, result);
    }
    AttribWindow* window = GmPanelRecordGet<AttribWindow>(hdr);
    // A message that finds no record gets the default handling, so the helpers can rely on a valid
    // window.
    if (!window)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<AttribWindow>(hdr); return 0;
    case FRAME_MSG_NOTIFY: WindowOnNotify(*window, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: WindowLayout(*window, *static_cast<const FrameMsgLayout*>(data)); break;
    case UI_MSG_AGENT_PROFESSIONS:
        // The first word of the message is the agent; changes of other agents must not touch the
        // line.
        if (static_cast<const uint32_t*>(data)[0] == CharCliAgentGetControlled())
            SetProfessions(*window);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t AttribFrameTestGetRememberedPage() {
    return s_rememberedPage;
}

void AttribFrameTestSetRememberedPage(uint32_t page) {
    s_rememberedPage = page;
}
