// The cinematic client's record and operations (cinematiccli.h).
#include "client/cinematic/cinematiccli.h"

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/prop.h"
#include "client/agent/agent.h"
#include "client/agentview/avapi.h"
#include "client/cinematic/cinescript.h"
#include "client/download/dnapi.h"
#include "client/mission/missioncli.h"
#include "engine/frame/frame.h"
#include "engine/map/map.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/msg/msg.h"

namespace {

// Keeps at most one cut-scene script and carries it from the server's pieces to its end. Pieces
// gather in a buffer, an empty piece turns them into a script, a start switches the map, the agent
// views and the downloads to cinematic mode, and the per-frame update advances the script until it
// is done. A non-null script pointer counts as running even before the start. Skipping or
// finishing only changes the script; the next update notices the end and tears it down.
const uint32_t MSG_SKIP_REQUEST = 97;
// A script arrives in pieces of at most 1024 bytes; one grown past this is no script of a server.
const uint32_t PENDING_BYTES_MAX = 1u << 20;

struct CinematicCliContext {
    uint32_t agent = 0;
    CineScript* script = nullptr;
    // Bytes of the script being received; they become a script when the empty piece arrives.
    TArray<uint8_t> pending{256};
};

// The cast relies on ContextCreate being what fills this slot.
CinematicCliContext* Context() {
    CinematicCliContext* context = static_cast<CinematicCliContext*>(PropGet(PROP_SLOT_CINEMATIC));
    ASSERT(context);
    return context;
}

void OnAgentNotify(const AgentNotify* notify) {
    if (notify->code == NOTIFY_CREATE)
        Context()->agent = notify->targetAgent;
    else if (notify->code == NOTIFY_DESTROY)
        Context()->agent = 0;
}

void CreateAgent(AgentId agent, uint32_t, uintptr_t serverData, AgentNotifyFunc* func, void**, float*, uint32_t*) {
    // The server attaches nothing to these agents.
    if (serverData)
        LogMsg(2, "Cut-scene agent %u: server data %u ignored", agent, uint32_t(serverData));
    // Recorded here as well as in the create notice; the destroy notice sets it back to 0. One id
    // is held at a time, so a later agent replaces an earlier one.
    Context()->agent = agent;
    *func = OnAgentNotify;
}

void* ContextCreate() {
    CinematicCliContext* context = MemNewObject<CinematicCliContext>(__FILE__, __LINE__);
    AgentRegisterDef(KV_AGENTDEF_CINEMATIC, CreateAgent);
    return context;
}

// Frees the script directly, without TearDown's broadcast and mode changes. The script pointer may
// be null here.
void ContextDestroy(void* value) {
    CinematicCliContext* context = static_cast<CinematicCliContext*>(value);
    CineScriptDestroy(context->script);
    MemDeleteObject(context);
}

// The constant exists for its initialiser, which registers both callbacks during static
// initialisation.
const bool s_registered = [] {
    PropRegisterCreate(PROP_SLOT_CINEMATIC, ContextCreate);
    PropRegisterDestroy(PROP_SLOT_CINEMATIC, ContextDestroy);
    return true;
}();

// The script's end on every road: sound mix, cinematic modes, the script, downloads.
void TearDown(CinematicCliContext* context, bool announce) {
    // Must come before the destroy below, because it takes the script.
    CineScriptRestoreSound(context->script);
    MapEndCinematic();
    AvEndCinematic();
    CineScriptDestroy(context->script);
    // Cleared before the broadcast, so a listener that asks CinematicCliIsRunning already gets
    // false.
    context->script = nullptr;
    if (announce)
        FrameBroadcast(UI_MSG_CINEMATIC_ENDED, nullptr, 0);
    DownloadSetPaused(false);
}

// Runs before a new script or piece is taken. The first piece of a new script ends the old one;
// the later pieces find a null pointer and pass through.
void StopRunning(CinematicCliContext* context) {
    if (!context->script)
        return;
    LogMsg(0, "Cinematic already running (map #%d)", int(MissionCliGetMapId()));
    CineScriptSkip(context->script);
    TearDown(context, true);
}

// `announced` is 0 for the empty script of CinematicCliNewScript and 1 for the server's start
// message.
void StartScript(CinematicCliContext* context, uintptr_t announced) {
    CineScriptStart(context->script);
    MapBeginCinematic();
    AvBeginCinematic();
    FrameBroadcast(UI_MSG_CINEMATIC_STARTED, reinterpret_cast<void*>(announced), 0);
    DownloadSetPaused(true);
}

// The server sends these only after a script: without one they are logged and dropped.
CineScript* ScriptFor(uint32_t messageId) {
    CineScript* script = Context()->script;
    if (!script)
        LogMsg(2, "Cinematic message %u without a script dropped", messageId);
    return script;
}

}  // namespace

