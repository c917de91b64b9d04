// The agent label of gmagentdoll.h: an agent's or player's name and its profession text, kept up
// to date from the agent view's and the character client's announcements.
#include <algorithm>

#include "base/rtl/log.h"
#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avview.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "client/gadget/gadgetcli.h"
#include "client/item/itemcli.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/gmagentdoll.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictlbase.h"

namespace {

const uint32_t LABEL_CHILD_STYLE = 0x2300;
const uint32_t AGENT_LABEL_TEXT_STYLE = 0x10;
const uint32_t LABEL_PLACEMENT = 134;
const float LABEL_GAP = 6;
const float LABEL_FADED_OPACITY = 0.5f;
// Text id that is encoded wherever a child has to be blanked.
const uint32_t LABEL_TEXT_EMPTY = 1;
const uint32_t LABEL_ITEM_NAME_FLAGS = 255;
const uint32_t LABEL_FLAG_HIDDEN = 0x1;

// Shows either an agent or a player. SetAgent and SetPlayer replace the subject and pull its texts
// through Update, and the announcements pull them again later; SetName and SetProfessions write
// texts directly without remembering them, so a later update may replace them.
class GmAgentLabel : public UiCtlBase {
public:
    void OnCreate(void*) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

    void SetAgent(AgentId agent);
    void SetPlayer(uint32_t player);
    void Show(bool show);
    void SetSecondColor(uint32_t color) const;
    void SetTextStyle(uint32_t style) const;
    void SetName(const wchar_t* coded) const;
    void SetProfessions(const AgentLabelProfessions& professions) const;
    // A UI message about `agent`: the whole label, or only the name.
    void OnAgentChanged(AgentId agent);
    void OnNameChanged(AgentId agent);

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    bool Hidden() const { return m_flags & LABEL_FLAG_HIDDEN; }
    void Reset();
    void Update();
    void UpdateName();
    bool IsCharacter() const;

