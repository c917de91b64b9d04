// The gadget client's message definitions and tables of channel 0 (gadgetmsg.h); agents outside
// 1..65535 and definitions past the table's maximum never reach the gadget client.
#include <iterator>

#include "client/agent/agent.h"
#include "client/char/cli/chcliapi.h"
#include "client/gadget/gadgetcli.h"
#include "client/gadget/gadgetmsg.h"

namespace {

// --- Server to client ---
const uint32_t s_recv262[] = {262, MSG_W32_1, MSG_U32, MSG_U32, MSG_U8, MSG_S(32)};
// The first element is the message id and the rest are its fields in record order, so a change to
// a list needs the same change in the struct its handler casts to. Message 263, an id and one
// value, is read as WordRecord.
const uint32_t s_recv263[] = {263, MSG_W32_1};
const uint32_t s_recv264[] = {264, MSG_U32, MSG_S(122)};
const uint32_t s_recv265[] = {265, MSG_U8, MSG_S(122), MSG_U32, MSG_U16};
const uint32_t s_recv266[] = {266, MSG_S(122)};
const uint32_t s_recv267[] = {267, MSG_U32};
const uint32_t s_recv268[] = {268, MSG_U32};
const uint32_t s_recv269[] = {269, MSG_U16, MSG_U8, MSG_U32};
const uint32_t s_recv270[] = {270, MSG_U16, MSG_U8};
const uint32_t s_recv271[] = {271, MSG_U16, MSG_U32};
const uint32_t s_recv272[] = {272, MSG_U16, MSG_U32, MSG_U32};
const uint32_t s_recv273[] = {273, MSG_U32, MSG_U8};
const uint32_t s_recv274[] = {274, MSG_U32, MSG_S(32)};
const uint32_t s_recv275[] = {275, MSG_U32, MSG_U32};
const uint32_t s_recv276[] = {276, MSG_U32, MSG_U32};

// Agent ids run from 1 to AGENT_MAX_ID; others never reach the gadget client.
bool CheckAgent(uint32_t messageId, uint32_t agent) {
    if (agent && agent <= AGENT_MAX_ID)
        return true;
    MsgWarnIgnored(messageId, "agent", agent);
    return false;
}

// Unlike an agent, definition 0 is valid; only GADGET_DEFS_MAX and above are logged and refused.
bool CheckDefinition(uint32_t messageId, uint32_t definition) {
    if (definition < GADGET_DEFS_MAX)
        return true;
    MsgWarnIgnored(messageId, "gadget definition", definition);
    return false;
}

// Names are shown decoded on plates and labels: an empty name (which keeps the one there) or one
// that validates as coded text.
const wchar_t* CheckedName(uint32_t messageId, const wchar_t* name) {
    // A refused name becomes empty instead of dropping the message, so the rest of the record
    // still takes effect.
    return MsgRefusesCodedName(messageId, name) ? L"" : name;
}

// Mirrors s_recv262 field by field. The U8 field still takes a whole 32-bit word, as every number
// in these records does.
struct DefRecord {
    uint32_t id;
    uint32_t definition;
    uint32_t a;
    uint32_t flags;
    uint32_t c;
    wchar_t name[32];
};

// The definition is checked before the call because it is the only field that can make the whole
// message be ignored. The result is 1 either way: a dropped message still counts as handled.
int OnSetDef(const void* record, void*) {
    const DefRecord* msg = static_cast<const DefRecord*>(record);
    if (CheckDefinition(msg->id, msg->definition))
        GadgetCliSetDef(msg->definition, msg->a, msg->flags, msg->c, CheckedName(msg->id, msg->name));
    return 1;
}

// Shared by the messages with a single value: 263 takes it as a definition, 268 as an agent, and
// 267 passes it on unchecked by range.
struct WordRecord {
    uint32_t id;
    uint32_t value;
};

int OnMarkDef(const void* record, void*) {
    const WordRecord* msg = static_cast<const WordRecord*>(record);
    if (CheckDefinition(msg->id, msg->value))
        GadgetCliMarkDef(msg->value);
    return 1;
}

struct TextRecord {
    uint32_t id;
    uint32_t value;
    wchar_t text[122];
};

int OnText(const void* record, void*) {
    const TextRecord* msg = static_cast<const TextRecord*>(record);
    GadgetCliText(msg->value, msg->text);
    return 1;
}

// With 16-bit characters the 122 of the text fill 61 whole words, so c follows without padding. An
// odd text length would need care here.
struct NoticeRecord {
    uint32_t id;
    uint32_t a;
    wchar_t text[122];
    uint32_t c;
    uint32_t d;
};

int OnNotice(const void* record, void*) {
    const NoticeRecord* msg = static_cast<const NoticeRecord*>(record);
    CharCliNpcInteractNotice(msg->a, msg->text, msg->c, msg->d);
    return 1;
}

struct SpeechRecord {
    uint32_t id;
    wchar_t text[122];
};

// Message 266 carries text and no value, while 267 carries a value and no text, so the pieces have
// to be appended before the message that publishes them.
int OnSpeechPiece(const void* record, void*) {
    GadgetCliAppendSpeech(static_cast<const SpeechRecord*>(record)->text);
    return 1;
}

int OnSpeech(const void* record, void*) {
    GadgetCliPublishSpeech(static_cast<const WordRecord*>(record)->value);
    return 1;
}

int OnLaunch(const void* record, void*) {
    const WordRecord* msg = static_cast<const WordRecord*>(record);
    if (CheckAgent(msg->id, msg->value))
        GadgetCliLaunch(msg->value);
    return 1;
}

// Shared by messages 270 to 272. Only 272 has a second value, so the handlers of 270 and 271 must
// not read values[1].
struct PropRecord {
    uint32_t id;
    uint32_t prop;
    uint32_t values[2];
};

// The struct has no name, so the cast takes its type from msg itself, which is already in scope in
// its own initializer.
int OnPropAnimate(const void* record, void*) {
    const struct {
        uint32_t id;
        uint32_t prop;
        uint32_t animation;
        uint32_t bits;
    }* msg = static_cast<decltype(msg)>(record);
    GadgetCliPropAnimate(msg->prop, msg->animation, msg->bits);
    return 1;
}

int OnPropColor(const void* record, void*) {
    const PropRecord* msg = static_cast<const PropRecord*>(record);
    GadgetCliPropColor(msg->prop, msg->values[0]);
    return 1;
}

int OnPropTeam(const void* record, void*) {
    const PropRecord* msg = static_cast<const PropRecord*>(record);
    GadgetCliPropTeam(msg->prop, msg->values[0]);
    return 1;
}

int OnPropBlocking(const void* record, void*) {
    const PropRecord* msg = static_cast<const PropRecord*>(record);
    GadgetCliPropBlocking(msg->prop, msg->values[0], msg->values[1]);
    return 1;
}

// Shared by messages 273, 275 and 276, whose lists all hold an agent and one value. Message 273
// sends that value as a U8, the other two as a U32.
struct AgentRecord {
    uint32_t id;
    uint32_t agent;
    uint32_t value;
};

int OnAgentColor(const void* record, void*) {
    const AgentRecord* msg = static_cast<const AgentRecord*>(record);
    if (CheckAgent(msg->id, msg->agent))
        GadgetCliSetColor(msg->agent, msg->value);
    return 1;
}

// The two checks differ in effect: a bad agent drops the message, while a refused name still
// reaches GadgetCliSetName as an empty one, which keeps the present name.
int OnAgentName(const void* record, void*) {
    const struct {
        uint32_t id;
        uint32_t agent;
        wchar_t name[32];
    }* msg = static_cast<decltype(msg)>(record);
    if (CheckAgent(msg->id, msg->agent))
        GadgetCliSetName(msg->agent, CheckedName(msg->id, msg->name));
    return 1;
}

int OnAgentTeam(const void* record, void*) {
    const AgentRecord* msg = static_cast<const AgentRecord*>(record);
    if (CheckAgent(msg->id, msg->agent))
        GadgetCliSetTeam(msg->agent, msg->value);
    return 1;
}

int OnAgentState(const void* record, void*) {
    const AgentRecord* msg = static_cast<const AgentRecord*>(record);
    if (CheckAgent(msg->id, msg->agent))
        GadgetCliSetState(msg->agent, msg->value);
    return 1;
}

// Pairs each field list with the handler that casts its record. The compiler can't check that the
// two agree, because handlers take a void pointer; a wrong pairing would read the fields as
// another layout.
const MsgRecvDef s_recvDefs[] = {
    MSG_RECV_DEF(s_recv262, OnSetDef),      MSG_RECV_DEF(s_recv263, OnMarkDef),     MSG_RECV_DEF(s_recv264, OnText),
    MSG_RECV_DEF(s_recv265, OnNotice),      MSG_RECV_DEF(s_recv266, OnSpeechPiece), MSG_RECV_DEF(s_recv267, OnSpeech),
    MSG_RECV_DEF(s_recv268, OnLaunch),      MSG_RECV_DEF(s_recv269, OnPropAnimate), MSG_RECV_DEF(s_recv270, OnPropColor),
    MSG_RECV_DEF(s_recv271, OnPropTeam),    MSG_RECV_DEF(s_recv272, OnPropBlocking), MSG_RECV_DEF(s_recv273, OnAgentColor),
    MSG_RECV_DEF(s_recv274, OnAgentName),   MSG_RECV_DEF(s_recv275, OnAgentTeam),   MSG_RECV_DEF(s_recv276, OnAgentState),
};
// The null pointer and 0 are the empty send half. The receive count comes from the array, so a new
// entry above is counted by itself.
const MsgTables s_tables = {nullptr, 0, s_recvDefs, uint32_t(std::size(s_recvDefs))};

}  // namespace

const MsgTables* GadgetMsgGetTables() {
    return &s_tables;
}

void GadgetMsgRegister() {
    MsgTablesRegister(MSG_CHANNEL_GAME, GadgetMsgGetTables());
}
