// The gadget client's definitions, agent records and message operations (gadgetcli.h).
#include "client/gadget/gadgetcli.h"

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "base/rtl/str.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/composite/composite.h"
#include "client/mission/missionscore.h"
#include "engine/const/constcolor.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/map/mapprops.h"

namespace {

// Filled by position: the order must be that of the members of GadgetViewOps. Several members
// share a signature, so a swapped pair would still compile.
const GadgetViewOps s_realViews = {AvGadgetCreate,   AvGadgetDestroy,       AvGadgetLaunch,   AvGadgetPlayActivate,
                                   AvGadgetPlayIdle, AvGadgetSetHidden,     AvGadgetSetTeamColor, AvGadgetSetParty};
const GadgetViewOps* s_views = &s_realViews;

const GadgetViewOps* Views() {
    return s_views;
}

const uint32_t DEF_TABLE_CHUNK = 16;
// A speech longer than this is no server's: further pieces are dropped.
const uint32_t SPEECH_CHARS_MAX = 0x10000;
const uint32_t STATE_OPEN = 0x1;
const uint32_t STATE_HIDDEN = 0x20;
const uint32_t SIGHT_OPEN = 1;
const uint32_t SIGHT_CLOSED = 2;

// The animation keys of message 269's animation numbers.
const uint32_t ANIMATION_KEYS[] = {
    0x00000000, 0x35E6AE29, 0x3D1F8A72, 0x31D3EDC8, 0x30502BC2, 0x30B261B9, 0x311497B0, 0x3176CDA7, 0x31D9039E,
    0x36F05E31, 0xF76334BD, 0xCC893A74, 0x30141DF7, 0x6EBF21C4, 0x3036B0EC, 0x3036B0EC, 0x303419C9, 0x4AB1F342,
    0xB303D4B2, 0x8B83B5DE, 0x33DCAD77, 0x3CAF86A8, 0x45825FD9, 0x316D40A5, 0x3A4019D6, 0x4312F307,
};

// One per gadget agent, made in CreateGadget and freed on its destroy notification. The flags are
// a copy taken at creation: a later change of the definition's flags does not reach agents that
// already exist.
struct GadgetAgent {
    uint32_t agent;
    uint32_t flags;
    uint32_t definition;
    uint32_t state;
    wchar_t* name;  // owned override, null when none
};

struct GadgetCliContext {
    TArray<GadgetDef> defs{DEF_TABLE_CHUNK};
};

// The pieces of the speech being collected.
TArray<wchar_t> s_speech;

GadgetCliContext* Context() {
    GadgetCliContext* context = static_cast<GadgetCliContext*>(PropGet(PROP_SLOT_GADGET));
    ASSERT(context);
    return context;
}

void ReplaceName(wchar_t** name, const wchar_t* with) {
    // An empty name means keep the present one, so a name once set can be replaced but not cleared
    // this way. The old string is freed before the copy is made, so the new text must not point
    // into it.
    if (!with[0])
        return;
    MemFree(*name);
    *name = StrDup(with);
}

GadgetDef* GrowTo(uint32_t id) {
    // Callers must have refused larger ids before this point; the assertion is no handling of a
    // server's mistake.
    ASSERT(id < GADGET_DEFS_MAX);
    TArray<GadgetDef>& defs = Context()->defs;
    if (id >= defs.Count()) {
        uint32_t old = defs.Count();
        defs.SetCount(id + 1);
        // Zeroes the whole gap, not just the last slot, so that names there are null and can be
        // freed. With 8 entries and id 10 the count becomes 11 and slots 8 to 10 are cleared.
        // Growing may move the array, so a definition pointer should not be kept across calls.
        defs.ZeroRange(old, id + 1 - old);
    }
    return &defs[id];
}

void OnGadgetNotify(const AgentNotify* notify) {
    GadgetAgent* record = static_cast<GadgetAgent*>(notify->targetData);
    ASSERT_MSG(record, "target");
    // Tested the same way on create and destroy. As the record's flags do not change in between, a
    // view is destroyed exactly when one was created.
    bool view = !(record->flags & GADGET_FLAG_NO_VIEW);
    if (notify->code == NOTIFY_CREATE) {
        if (view)
            Views()->create(record->agent, record->definition);
    } else if (notify->code == NOTIFY_DESTROY) {
        if (view)
            Views()->destroy(record->agent);
        MemFree(record->name);
        MemDeleteObject(record);
    }
}

void CreateGadget(AgentId agent, uint32_t definition, uintptr_t, AgentNotifyFunc* func, void** data, float*,
                  uint32_t*) {
    // Only the record is made here; the view follows on the create notification. An unknown
    // definition yields the no-view flag, so names and states still work for the agent.
    const GadgetDef* def = GadgetCliGetDef(definition);
    // The server sends a definition before its agents; an agent without one shows no view.
    if (!def)
        LogMsg(2, "Gadget agent %u of unknown definition %u shows no view", agent, definition);
    *data = MemNewObject<GadgetAgent>(__FILE__, __LINE__,
                                      GadgetAgent{agent, def ? def->flags : GADGET_FLAG_NO_VIEW, definition, 0, nullptr});
    *func = OnGadgetNotify;
}

void OnPlainNotify(const AgentNotify*) {}

void CreatePlain(AgentId, uint32_t, uintptr_t, AgentNotifyFunc* func, void**, float*, uint32_t*) {
    *func = OnPlainNotify;
}

void* ContextCreate() {
    // Both definition numbers are registered, and the plain one gets a handler that does nothing
    // and no record. FindGadget tells the two apart by that number.
    AgentRegisterDef(KV_AGENTDEF_GADGET, CreateGadget);
    AgentRegisterDef(KV_AGENTDEF_GADGET_PLAIN, CreatePlain);
    return MemNewObject<GadgetCliContext>(__FILE__, __LINE__);
}

void ContextDestroy(void* value) {
    GadgetCliContext* context = static_cast<GadgetCliContext*>(value);
    // Counts down and stops after index 0. The definitions own their names, so these must be freed
    // before the context goes.
    for (uint32_t i = context->defs.Count(); i--;)
        MemFree(context->defs[i].name);
    MemDeleteObject(context);
}

// Runs during static initialisation, so the slot's create and destroy functions are known before
// main starts. The constant exists only for that effect.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_GADGET, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_GADGET, ContextDestroy);
    return true;
}();