    // The agent whose announcements the label follows; 0 when it follows none.
    AgentId m_agent = 0;
    // Nonzero only after SetPlayer; the name is then looked up by this id instead of by the agent.
    uint32_t m_player = 0;
    uint32_t m_flags = 0;
};

// The professions child is made under every style, so other methods use it unchecked; the name
// child may be absent and is tested for each time.
void GmAgentLabel::OnCreate(void*) {
    const uint32_t frame = ThisFrame();
    const bool named = !FrameTestStyles(frame, AGENT_LABEL_STYLE_NO_NAME);
    for (uint32_t code : {AGENT_LABEL_CHILD_NAME, AGENT_LABEL_CHILD_PROFESSIONS}) {
        if (code == AGENT_LABEL_CHILD_NAME && !named)
            continue;
        const uint32_t text = FrameCreate(frame, LABEL_CHILD_STYLE, code, CtlTextMlProc, nullptr, nullptr);
        CtlTextMlSetStyleFlags(text, AGENT_LABEL_TEXT_STYLE);
        FrameSetMouseFlags(text, 0, ~0u);
    }
    if (FrameTestStyles(frame, AGENT_LABEL_STYLE_FADED))
        FrameSetOpacity(frame, LABEL_FADED_OPACITY);
    for (uint32_t msgId : {UI_MSG_AGENT_CHAR_CREATED, UI_MSG_AGENT_LEVEL, UI_MSG_AGENT_PROFESSIONS})
        FrameSubscribe(frame, msgId);
    // Without a name child a name announcement would have nothing to update.
    if (named)
        FrameSubscribe(frame, UI_MSG_AGENT_NAME_CHANGED);
    FrameSetMouseFlags(frame, 0, ~0u);
}

void GmAgentLabel::OnLayout(void* data) {
    const auto& layout = *static_cast<const FrameMsgLayout*>(data);
    // The area is the client moved up by one unit: a client of 100 by 20 gives 0,-1 to 100,19.
    MathRect margins = {0, -1, layout.clientWidth, layout.clientHeight - 1};
    const uint32_t professions = Child(AGENT_LABEL_CHILD_PROFESSIONS);
    if (FrameIsShown(professions))
        FrameMarginsPlace(professions, LABEL_PLACEMENT, &margins, nullptr);
    // Both placements work on the same margins, so the order counts: professions first, then the
    // gap off the left edge, then the name.
    FrameMarginsAdjust(LABEL_GAP, FRAME_EDGE_LEFT, &margins);
    const uint32_t name = Child(AGENT_LABEL_CHILD_NAME);
    if (name && FrameIsShown(name))
        FrameMarginsPlace(name, LABEL_PLACEMENT, &margins, nullptr);
}

void GmAgentLabel::OnMeasure(void* data) {
    const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
    Vec2 total = {0, 0};
    for (uint32_t code : {AGENT_LABEL_CHILD_PROFESSIONS, AGENT_LABEL_CHILD_NAME}) {
        const uint32_t child = Child(code);
        if (!child || !FrameIsShown(child))
            continue;
        Vec2 size = {0, 0};
        FrameMeasure(&size, child, Vec2{measure.availWidth, measure.availHeight});
        // Widths add up while the height is the larger of the two: professions of 30 by 14 and a
        // name of 80 by 16 give 116 by 16, gap included. An absent or hidden child adds nothing.
        total.x += size.x + (code == AGENT_LABEL_CHILD_PROFESSIONS ? LABEL_GAP : 0);
        total.y = std::max(total.y, size.y);
    }
    *measure.result = total;
}

// Blanks the texts as well as the state, so nothing of the former subject remains if the new one
// has no name or professions. It clears the hidden flag too, which lets the Update that follows a
// new subject run.
void GmAgentLabel::Reset() {
    m_agent = 0;
    m_player = 0;
    m_flags = 0;
    CtlTextMlSetCodedText(Child(AGENT_LABEL_CHILD_PROFESSIONS), TextEncode(LABEL_TEXT_EMPTY));
    if (const uint32_t name = Child(AGENT_LABEL_CHILD_NAME))
        CtlTextMlSetCodedText(name, TextEncode(LABEL_TEXT_EMPTY));
}

void GmAgentLabel::SetAgent(AgentId agent) {
    Reset();
    if (!agent)
        return;
    m_agent = agent;
    Update();
}

void GmAgentLabel::SetPlayer(uint32_t player) {
    Reset();
    if (!player)
        return;
    // Player ids come from the server's party lists; the character client keeps none past them.
    if (player & CHAR_CLASS_BASE_MASK) {
        LogMsg(2, "GmAgentLabel: player id 0x%08X out of range", player);
        return;
    }
    // Looked up once, when the player is set. If this yields 0, the name still comes from the
    // player id, but the professions stay empty.
    m_agent = CharCliPlayerGetAgent(player);
    m_player = player;
    Update();
}

// Hiding suspends the updates from the clients; showing again runs one Update to catch up with
// what was skipped. Showing a label that was not hidden does nothing more.
void GmAgentLabel::Show(bool show) {
    const bool wasHidden = Hidden();
    m_flags = show ? (m_flags & ~LABEL_FLAG_HIDDEN) : (m_flags | LABEL_FLAG_HIDDEN);
    if (wasHidden && show)
        Update();
}

void GmAgentLabel::SetSecondColor(uint32_t color) const {
    for (uint32_t code : {AGENT_LABEL_CHILD_NAME, AGENT_LABEL_CHILD_PROFESSIONS}) {
        if (const uint32_t text = Child(code))
            CtlTextMlSetTextColor(text, color);
    }
}

void GmAgentLabel::SetTextStyle(uint32_t style) const {
    for (uint32_t code : {AGENT_LABEL_CHILD_NAME, AGENT_LABEL_CHILD_PROFESSIONS}) {
        if (const uint32_t text = Child(code))
            CtlTextMlSetStyleFlags(text, style);
    }
}

// A null text blanks the name. A label made without a name child ignores the call.
void GmAgentLabel::SetName(const wchar_t* coded) const {
    if (const uint32_t name = Child(AGENT_LABEL_CHILD_NAME))
        CtlTextMlSetCodedText(name, coded ? coded : TextEncode(LABEL_TEXT_EMPTY));
}

void GmAgentLabel::SetProfessions(const AgentLabelProfessions& professions) const {
    CtlTextMlSetCodedText(Child(AGENT_LABEL_CHILD_PROFESSIONS),
                          GmFormatProfessionText(professions.primary, professions.secondary, professions.level));
}

void GmAgentLabel::OnAgentChanged(AgentId agent) {
    // A label without an agent holds 0, so an announcement carrying 0 would match it but for the
    // first test.
    if (agent && agent == m_agent)
        Update();
}

void GmAgentLabel::OnNameChanged(AgentId agent) {
    if (agent && agent == m_agent)
        UpdateName();
}

// The player id and the style are tested before the view's kind, so a character the agent view
// does not know can still count as one.
bool GmAgentLabel::IsCharacter() const {
    return m_player || FrameTestStyles(ThisFrame(), AGENT_LABEL_STYLE_CHARACTER) ||
           AvAgentGetKind(m_agent) == AV_KIND_CHAR;
}

void GmAgentLabel::Update() {
    if (Hidden())
        return;
    UpdateName();
    // Gadgets, items and a missing agent keep this empty text, which overwrites older professions.
    // A profession text lives only until the next encoding, so UpdateName runs before it is
    // fetched and it is handed to the child at once.
    const wchar_t* professions = TextEncode(LABEL_TEXT_EMPTY);
    if (m_agent && IsCharacter())
        professions = GmGetAgentProfessionText(m_agent, !FrameTestStyles(ThisFrame(), AGENT_LABEL_STYLE_NO_LEVEL));
    CtlTextMlSetCodedText(Child(AGENT_LABEL_CHILD_PROFESSIONS), professions);
}

// Picks the client that knows the name: by player id first, then by the agent's kind. With neither
// player nor agent it returns early, so a text given through SetName stays.
void GmAgentLabel::UpdateName() {
    const uint32_t child = Child(AGENT_LABEL_CHILD_NAME);
    if (Hidden() || !child)
        return;
    const wchar_t* name = nullptr;
    if (m_player)
        name = CharCliPlayerGetName(m_player);
    else if (!m_agent)
        return;
    else if (IsCharacter())
        name = CharCliAgentGetName(m_agent);
    else if (AvAgentGetKind(m_agent) == AV_KIND_GADGET)
        name = GadgetCliAgentGetName(m_agent);
    else if (AvAgentGetKind(m_agent) == AV_KIND_ITEM)
        name = ItemCliGetName(AvItemGetItemId(m_agent), LABEL_ITEM_NAME_FLAGS, 0);
    // A name that is null or empty leaves the text as it was; after Reset that is the empty text.
    if (name && *name)
        CtlTextMlSetCodedText(child, name);
}

}  // namespace

