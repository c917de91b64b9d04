// Implements avgadget.h.
#include "client/agentview/avgadget.h"

#include <cmath>
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/log.h"
#include "client/agentview/avcharconst.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avitem.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avprojectile.h"
#include "client/agentview/avseq.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

using IAgentView::ActionChar;
using IAgentView::ArgFloat;
using IAgentView::ArgWord;
using IAgentView::CTrigger;

namespace {

const uint32_t KEY_IDLE = 0x36F05E31;
const uint32_t KEY_ACTIVATION = 0x35E6AE29;
const uint32_t KEY_LAUNCH = 0x6EBF21C4;
const uint32_t GADGET_POINT_LAUNCH = 0x884E;
const uint32_t EVENT_EXECUTE = 1;
const uint32_t GADGET_RENDER_GROUP = 3;
// Equal to SEQ_FLAG_RESTART and SEQ_FLAG_LOOP together (4 | 3).
const uint32_t IDLE_START_FLAGS = 7;
const uint32_t SEQ_FLAG_RESTART = 4;
const uint32_t SEQ_FLAG_LOOP = 3;
const uint32_t KEEP_SEQUENCE = 0x8;
const uint32_t KEEP_ACTIVATION_LOOP = 0x2;
const uint32_t KEEP_IDLE_LOOP = 0x4;
// Either bit makes a gadget selectable: definition flags 0x2 pass, 0x1 does not.
const uint32_t SELECTABLE = 0x6;
// Definition scales are percentages; this one leaves the model's scale untouched.
const uint8_t UNSCALED = 100;
const float GADGET_GROUND_RADIUS = 5.0f;

const uint32_t GADGET_COLOR_TARGET = 0xFF00FF00;
const uint32_t GADGET_COLOR_HIGHLIGHT = 0x6000FF00;
const uint32_t ART_GADGET = 1;
const uint32_t TAG_COLOR = 0xFFFFFF00;
const uint32_t TAG_DIM_COLOR = 0xC0FFFF00;

// The sequence start flags of `flags`: restart unless kept, loop unless `keepLoop` is asked.
uint32_t StartFlags(uint32_t flags, uint32_t keepLoop) {
    // Flags 0 give 4 | 3 = 7, restart and loop. 0x8 gives 3, loop without restart. 0xA with
    // keepLoop 0x2 gives 0.
    return (flags & KEEP_SEQUENCE ? 0 : SEQ_FLAG_RESTART) | (flags & keepLoop ? 0 : SEQ_FLAG_LOOP);
}

// An event the sequence lacks happens at its start.
float GadgetEventTime(HModel model, int32_t index) {
    float time = AvSeqGetEventTime(model, index, EVENT_EXECUTE);
    return std::isfinite(time) ? time : 0;
}

// An action sits in the view's list and in its trigger's list at once. Unlinking it everywhere
// before the free keeps either list from holding a dead node, and lets the loops that take Head()
// until it is null come to an end.
void FreeAction(ActionChar* action) {
    action->queueLink.Unlink();
    action->triggerLink.Unlink();
    action->sequenceLink.Unlink();
    ActionCharFree(action);
}

}  // namespace

// Only values are copied out of the definition, so it need not outlive the constructor. A null
// definition leaves the flags 0, which MatchKind treats as not selectable.
CGadgetView::CGadgetView(AgentId agent, uint32_t defIndex, const GadgetDef* def)
    : CAgentView(agent, AV_KIND_GADGET), m_actions(PriqLinkOffset(&ActionChar::queueLink)),
      m_triggers(PriqLinkOffset(&CTrigger::ownerLink)), m_defIndex(defIndex), m_defFlags(def ? def->flags : 0) {
    // A definition without a model file shows nothing.
    if (!def || !def->modelFileId)
        return;
    wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
    FileMakeIdName(def->modelFileId, name);
    const float position[3] = {m_position.x, m_position.y, m_position.z};
    if (HModel model = ModelCreate(name, position, 0, nullptr)) {
        SetModel(model);
        ModelSetRenderGroup(m_model, GADGET_RENDER_GROUP);
        // Drops only the creation handle; the view goes on using the model through m_model.
        HandleClose(model);
    }
    // A scale of 50 becomes 0.5.
    if (def->scale != UNSCALED)
        SetScale(def->scale * 0.01f, true);
    if (m_model)
        ModelSeqStart(m_model, KEY_IDLE, IDLE_START_FLAGS);
}

CGadgetView::~CGadgetView() {
    FreeQueued();
}

// Actions go first, which also takes them off their triggers, so the triggers cancelled afterwards
// carry none of this view's actions.
void CGadgetView::FreeQueued() {
    while (ActionChar* action = m_actions.Head())
        FreeAction(action);
    while (CTrigger* trigger = m_triggers.Head())
        TriggerCancel(trigger);
}