// The record of gadget agent `agent`, null when the agent is gone or no gadget.
GadgetAgent* FindGadget(uint32_t agent) {
    uint32_t def = 0;
    void* data = nullptr;
    // The definition number is tested before the cast because only agents of the gadget definition
    // carry a GadgetAgent as their data.
    if (!AgentGetDef(agent, &def, &data) || def != KV_AGENTDEF_GADGET)
        return nullptr;
    return static_cast<GadgetAgent*>(data);
}

// The gadget with a view, null when none.
GadgetAgent* FindView(uint32_t agent) {
    GadgetAgent* record = FindGadget(agent);
    return record && !(record->flags & GADGET_FLAG_NO_VIEW) ? record : nullptr;
}

// Props change only on a map; the server's prop messages before one are dropped.
bool HasMap(const char* what) {
    if (MapIsCreated())
        return true;
    LogMsg(2, "Gadget %s without a map dropped", what);
    return false;
}

void PaintTeamTexture(HGrTexture texture, uint32_t teamToken, uint32_t emblemSlot) {
    // The handler holds a token and looks up party, colour and emblem each time it runs. An
    // unknown team therefore has to be caught here, before the lookups.
    if (!MissionCliValidateTeam(teamToken)) {
        LogMsg(2, "Team texture of unknown team %u left as it is", teamToken);
        return;
    }
    uint32_t party = MissionCliTeamGetPartyId(teamToken, 0);
    uint32_t color = MissionCliPartyGetTeamColor(party);
    const uint32_t* emblem = MissionCliPartyGetEmblem(party);
    // The emblem is drawn only for a nonzero slot and a party that has one; otherwise the texture
    // is just tinted. Colour 0 leaves it untouched.
    if (emblemSlot && emblem) {
        CompositeBuildTabardWords(texture, 0, emblem, color);
        return;
    }
    if (!color)
        return;
    const ConstColorInfo* info = ConstColorGetInfo(color);
    GrTextureAdjustColor(texture, info->brightness, info->contrast, info->hue, info->saturation, info->value);
}

}  // namespace

const GadgetDef* GadgetCliGetDef(uint32_t id) {
    const TArray<GadgetDef>& defs = Context()->defs;
    // Ids skipped when the table grew come back as zeroed definitions, not null: after id 7 alone,
    // id 3 has flags 0 and id 8 gives null.
    return id < defs.Count() ? &defs[id] : nullptr;
}

const wchar_t* GadgetCliAgentGetName(uint32_t agent) {
    const GadgetAgent* record = FindGadget(agent);
    if (!record)
        return nullptr;
    if (record->name)
        return record->name;
    const GadgetDef* def = GadgetCliGetDef(record->definition);
    return def ? def->name : nullptr;
}

uint32_t GadgetCliAgentGetState(uint32_t agent) {
    const GadgetAgent* record = FindGadget(agent);
    return record ? record->state : 0;
}

void GadgetCliSetDef(uint32_t id, uint32_t modelFileId, uint32_t flags, uint32_t scale, const wchar_t* name) {
    GadgetDef* def = GrowTo(id);
    def->modelFileId = modelFileId;
    def->flags = flags;
    def->scale = uint8_t(scale);
    ReplaceName(&def->name, name);
}

void GadgetCliMarkDef(uint32_t id) {
    // Replaces all flags but keeps model, scale and name, so agents created later have no view and
    // still show the definition's name.
    GrowTo(id)->flags = GADGET_FLAG_NO_VIEW;
}

void GadgetCliText(uint32_t id, const wchar_t* text) {
    // The message lives on the stack, so listeners must copy what they want to keep.
    GadgetText message = {0, id, text};
    FrameBroadcast(UI_MSG_GADGET_TEXT, &message, 0);
}