uint32_t GmAgentLabelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Creation, the frame's own messages and anything arriving while no instance exists go through
    // the control base; the cases below can rely on an instance.
    if (hdr->msgId < FRAME_MSG_EX || hdr->msgId == FRAME_MSG_CREATE || !hdr->param || !*hdr->param)
        return UiCtlInstance<GmAgentLabel>(hdr, data, result);
    auto* label = UiCtlInstanceFromParam<GmAgentLabel>(hdr);
    switch (hdr->msgId) {
    case AGENT_LABEL_MSG_SET_AGENT:
        label->SetAgent(GmPanelWord(data));
        return 0;
    case AGENT_LABEL_MSG_SET_SECOND_COLOR:
        label->SetSecondColor(GmPanelWord(data));
        return 0;
    case AGENT_LABEL_MSG_SHOW:
        label->Show(GmPanelWord(data) != 0);
        return 0;
    case AGENT_LABEL_MSG_SET_STYLE:
        label->SetTextStyle(GmPanelWord(data));
        return 0;
    case AGENT_LABEL_MSG_SET_PLAYER:
        label->SetPlayer(GmPanelWord(data));
        return 0;
    case AGENT_LABEL_MSG_SET_NAME:
        label->SetName(static_cast<const wchar_t*>(data));
        return 0;
    case AGENT_LABEL_MSG_SET_PROFESSIONS:
        // Null is ignored here, as there is no record to read, while a null name above blanks the
        // text.
        if (data)
            label->SetProfessions(*static_cast<const AgentLabelProfessions*>(data));
        return 0;
    // The announcements break instead of returning, so the default handling sees them too; the
    // label's own messages end in their case.
    case UI_MSG_AGENT_CHAR_CREATED:
    case UI_MSG_AGENT_LEVEL:
    case UI_MSG_AGENT_PROFESSIONS:
        label->OnAgentChanged(GmPanelWord(data));
        break;
    case UI_MSG_AGENT_NAME_CHANGED:
        label->OnNameChanged(GmPanelWord(data));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, data, result);
}