void CGadgetView::GetSelectArt(uint32_t state, uint32_t* color, uint32_t* art) {
    *color = state ? GADGET_COLOR_TARGET : GADGET_COLOR_HIGHLIGHT;
    *art = ART_GADGET;
}

void CGadgetView::GetTagInfo(AvTagInfo* primary, AvTagInfo* secondary) {
    *primary = {GadgetCliAgentGetName(m_agentId), 0, TAG_COLOR, TAG_DIM_COLOR, 0};
    if (secondary)
        *secondary = {};
}

// Gadget actions carry no effects, so finishing one is freeing it.
void CGadgetView::Flush() {
    FreeQueued();
}

// A false result makes the manager record an empty slice for the view. Culled views return before
// the distance fade is updated, and a fade level of 0 draws nothing.
bool CGadgetView::Render(bool culled, float elapsed, TArray<HGrModel>* models) {
    if (culled)
        return false;
    UpdateDistanceFade();
    if (!m_fadeLevel || !m_model)
        return false;
    AvAnimateOwned(m_model, elapsed, models);
    SetFlag(VIEW_FLAG_DRAWN, true);
    return true;
}

// All three conditions must hold: the caller asks for gadgets, the definition is selectable and
// the view is not hidden. The bias is written even when there is no match.
uint32_t CGadgetView::MatchKind(uint32_t mask, float* bias) {
    *bias = 0;
    return (mask & AV_KIND_GADGET) && (m_defFlags & SELECTABLE) && !(m_flags & GADGET_FLAG_HIDDEN);
}

// The trigger is detached before its work runs, yet its type, value and actions are still read
// afterwards. Handling a launch adds landing triggers to the same view.
void CGadgetView::OnTrigger(CTrigger* trigger) {
    TriggerDetach(trigger);
    switch (trigger->type) {
    case GADGET_TRIGGER_ACTIVATION:
        if (trigger->value == KEY_ACTIVATION)
            AvItemReleaseHeldBy(m_agentId);
        break;
    case GADGET_TRIGGER_LANDED:
        // One landing can carry several waits; each ends by the key that WaitKey stored in arg[0].
        while (ActionChar* action = trigger->actions.Head()) {
            AvCharEndWaitKey(action->arg[0]);
            FreeAction(action);
        }
        break;
    case GADGET_TRIGGER_LAUNCH:
        // Each shot queued on the launch flies; a launch without one shows nothing.
        while (ActionChar* action = trigger->actions.Head()) {
            Shoot(action);
            FreeAction(action);
        }
        break;
    default:
        break;
    }
}

// Reads the arguments in the order FireAt packs them: 1 flight time, 2 effect, 3 and 4 the
// target's x and y, 5 its plane.
void CGadgetView::Shoot(ActionChar* action) {
    float flightTime = ArgFloat(action->arg[1]);
    uint32_t fileId = CharEffectFileId(action->arg[2]);
    float x = ArgFloat(action->arg[3]);
    float y = ArgFloat(action->arg[4]);
    if (fileId && MapIsCreated()) {
        Vec3 start;
        GetActionPoint(GADGET_POINT_LAUNCH, &start);
        // The point comes without a height, so the map's altitude there supplies the end's z.
        Vec3 end = {x, y, MapGetAltitude({x, y, action->arg[5], nullptr}, GADGET_GROUND_RADIUS)};
        wchar_t name[FILE_ID_NAME_CHARS + 1] = {};
        FileMakeIdName(fileId, name);
        ProjectileCreate(name, start, end, flightTime, 0);
    }
    // Armed even when no projectile could be created; otherwise waits for this shot would not end
    // on time. A flight time of 1 s lands 1 s after the launch executes.
    AddTrigger(GADGET_TRIGGER_LANDED, flightTime, 0);
}

CTrigger* CGadgetView::AddTrigger(uint32_t type, float delay, uint32_t value) {
    CTrigger* trigger = TriggerCreateForAgent(type, delay, value, this, m_agentId);
    m_triggers.Link(trigger);
    return trigger;
}

// A trigger made here has no delay, so it fires at the next trigger update. A wait queued with no
// shot in the air therefore ends almost at once instead of hanging.
CTrigger* CGadgetView::FindOrAddTrigger(uint32_t type) {
    for (CTrigger* trigger = m_triggers.Head(); trigger; trigger = m_triggers.Next(trigger)) {
        if (trigger->type == type)
            return trigger;
    }
    return AddTrigger(type, 0, 0);
}

