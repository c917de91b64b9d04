// Transactions of the game-server client (gcint.h) and its start-up and shutdown (gc.h): the
// pending list that runs one request at a time in creation order, the matching of replies by
// serial id, and cancellation.
#include <cstddef>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/priqueue.h"
#include "engine/net/gamelib/gcint.h"
#include "param/param.h"

namespace {

const uint32_t GC_FLUSH_INTERVAL_MS = 16;
// The login server's error that ends the login state: the UI hears of the change.
const uint32_t GC_ERROR_LOGIN_STATE = 14;

// The list is built with the offset of m_link inside CGcTrans, so a transaction carries its own
// link and can sit in this one list only once.
struct TransState {
    TransState() : pending(PriqLinkOffset(&CGcTrans::m_link)) {}
    TList<CGcTrans> pending;
    // Starts at 0 and is raised before use, so the first request gets serial 1.
    uint32_t lastSerial = 0;
    MsgQueue* queue = nullptr;
    bool polling = false;
    bool pollAgain = false;
};

TransState& Transfers() {
    static TransState s_state;
    return s_state;
}

// The status of the transaction's connection: 0 usable (with its key), -1 coming, else an error.
int32_t ConnectionStatus(const CGcTrans* trans, uint32_t* key) {
    *key = 0;
    switch (trans->m_protocol) {
    case GC_PROTOCOL_AUTH: return GcAuthStatus(key);
    case GC_PROTOCOL_GAME: return int32_t(GcGameStatus());
    default: ASSERT_NO_SWITCH_CASE(protocol);
    }
}

// Complete runs while the transaction is still linked; the delete then unlinks it. The caller must
// not touch `trans` afterwards.
void Finish(CGcTrans* trans) {
    trans->Complete();
    if (trans->m_error == GC_ERROR_LOGIN_STATE || (trans->m_code & GC_CODE_LOGIN_STATE))
        GcPostLoginState();
    MemDeleteObject(trans);
}

// Only marks the matches, keeping an error already set. GcTransProcess finishes them when they
// reach the head, so one that never started completes without Start or Send. A mask of 0 leaves
// the type as the only test.
void Cancel(uint32_t mask, uint32_t type) {
    TransState& state = Transfers();
    for (CGcTrans* trans = state.pending.Head(); trans; trans = state.pending.Next(trans)) {
        if ((trans->m_code & mask) || trans->Type() == type) {
            if (!trans->m_error)
                trans->m_error = GC_ERROR_CANCELLED;
        }
    }
}

}  // namespace

CGcTrans::CGcTrans(uint32_t code, uint32_t protocol) : m_code(code), m_protocol(protocol) {
    TransState& state = Transfers();
    // Wraps from UINT32_MAX to 1, so no transaction ever has serial 0.
    state.lastSerial = state.lastSerial == UINT32_MAX ? 1 : state.lastSerial + 1;
    m_serial = state.lastSerial;
    // This links the object before a derived constructor has run, so the list must not be polled
    // until construction is complete.
    state.pending.Link(this);
}

CGcTrans::~CGcTrans() {
    m_link.Unlink();
}

// Serves login-server transactions only; one for the game server needs its own override. Answering
// 0 instead of 1 would leave the state at GC_TRANS_NEW, and the next poll would call Start again.
int CGcTrans::Start() {
    ASSERT(m_protocol == GC_PROTOCOL_AUTH);
    ExeSockAddr remembered;
    GcLoadLastAuthAddress(&remembered);
    GcConnStartAuth(1, &remembered);
    return 1;
}

// Steps one transaction through its states until it must wait or is finished, and deleted. An
// error is tested before the state, so a cancelled transaction ends whatever it was waiting for.
void GcTransProcess(CGcTrans* trans) {
    for (;;) {
        if (trans->m_error || trans->m_state == GC_TRANS_REPLIED) {
            Finish(trans);
            return;
        }
        uint32_t oldState = trans->m_state;
        uint32_t key = 0;
        switch (trans->m_state) {
        case GC_TRANS_NEW:
            if (!trans->Start())
                return;
            trans->m_state = GC_TRANS_WAIT_CONNECTION;
            break;
        case GC_TRANS_WAIT_CONNECTION: {
            int32_t status = ConnectionStatus(trans, &key);
            if (status == -1)
                return;
            if (status) {
                trans->m_error = uint32_t(status);
                break;
            }
            trans->m_key = key;
            // The state changes before Send, so that a reply arriving during the call would be
            // accepted by GcTransFindWaiting and not be overwritten afterwards.
            trans->m_state = GC_TRANS_WAIT_REPLY;
            trans->Send();
            break;
        }
        case GC_TRANS_WAIT_REPLY: {
            int32_t status = ConnectionStatus(trans, &key);
            // A usable link is not enough: if the request went out with key 5 and the link now has
            // key 6, it was replaced and the request is lost. For the game server the key stays 0,
            // so only the status decides.
            if (!status && key == trans->m_key)
                return;
            // The connection the request went over is gone, whatever the next one's state: its
            // reply can never come.
            trans->m_error = trans->m_protocol == GC_PROTOCOL_GAME && status > 0 ? uint32_t(status)
                                                                                 : GC_ERROR_CONNECTION_LOST;
            break;
        }
        default:
            ASSERT_NO_SWITCH_CASE(m_state);
        }
        // Each pass that gets here must have moved on, or the loop would spin forever.
        ASSERT_MSG(trans->m_error || (trans->m_state != oldState), "m_error || (m_state != oldState)");
    }
}