bool CinematicCliIsRunning() {
    return Context()->script != nullptr;
}

uint32_t CinematicCliGetAgent() {
    return Context()->agent;
}

void CinematicCliUpdate(float dt, Vec3* position, Vec3* lookAt, float* fov, uint32_t* flags) {
    ASSERT(position && lookAt && fov && flags);
    *flags = 0;
    CinematicCliContext* context = Context();
    ASSERT_MSG(context->script, "context->script");
    CineScriptAdvance(context->script, dt);
    // Read after the advance and before any teardown, so the caller has a camera for the last
    // frame too.
    CineCameraGet(context->script, position, lookAt, fov, flags);
    if (!CineScriptIsDone(context->script))
        return;
    *flags |= CINEMATIC_UPDATE_ENDED;
    TearDown(context, true);
}

// Sends the request and leaves the script running; it is the server's message 253 that skips it.
void CinematicCliRequestSkip() {
    if (!Context()->script)
        return;
    MsgConn* conn = GcGameGetConn();
    const uint32_t record = MSG_SKIP_REQUEST;
    if (conn)
        MsgSend(conn, sizeof(record), &record);
}

void CinematicCliReset() {
    CinematicCliContext* context = Context();
    if (context->script)
        TearDown(context, false);
    context->pending.Clear();
    context->agent = 0;
}

// The script stays in place until the next CinematicCliUpdate finds it done and announces the end.
void CinematicCliSkip() {
    CineScript* script = Context()->script;
    if (script)
        CineScriptSkip(script);
}

void CinematicCliSetSkipCount(uint32_t a, uint32_t b) {
    CineScript* script = Context()->script;
    if (!script || !(script->flags & CINE_SCRIPT_STARTED))
        return;
    uint32_t counts[2] = {a, b};
    FrameBroadcast(UI_MSG_CINEMATIC_SKIP_COUNT, counts, 0);
}

void CinematicCliStartScene(uint32_t scene) {
    if (CineScript* script = ScriptFor(255))
        CineScriptStartScene(script, scene);
}

void CinematicCliNewScript(uint32_t skipDisabled) {
    CinematicCliContext* context = Context();
    StopRunning(context);
    // An empty script, started at once. A piece that arrives afterwards ends it through
    // StopRunning.
    context->script = CineScriptCreate(0, nullptr);
    context->pending.Clear();
    StartScript(context, 0);
    if (skipDisabled)
        FrameBroadcast(UI_MSG_CINEMATIC_SKIP_DISABLED, nullptr, 0);
}

void CinematicCliAddCharToken(uint32_t token, uint32_t agent, const wchar_t* name) {
    if (CineScript* script = ScriptFor(257))
        CineScriptAddCharToken(script, token, agent, name);
}

void CinematicCliStart() {
    if (ScriptFor(258))
        StartScript(Context(), 1);
}

void CinematicCliAppendScript(uint32_t bytes, const uint8_t* data) {
    CinematicCliContext* context = Context();
    StopRunning(context);
    if (bytes) {
        // Widened to 64 bits so that the sum cannot wrap round and slip under the limit.
        if (uint64_t(context->pending.Count()) + bytes > PENDING_BYTES_MAX) {
            LogMsg(2, "Cinematic script past %u bytes dropped", PENDING_BYTES_MAX);
            context->pending.Clear();
            return;
        }
        context->pending.AddRange(data, bytes);
        return;
    }
    // Built but not started: message 258 does that. With nothing pending this makes an empty
    // script.
    context->script = CineScriptCreate(context->pending.Count(), context->pending.Ptr());
    context->pending.Clear();
}

void CinematicCliFinish() {
    if (CineScript* script = ScriptFor(260))
        CineScriptFinish(script);
}
