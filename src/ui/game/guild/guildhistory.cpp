// The history panel of the guild status page and its lines (guildstatus.h).
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/math.h"
#include "client/guild/guildcli.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/frame/frform.h"
#include "engine/text/text.h"
#include "ui/game/guild/guildstatus.h"
#include "ui/game/guild/guildutil.h"
#include "ui/uictlskins.h"
#include "ui/uiforms.h"

namespace {

const uint32_t HISTORY_TITLE_STYLE = 0x80000;
const uint32_t HISTORY_VIEW_STYLE = 0x20000;
// Four units above and below each line, none at the sides.
const MathRect HISTORY_LINE_MARGINS = {0, 4, 0, 4};

const uint32_t TEXT_HISTORY_TITLE = 577;
const uint32_t TEXT_HISTORY_LINE = 31279;

// The history panel: a title over a scrolling list of guild events. Stored events at creation and
// new ones by message both go through Add, which checks the text and puts a GuildHistoryLineProc
// frame at the top of the list.
class GuildHistory : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

private:
    // The list is the page frame inside the view, not a direct child of the panel, so it is
    // reached through the view.
    uint32_t Events() const { return CtlViewGetPageFrame(FrameGetChild(m_frameId, GUILD_HISTORY_CHILD_EVENTS)); }
    void Add(const GuildCliEvent& event) const;
};

void GuildHistory::OnCreate(void*) {
    uint32_t title =
        FrameCreate(m_frameId, HISTORY_TITLE_STYLE, GUILD_HISTORY_CHILD_TITLE, CtlTextProc, nullptr, L"TxtTitle");
    CtlTextSetTextStyle(title, GUILD_TEXT_STYLE_TITLE);
    CtlTextSetCodedText(title, TextEncode(TEXT_HISTORY_TITLE));
    CtlViewChild list = {0, CtlFrameListProc, nullptr};
    FrameCreate(m_frameId, HISTORY_VIEW_STYLE, GUILD_HISTORY_CHILD_EVENTS, UiCtlViewProc, &list, L"ListEvents");
    // The walk ends at the first index without an event. Because Add puts each one on top, indices
    // 0, 1, 2 end up as 2, 1, 0 from the top down.
    for (uint32_t index = 0; const GuildCliEvent* event = GuildCliGetEvent(index); ++index)
        Add(*event);
    FrameSubscribe(m_frameId, UI_MSG_GUILD_EVENT_ADDED);
    FrameLoadForm(m_frameId, UI_FORM_GUILD_HISTORY);
}

// The newest event goes on top. Its text comes from the server: only a valid coded text is shown.
void GuildHistory::Add(const GuildCliEvent& event) const {
    if (!TextValidateCoded(event.text)) {
        LogMsg(2, "Guild history: event %u has no valid text; not shown", event.index);
        return;
    }
    CtlFrameListAddItem(Events(), 0, event.index, GuildHistoryLineProc, const_cast<GuildCliEvent*>(&event));
    // The event's index was given to the list as the item's code, and the move finds the new line
    // by it.
    CtlFrameListMoveItem(Events(), event.index, CTL_FRAMELIST_FIRST, 0);
}

bool GuildHistory::OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) {
    if (hdr->msgId == UI_MSG_GUILD_EVENT_ADDED) {
        ASSERT_MSG(data, "msg.data");
        Add(*static_cast<const GuildCliEvent*>(data));
    }
    return false;
}

}  // namespace

uint32_t GuildHistoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<GuildHistory>(hdr, data, result);
}

// A text control with its own creation and margins, keeping no state of its own. The cases that
// return 0 are answered completely here; creation goes on to FrameDefProc like all other messages.
uint32_t GuildHistoryLineProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: {
        // The text is set once the base exists: its own create parameter would be a coded text.
        auto& query = *static_cast<FrameBaseQuery*>(data);
        query.baseProc = CtlTextProc;
        query.baseParam = nullptr;
        return 0;
    }
    case FRAME_MSG_CREATE: {
        // The message data points at the creation parameter, which is itself the event pointer
        // passed by Add, hence the double indirection.
        const auto* event = *static_cast<const GuildCliEvent* const*>(data);
        ASSERT_MSG(event, "msg.createParam");
        CtlTextSetCodedText(hdr->frameId,
                            TextEncodeArgs(TEXT_HISTORY_LINE, TEXT_PARAM_SEG1, GuildGetDateText(event->date),
                                           TEXT_PARAM_SEG2, event->text, TEXT_PARAM_END));
        break;
    }
    // The margins are handed back through result, so this case must not fall through to the
    // default handling.
    case FRAME_MSG_NC_MARGINS:
        *static_cast<MathRect*>(result) = HISTORY_LINE_MARGINS;
        return 0;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