void GadgetCliAppendSpeech(const wchar_t* text) {
    uint32_t length = uint32_t(StrLen(text));
    // Drops the old terminator so the next piece overwrites it. "One, " leaves a count of 6; for
    // "two, " 5 are kept and 6 added, giving 11.
    uint32_t kept = s_speech.Count() ? s_speech.Count() - 1 : 0;
    if (kept + length + 1 > SPEECH_CHARS_MAX) {
        LogMsg(2, "Gadget speech past %u characters: piece dropped", SPEECH_CHARS_MAX);
        return;
    }
    s_speech.SetCount(kept);
    s_speech.AddRange(text, length + 1);
}

void GadgetCliPublishSpeech(uint32_t id) {
    GadgetText message = {0, id, s_speech.Count() ? s_speech.Ptr() : nullptr};
    FrameBroadcast(UI_MSG_AGENT_SPEECH, &message, 0);
    // Cleared only after the broadcast, because the message points into this buffer. The next
    // speech then starts empty.
    s_speech.Clear();
}

void GadgetCliLaunch(uint32_t agent) {
    GadgetAgent* record = FindView(agent);
    if (!record)
        return;
    Views()->launch(agent);
    // The open bit is dropped from the record alone, with no idle call to the view. A later state
    // message stores its own full word.
    record->state &= ~STATE_OPEN;
}

void GadgetCliPropAnimate(uint32_t prop, uint32_t animation, uint32_t playBits) {
    if (animation >= std::size(ANIMATION_KEYS) || !HasMap("prop animation"))
        return;
    // Bit 0 of the play bits becomes 3 and bit 1 becomes 4, so 1 gives 3, 2 gives 4 and 3 gives 7.
    // Higher bits are ignored.
    uint32_t flags = (playBits & 1 ? 3 : 0) | (playBits & 2 ? 4 : 0);
    MapStartPropAnimation(prop, ANIMATION_KEYS[animation], flags);
}

void GadgetCliPropColor(uint32_t prop, uint32_t color) {
    if (!HasMap("prop colour"))
        return;
    if (!color) {
        MapSetPropTexture(prop, 1);
        MapSetPropTexture(prop, 2);
        return;
    }
    const ConstColorInfo* info = ConstColorGetInfo(color);
    const float values[5] = {info->brightness, info->contrast, info->hue, info->saturation, info->value};
    MapSetPropColor(prop, values);
}

void GadgetCliPropTeam(uint32_t prop, uint32_t teamToken) {
    if (HasMap("prop team"))
        MapSetPropTextureHandler(prop, teamToken, PaintTeamTexture);
}

void GadgetCliPropBlocking(uint32_t prop, uint32_t states, uint32_t mask) {
    if (!HasMap("prop blocking"))
        return;
    for (uint32_t layer = 0; layer < 32; ++layer) {
        // Only layers set in the mask are touched. With mask 5 and states 4, layer 0 gets 0, layer
        // 2 gets 1, and layer 1 is left as it was.
        if (!(mask >> layer & 1))
            continue;
        bool open = states >> layer & 1;
        MapSetPropBlocking(prop, layer, open);
        MapSetSightState(prop, open ? SIGHT_CLOSED : SIGHT_OPEN);
    }
}

void GadgetCliSetColor(uint32_t agent, uint32_t color) {
    if (FindView(agent))
        Views()->setTeamColor(agent, color);
}

void GadgetCliSetName(uint32_t agent, const wchar_t* name) {
    if (GadgetAgent* record = FindGadget(agent))
        ReplaceName(&record->name, name);
}

void GadgetCliSetTeam(uint32_t agent, uint32_t teamToken) {
    if (!FindView(agent))
        return;
    if (!MissionCliValidateTeam(teamToken)) {
        LogMsg(2, "Gadget %u of unknown team %u left as it is", agent, teamToken);
        return;
    }
    Views()->setParty(agent, teamToken);
}

void GadgetCliSetState(uint32_t agent, uint32_t state) {
    GadgetAgent* record = FindGadget(agent);
    if (!record)
        return;
    uint32_t old = record->state;
    // Stored before the view test, so a gadget without a view still reports its state.
    record->state = state;
    if (record->flags & GADGET_FLAG_NO_VIEW)
        return;
    if (state & STATE_OPEN)
        Views()->playActivate(agent, state);
    else
        Views()->playIdle(agent, state);
    // Sent only when the bit changes: from 0x01 to 0x21 the difference is 0x20 and the view is
    // hidden. A record starts at state 0, so a first state without the bit makes no call.
    if ((old ^ state) & STATE_HIDDEN)
        Views()->setHidden(agent, state & STATE_HIDDEN ? 1 : 0);
}

void GadgetCliTestSetViews(const GadgetViewOps* views) {
    // Keeps the pointer, not a copy, so the given table must outlive its use.
    s_views = views ? views : &s_realViews;
}