void GcTransPollAll() {
    TransState& state = Transfers();
    // A transaction's operations may make requests of their own: the outer loop runs them.
    if (state.polling) {
        state.pollAgain = true;
        return;
    }
    state.polling = true;
    do {
        state.pollAgain = false;
        // Only the head is worked on. When it finishes, the next one starts in the same poll; when
        // it is still the head, it is waiting and those behind it stay untouched.
        while (CGcTrans* head = state.pending.Head()) {
            GcTransProcess(head);
            if (state.pending.Head() == head)
                break;
        }
    } while (state.pollAgain);
    state.polling = false;
}

// Type 0 matches a transaction of any type.
CGcTrans* GcTransFind(uint32_t serial, uint32_t type) {
    TransState& state = Transfers();
    for (CGcTrans* trans = state.pending.Head(); trans; trans = state.pending.Next(trans)) {
        if (trans->m_serial == serial && (!type || trans->Type() == type))
            return trans;
    }
    return nullptr;
}

// Replies go through this check, so one for a transaction that has not sent yet, or was already
// answered, is ignored.
CGcTrans* GcTransFindWaiting(uint32_t serial, uint32_t type) {
    CGcTrans* trans = GcTransFind(serial, type);
    return trans && trans->m_state == GC_TRANS_WAIT_REPLY ? trans : nullptr;
}

// Records the outcome but does not finish the transaction; that happens when it is next processed.
// Answers 1 only for a success that matched a waiting transaction, so 0 means either an unknown
// serial or an error.
uint32_t GcTransReply(uint32_t serial, uint32_t error) {
    CGcTrans* trans = GcTransFindWaiting(serial, 0);
    if (!trans)
        return 0;
    trans->m_state = GC_TRANS_REPLIED;
    trans->m_error = error;
    return error ? 0 : 1;
}

void GcTransReplyAddress(uint32_t serial, const ExeSockAddr* address, uint32_t value, uint32_t error) {
    CGcTrans* trans = GcTransFindWaiting(serial, 0);
    if (!trans)
        return;
    // The address is handed over even when `error` is set, and `error` then replaces whatever
    // m_error held.
    trans->ReceiveAddress(address, value);
    trans->m_state = GC_TRANS_REPLIED;
    trans->m_error = error;
}

// Leaves the state at GC_TRANS_WAIT_REPLY, so further texts and the closing reply are still
// accepted.
void GcTransReplyText(uint32_t serial, const wchar_t* text) {
    if (CGcTrans* trans = GcTransFindWaiting(serial, 0))
        trans->ReceiveText(text);
}

void GcTransCancelByCode(uint32_t code) {
    // For example, code 0x00020003 cancels the transactions of type 3 and also those of other
    // types whose code has the bit 0x00020000.
    Cancel(code & 0xFFFF0000, code & GC_CODE_TYPE_MASK);
    if (code & GC_CODE_DISCONNECT_GAME)
        GcGameDisconnect();
}

// The poll completes a cancelled head before returning, unless a poll is already running; that one
// then goes round again.
void GcCancelRequest(uint32_t code) {
    if ((code & GC_CODE_TYPE_MASK) == 1)
        GcPortalCancelLogin();
    Cancel(0, code & GC_CODE_TYPE_MASK);
    GcTransPollAll();
}

// Deletes without calling Complete. The loop ends because the destructor unlinks each transaction.
void GcTransDestroyAll() {
    while (CGcTrans* trans = Transfers().pending.Head())
        MemDeleteObject(trans);
}

void GcPostLoginState() {
    uint32_t loggedIn = GcIsLoggedIn() ? 1 : 0;
    GcPostEvent(GC_EVENT_LOGIN_STATE, &loggedIn, sizeof(loggedIn));
}

MsgQueue* GcGetQueue() {
    return Transfers().queue;
}

bool GcApiInitialize(uint32_t port) {
    TransState& state = Transfers();
    state.queue = MsgQueueCreate(GC_FLUSH_INTERVAL_MS);
    // On failure the queue is removed again, as a null queue is what tells GcApiShutdown that
    // nothing was started.
    if (!GcPortalInitialize()) {
        MsgQueueDestroy(state.queue);
        state.queue = nullptr;
        return false;
    }
    ParamSetFlag(PARAM_FLAG_FQDN, ParamGetFlag(PARAM_FLAG_NOFQDN) ? 0 : 1);
    GcKeysReadSettings();
    GcAuthRegister();
    GcGameCommandsRegister();
    GcConnInitialize(port);
    GcRegisterNetEvent();
    ExeSockAddr remembered;
    GcLoadLastAuthAddress(&remembered);
    GcConnStartAuth(0, &remembered);
    return true;
}

void GcApiShutdown() {
    TransState& state = Transfers();
    // A program that ends before the library started (its download check failed, say) still
    // shuts it down on its way out.
    if (!state.queue)
        return;
    // Transactions go first, while the links still exist. The queue goes last, so GcGetQueue still
    // returns it during the steps between, and clearing it makes a second shutdown return at once.
    GcTransDestroyAll();
    MsgQueueFlush(state.queue);
    GcAuthShutdownLinks();
    GcConnStopAll();
    GcPortalStartCleanup();
    GcServerLinkDestroyAll();
    GcConnShutdown();
    GcAuthUnregister();
    GcGameCommandsUnregister();
    GcPortalShutdown();
    MsgQueueDestroy(state.queue);
    state.queue = nullptr;
}