// The trigger's list decides when the action is handled; the view's list lets FreeQueued reach it
// if that never happens.
ActionChar* CGadgetView::Attach(CTrigger* trigger, int32_t code) {
    ActionChar* action = ActionCharCreate();
    action->code = code;
    action->agentId = m_agentId;
    action->time = float(TriggerGetClock());
    m_actions.Link(action);
    trigger->actions.Link(action);
    return action;
}

// The trigger is armed even without a model or an activation sequence, with delay 0, so the items
// held by the gadget are still released.
void CGadgetView::PlayActivate(uint32_t flags) {
    float time = 0;
    if (m_model) {
        int32_t index = AvSeqPick(m_model, KEY_ACTIVATION, 0);
        if (index >= 0) {
            ModelSeqStartIndex(m_model, uint32_t(index), StartFlags(flags, KEEP_ACTIVATION_LOOP));
            time = GadgetEventTime(m_model, index);
        }
    }
    AddTrigger(GADGET_TRIGGER_ACTIVATION, time, KEY_ACTIVATION);
    m_flags |= GADGET_FLAG_ACTIVATING;
}

void CGadgetView::PlayIdle(uint32_t flags) {
    int32_t index = m_model ? AvSeqPick(m_model, KEY_IDLE, 0) : -1;
    // Without an idle sequence, key 0 is tried instead. If that fails too, nothing starts, but the
    // activating flag is still cleared.
    if (index < 0 && m_model)
        index = AvSeqPick(m_model, 0, 0);
    if (index >= 0)
        ModelSeqStartIndex(m_model, uint32_t(index), StartFlags(flags, KEEP_IDLE_LOOP));
    m_flags &= ~GADGET_FLAG_ACTIVATING;
}

// Restarts the animation without looping it on every call, even when the trigger of an earlier
// launch is still pending.
void CGadgetView::Launch() {
    float time = 0;
    if (m_model) {
        int32_t index = AvSeqPick(m_model, KEY_LAUNCH, 0);
        if (index < 0) {
            LogMsg(2, "Gadget lacks launch animation");
            index = 0;
        }
        ModelSeqStartIndex(m_model, uint32_t(index), SEQ_FLAG_RESTART);
        time = AvSeqGetEventTime(m_model, index, EVENT_EXECUTE);
        if (!std::isfinite(time)) {
            LogMsg(2, "Gadget launch animation lacks execute trigger");
            time = 0;
        }
    }
    // The pending trigger keeps its time and the shots already queued on it; a second one would
    // split a launch in two.
    for (CTrigger* trigger = m_triggers.Head(); trigger; trigger = m_triggers.Next(trigger)) {
        if (trigger->type == GADGET_TRIGGER_LAUNCH)
            return;
    }
    AddTrigger(GADGET_TRIGGER_LAUNCH, time, 0);
}

// Call Launch first: the shot then joins the trigger timed to the execute event. Without a pending
// launch it gets one with no delay. Several calls before the event queue several shots on one
// launch.
void CGadgetView::FireAt(const AgentPoint& point, float flightTime, uint32_t effect, uint32_t extra) {
    ActionChar* action = Attach(FindOrAddTrigger(GADGET_TRIGGER_LAUNCH), ACTION_PROJECTILE);
    const uint32_t args[6] = {extra,  ArgWord(flightTime), effect, ArgWord(point.position.x), ArgWord(point.position.y),
                              point.plane};
    // Floats travel as raw words, and Shoot turns them back with ArgFloat, so both must keep the
    // same order.
    std::memcpy(action->arg, args, sizeof(args));
}

// The wait is entered twice: on the gadget's landing trigger, which later ends the key, and in the
// preview character's queue, which is held by it. Without a preview only the first is made.
void CGadgetView::WaitKey(uint32_t key, uint32_t value) {
    Attach(FindOrAddTrigger(GADGET_TRIGGER_LANDED), ACTION_WAIT_KEY)->arg[0] = key;
    if (CCharView* preview = AvCharPreview()) {
        ActionChar* wait = preview->QueueAction(ACTION_WAIT_KEY);
        wait->arg[0] = key;
        wait->arg[1] = value;
    }
}

void CGadgetView::SetHidden(bool on) {
    if (!on) {
        m_flags &= ~GADGET_FLAG_HIDDEN;
        return;
    }
    // Hiding also drops both target marks. Showing the gadget again does not bring them back.
    m_flags |= GADGET_FLAG_HIDDEN;
    SetTargeted(false);
    SetSecondTarget(false);
}

// The cast is unchecked and relies on the manager returning only gadget views here; null passes
// through as null.
CGadgetView* AvGadgetViewOf(AgentId agent) {
    return static_cast<CGadgetView*>(ManagerFindGadget(agent));
}
