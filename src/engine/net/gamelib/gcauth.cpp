// The login link of the game-server client (gcint.h): the login server's side of the client on
// one message connection of channel 3, its greeting and keep-alive, the handlers of the server's
// messages, and the login state they keep (gc.h accessors).
#include <cstddef>
#include <cstring>

#include "base/os/win32/exe/exe.h"
#include "base/os/win32/osident.h"
#include "base/os/win32/ossysinfo.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/priqueue.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"
#include "base/rtl/time.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"

namespace {

// Counted anew from each keep-alive, because KeepAlive sets the timer again after it has sent one.
const float GC_KEEP_ALIVE_SECONDS = 120.0f;
// Must agree with the two 32-character strings in the definition of login message 1.
const uint32_t GC_HELLO_NAME_CHARS = 32;

// Caps on what the server's messages may make the client keep.
const uint32_t GC_MAX_CHARACTERS = 256;
// AddContact refuses entries beyond this, so a server that keeps listing contacts cannot grow the
// array without end.
const uint32_t GC_MAX_CONTACTS = 2048;
// A profile transfer is its 8-byte head and a stream no longer than the 32768 bytes it decodes to.
const uint32_t GC_PROFILE_MAX_TRANSFER = 8 + 32768;

// Login link flags.
const uint32_t LINK_CONNECTING = 1;
// Set at the link's first acceptance and not cleared afterwards, so one link sends its system
// information once, however often it is accepted.
const uint32_t LINK_SYSTEM_INFO_SENT = 2;
// Set by OnAccepted, taken back by LinkLost or GcAuthSetNotAccepted. It counts as being signed in
// only while its link is the current one.
const uint32_t LINK_ACCEPTED = 4;

// Login-channel messages the link sends itself.
const uint32_t AUTH_SEND_KEEP_ALIVE = 0;
// These ids are the first word of each argument list and must match the first word of the send
// definitions registered for the channel.
const uint32_t AUTH_SEND_NAMES = 1;
const uint32_t AUTH_SEND_BUILD = 2;
const uint32_t AUTH_SEND_SYSTEM_INFO = 15;
const uint32_t AUTH_SEND_PROFILE_CRC = 35;

// What the client keeps for one login connection. It is made when the connection opens, hangs in
// the connection's slot and is deleted when the connection is destroyed. Several can exist at a
// time, but at most one is AuthState::current.
struct AuthLink {
    uint32_t connId = 0;
    // The node through which AuthState::links chains the records; the list finds it by its offset
    // in AuthLink.
    TLink<AuthLink> link;
    HExeSocket socket = nullptr;
    // Owned by the link: created at GC_PROC_CONNECTED and destroyed just before the link is
    // deleted.
    MsgConn* conn = nullptr;
    // Taken from this link's greeting; 0 until that arrives.
    uint32_t challenge = 0;
    uint32_t flags = 0;
    // Stays set until the empty message that ends the transfer, so a transfer that lost a piece is
    // not stored from its remaining pieces.
    bool profileOverflow = false;
    // The pieces of the running profile transfer in the order they came, including the 8-byte
    // head.
    TArray<uint8_t> profile;
};

// The login side's shared state. The connection procedure and the message handlers write it, and
// the accessors further down read it.
struct AuthState {
    AuthState() : links(PriqLinkOffset(&AuthLink::link)) { Reset(); }
    // Leaves the list of links alone: those records belong to their connections and go when
    // GC_PROC_DESTROYED arrives for them.
    void Reset() {
        // Clearing by bytes requires GcLoginState to stay plain data. The fields whose unset value
        // is not zero are filled in right after it.
        std::memset(&login, 0, sizeof(login));
        login.territory = -1;
        login.homeTerritory = -1;
        login.authDataError = GC_PENDING;
        login.language = GC_LANGUAGE_NONE;
        current = nullptr;
        connecting = 0;
        greetingValue = 0;
        serverValue = 0;
        // -1 means that no profile transfer has ended yet; OnProfile sets it to 0.
        profileChanged = -1;
        characters.Clear();
        contacts.Clear();
    }
    TList<AuthLink> links;
    // The link whose greeting was taken up; sends and status queries go through it. Null before a
    // greeting, after a loss and after a started reconnect.
    AuthLink* current = nullptr;
    // The number of links that carry LINK_CONNECTING. Flag and count must change together, or
    // GcAuthStatus would go on reporting a connect in progress.
    uint32_t connecting = 0;
    uint32_t greetingValue = 0;
    uint32_t serverValue = 0;
    int32_t profileChanged = -1;
    GcLoginState login;
    TArray<GcCharacterEntry> characters;
    TArray<GcContactEntry> contacts;
};

// Built on first use, so callers do not depend on the order in which the program's globals are
// constructed.
AuthState& State() {
    static AuthState s_state;
    return s_state;
}

// --- The link ---

void KeepAlive(const EventHdr*, const void* data);

// The first word is the message id and the others are the arguments: numbers directly, strings and
// blocks as pointers, and a byte array as its length followed by its pointer. False when there is
// no link or connection to send on.
bool SendArgs(AuthLink* link, const uintptr_t* words, uint32_t count) {
    return link && link->conn && MsgSendArgs(link->conn, words, count);
}

void SendKeepAlive(AuthLink* link) {
    // The low bit is forced on so the clock value sent is never 0: 1000 goes out as 1001, and 0 as
    // 1.
    const uintptr_t words[] = {AUTH_SEND_KEEP_ALIVE, ExeClockMs() | 1};
    SendArgs(link, words, 2);
}

void KeepAlive(const EventHdr*, const void* data) {
    EventTimerData timer;
    std::memcpy(&timer, data, sizeof(timer));
    AuthState& state = State();
    // The timer carries the id of the connection it was set for. A timer left from a link that is
    // no longer current ends here and is not set again, so a new link does not inherit a second
    // chain of keep-alives.
    if (!state.current || state.current->connId != timer.param)
        return;
    SendKeepAlive(state.current);
    EventSetTimer(GC_KEEP_ALIVE_SECONDS, KeepAlive, timer.param);
}

// What a closed or failed login link leaves: no longer current, no keep-alive, not accepted.
void LinkLost(AuthLink* link, bool logLoss) {
    AuthState& state = State();
    // The flag is cleared along with the count, so a second call for the same link, as when
    // GC_PROC_DESTROYED follows GC_PROC_CLOSED, does not count down twice.
    if (link->flags & LINK_CONNECTING) {
        link->flags &= ~LINK_CONNECTING;
        --state.connecting;
    }
    // Losing a link that is not current leaves the current link and its timer untouched.
    if (state.current == link) {
        state.current = nullptr;
        EventKillTimer(KeepAlive, link->connId);
    }
    // Only a link that was accepted reports its loss. The flag goes before the post, so whoever
    // reads the login state because of it already finds the client signed out.
    if (link->flags & LINK_ACCEPTED) {
        link->flags &= ~LINK_ACCEPTED;
        if (logLoss)
            LogMsg(2, "Login server connection lost");
        GcPostLoginState();
    }
}

// The handler procedure of the link's message connection: greets the server once encryption
// is established.
int SendHello(void* param, uint32_t code) {
    AuthLink* link = static_cast<AuthLink*>(param);
    // Code 0 is the one case handled here; the others are declined with 0.
    if (code)
        return 0;
    wchar_t user[GC_HELLO_NAME_CHARS];
    wchar_t computer[GC_HELLO_NAME_CHARS];
    OsGetUserName(GC_HELLO_NAME_CHARS, user);
    OsGetComputerName(GC_HELLO_NAME_CHARS, computer);
    const uintptr_t names[] = {AUTH_SEND_NAMES, uintptr_t(user), uintptr_t(computer)};
    SendArgs(link, names, 3);
    // The words follow the definition of message 2: a number, then a pointer to the 16 bytes of
    // the machine id.
    const uintptr_t build[] = {AUTH_SEND_BUILD, ProductGetBuild(), uintptr_t(GcGetMachineId())};
    SendArgs(link, build, 3);
    uint32_t language = State().login.language;
    // Before a language has been chosen there is nothing to tell, and the message is left out
    // instead of sending the placeholder.
    if (language != GC_LANGUAGE_NONE) {
        const uintptr_t words[] = {GC_AUTH_SEND_LANGUAGE, language};
        SendArgs(link, words, 2);
    }
    // Pushes the whole greeting out before the connection gets its new delay setting and its
    // queue.
    MsgConnFlush(link->conn);
    MsgConnSetNoDelay(link->conn, 0);
    MsgConnSetQueue(link->conn, GcGetQueue());
    return 1;
}

// The parameter is the link that GcAuthConnProc passed to MsgConnReceive. It is the link the
// message arrived on, which need not be the current one.
AuthLink* LinkOf(void* param) {
    return static_cast<AuthLink*>(param);
}

// --- Handlers of the server's messages ---

template <class T>
const T* As(const void* record) {
    // A plain cast without any check: the record type must have the same field order and sizes as
    // the message's receive definition.
    return static_cast<const T*>(record);
}

// Takes a message without acting on it. The handlers here return 1 even when they drop what they
// got, so an unwanted message does not count as a failed receive.
int OnIgnored(const void*, void*) {
    return 1;
}

int OnGreeting(const void* record, void* param) {
    const GcAuthGreeting* msg = As<GcAuthGreeting>(record);
    AuthLink* link = LinkOf(param);
    AuthState& state = State();
    link->challenge = msg->challenge;
    // The two server values are stored even if another link is current; the last greeting to
    // arrive sets them.
    state.serverValue = msg->serverValue;
    state.greetingValue = msg->value;
    // The first greeting decides which link becomes current. A later link that is greeted while
    // one is current stays in the connecting count until it is lost.
    if (!state.current) {
        state.current = link;
        SendKeepAlive(link);
        // Set under the connection id, which KeepAlive compares and LinkLost uses to cancel it.
        EventSetTimer(GC_KEEP_ALIVE_SECONDS, KeepAlive, link->connId);
        // Tells the server which profile the client holds by its checksum; 0 stands for none.
        const uintptr_t words[] = {AUTH_SEND_PROFILE_CRC, GcAuthProfileCrc()};
        SendArgs(link, words, 2);
        // Comes after current is set, so GcAuthStatus goes straight from connecting to connected.
        if (link->flags & LINK_CONNECTING) {
            link->flags &= ~LINK_CONNECTING;
            --state.connecting;
        }
    }
    GcPostEvent(GC_EVENT_LOGIN_VALUE, &msg->value, sizeof(msg->value));
    return 1;
}

int OnReply(const void* record, void*) {
    const GcAuthReply* msg = As<GcAuthReply>(record);
    GcTransReply(msg->serial, msg->error);
    return 1;
}

int OnText(const void* record, void*) {
    const GcAuthText* msg = As<GcAuthText>(record);
    GcTransReplyText(msg->serial, msg->text);
    return 1;
}

int OnCharacter(const void* record, void*) {
    const GcAuthCharacter* msg = As<GcAuthCharacter>(record);
    // A character is kept only while the transaction with this serial is still waiting; a late one
    // would otherwise land in a list that another request is filling.
    if (!GcTransFindWaiting(msg->serial, 1))
        return 1;
    // Returns the existing entry for a known name, so a repeated character overwrites its data
    // instead of appearing twice.
    GcCharacterEntry* entry = GcCharacterAdd(msg->name);
    if (!entry)
        return 1;
    entry->summaryBytes = msg->summaryBytes;
    std::memcpy(entry->id, msg->characterId, sizeof(entry->id));
    // The whole array is copied whatever its filled length; summaryBytes says how much of it
    // counts.
    std::memcpy(entry->summary, msg->summary, sizeof(entry->summary));
    entry->value = msg->value;
    return 1;
}

int OnAddress(const void* record, void*) {
    const GcAuthAddress* msg = As<GcAuthAddress>(record);
    ExeSockAddr address;
    // The message holds the address as raw bytes, and the copy gives a properly typed and aligned
    // one to pass on.
    std::memcpy(&address, msg->address, sizeof(address));
    GcTransReplyAddress(msg->serial, &address, msg->value, msg->error);
    return 1;
}

int OnTravel(const void* record, void*) {
    const GcAuthTravel* msg = As<GcAuthTravel>(record);
    // An answer whose transaction is gone is dropped without an error.
    if (CGcTrans* trans = GcTransFind(msg->serial, 15))
        trans->OnTravel(msg);
    return 1;
}

int OnFriend(const void* record, void*) {
    const GcAuthFriend* msg = As<GcAuthFriend>(record);
    if (CGcTrans* trans = GcTransFindWaiting(msg->serial, 0))
        trans->OnFriend(msg);
    return 1;
}

int OnContactNames(const void* record, void*) {
    const GcAuthContactNames* msg = As<GcAuthContactNames>(record);
    struct {
        uint8_t id[GC_ID_BYTES];
        wchar_t names[2][GC_CHARACTER_NAME_CHARS];
        uint32_t value;
    } event;
    // 16 bytes of id, two names of 20 two-byte characters and a 4-byte value: 16 + 80 + 4 = 100.
    // The assertion catches padding or a changed constant that would alter what receivers of the
    // event read.
    static_assert(sizeof(event) == 100, "contact names event");
    std::memcpy(event.id, msg->contactId, sizeof(event.id));
    std::memcpy(event.names, msg->names, sizeof(event.names));
    event.value = msg->value;
    GcPostEvent(GC_EVENT_CONTACT_NAMES, &event, sizeof(event));
    return 1;
}

int OnContactText(const void* record, void*) {
    const GcAuthContactText* msg = As<GcAuthContactText>(record);
    struct {
        uint32_t value;
        wchar_t name[GC_CHARACTER_NAME_CHARS];
        wchar_t text[GC_TEXT_CHARS];
    } event;
    event.value = msg->value;
    std::memcpy(event.name, msg->name, sizeof(event.name));
    // Counts the terminator as well, so the posted text is still a terminated string.
    uint32_t chars = uint32_t(StrLen(msg->text)) + 1;
    std::memcpy(event.text, msg->text, chars * sizeof(wchar_t));
    // Posts just the used part of the text. With a text of 5 characters, chars is 6 and the event
    // is 4 + 40 + 12 = 56 bytes, so receivers must go by the event's size and not by the full
    // array.
    GcPostEvent(GC_EVENT_CONTACT_TEXT, &event, uint32_t(offsetof(decltype(event), text) + chars * sizeof(wchar_t)));
    return 1;
}

// Shared by OnServerText and by OnNoticeValue, which has a number but no texts. The strings are
// cut to GC_TEXT_CHARS if they are longer.
void PostServerText(uint32_t value1, uint32_t value2, const wchar_t* text1, const wchar_t* text2) {
    GcServerText* event = MemNewObject<GcServerText>(__FILE__, __LINE__);
    event->values[0] = value1;
    event->values[1] = value2;
    StrCopy(event->texts[0], text1, GC_TEXT_CHARS);
    StrCopy(event->texts[1], text2, GC_TEXT_CHARS);
    // The event is deleted right after the post, as the handlers' local events also end with their
    // function, so GcPostEvent must not hold on to the pointer.
    GcPostEvent(GC_EVENT_SERVER_TEXT, event, sizeof(*event));
    MemDeleteObject(event);
}

int OnServerText(const void* record, void*) {
    const GcAuthServerText* msg = As<GcAuthServerText>(record);
    PostServerText(msg->values[0], msg->values[1], msg->texts[0], msg->texts[1]);
    return 1;
}

// Appends one contact from message 16 or 18, which share a layout. The returned pointer is good
// until the array next grows or is cleared; null means the list is full.
GcContactEntry* AddContact(const GcAuthContact* msg) {
    AuthState& state = State();
    if (state.contacts.Count() >= GC_MAX_CONTACTS) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Login message %u: more than %u contacts; ignored", msg->id,
                    GC_MAX_CONTACTS);
        return nullptr;
    }
    // The array grows first and its new last element is then cleared, so that no field starts with
    // leftover bytes.
    state.contacts.SetCount(state.contacts.Count() + 1);
    GcContactEntry* entry = &state.contacts.Top();
    std::memset(entry, 0, sizeof(*entry));
    std::memcpy(entry->id, msg->contactId, sizeof(entry->id));
    entry->value = msg->value;
    std::memcpy(entry->names, msg->names, sizeof(entry->names));
    // The message gives the time in seconds; the entry keeps it as a file time.
    entry->time = TimeSecondsToFileTime(msg->time);
    std::memcpy(entry->text, msg->text, sizeof(entry->text));
    return entry;
}

int OnContact(const void* record, void*) {
    AddContact(As<GcAuthContact>(record));
    return 1;
}

int OnContactAdded(const void* record, void*) {
    // Posts the id of a contact that was really added. Message 16 goes through OnContact instead
    // and fills the list without an event, and a contact refused for lack of room posts nothing.
    if (GcContactEntry* entry = AddContact(As<GcAuthContact>(record)))
        GcPostEvent(GC_EVENT_CONTACT_ADDED, entry->id, sizeof(entry->id));
    return 1;
}

int OnAccepted(const void* record, void* param) {
    const GcAuthAccepted* msg = As<GcAuthAccepted>(record);
    AuthLink* link = LinkOf(param);
    // The transaction takes the accepted data before the link's flag is set, so on a first
    // acceptance GcAuthIsAccepted still answers false inside this call.
    if (CGcTrans* trans = GcTransFindWaiting(msg->serial, 0))
        trans->OnAccepted(msg);
    if (!(link->flags & LINK_SYSTEM_INFO_SENT)) {
        link->flags |= LINK_SYSTEM_INFO_SENT;
        // Measuring the processor takes a while; the machine does not change during a run.
        static OsSystemInfo s_info = [] {
            OsSystemInfo info;
            OsGetSystemInfo(&info);
            return info;
        }();
        // The system information is a byte array in the definition, hence its size and then its
        // address; the machine id has a fixed length and needs only its address.
        const uintptr_t words[] = {AUTH_SEND_SYSTEM_INFO, sizeof(s_info), uintptr_t(&s_info),
                                   uintptr_t(GcGetMachineId())};
        SendArgs(link, words, 4);
    }
    link->flags |= LINK_ACCEPTED;
    return 1;
}

int OnNoticeValue(const void* record, void*) {
    const GcAuthValue* msg = As<GcAuthValue>(record);
    AuthState& state = State();
    // A value other than 0 is passed on as a server text with empty strings. 0 reports how many
    // contacts are held: with 12 in the list the event carries 12, and with none no event is
    // posted.
    if (msg->value) {
        PostServerText(msg->value, 0, L"", L"");
    } else if (state.contacts.Count()) {
        uint32_t count = state.contacts.Count();
        GcPostEvent(GC_EVENT_CONTACT_COUNT, &count, sizeof(count));
    }
    return 1;
}

int OnAccountStatus(const void* record, void*) {
    const GcAuthStatusMsg* msg = As<GcAuthStatusMsg>(record);
    CGcTrans* trans = GcTransFindWaiting(msg->serial, 1);
    if (!trans)
        return 1;
    // The transaction hears the status first, while the login state still holds the previous one.
    trans->OnAccountStatus(msg->status);
    State().login.accountStatus = msg->status;
    GcPostEvent(GC_EVENT_ACCOUNT_STATUS, &msg->status, sizeof(msg->status));
    return 1;
}

int OnAuthData(const void* record, void*) {
    const GcAuthData* msg = As<GcAuthData>(record);
    // The transaction itself is not used; that it is still waiting is what makes the data welcome.
    if (!GcTransFindWaiting(msg->serial, 1))
        return 1;
    GcLoginState& login = State().login;
    login.authDataBytes = msg->bytes;
    std::memcpy(login.authData, msg->data, msg->bytes);
    // Replaces the GC_PENDING set by Reset, and does so after the data is in place, so that 0
    // means the data can be read.
    login.authDataError = 0;
    return 1;
}

int OnProfile(const void* record, void* param) {
    const GcAuthProfile* msg = As<GcAuthProfile>(record);
    AuthLink* link = LinkOf(param);
    // A transfer comes as any number of non-empty pieces and ends with an empty one.
    if (msg->bytes) {
        // The limit is 32776 bytes. With 28672 held, a piece of 4096 makes 32768 and fits; after
        // that, a piece of 9 bytes would be refused.
        if (link->profile.Count() + msg->bytes > GC_PROFILE_MAX_TRANSFER) {
            if (!link->profileOverflow)
                LogMsg(2, "Login message 23: profile transfer beyond %u bytes; ignored", GC_PROFILE_MAX_TRANSFER);
            link->profileOverflow = true;
            return 1;
        }
        link->profile.AddRange(msg->data, msg->bytes);
        return 1;
    }
    // GcAuthProfileStore requires the 8-byte head, so a shorter transfer is discarded here before
    // it gets there.
    if (!link->profileOverflow && link->profile.Count() >= 8)
        GcAuthProfileStore(link->profile.Ptr(), link->profile.Count());
    // Buffer and overflow mark are cleared together, leaving the link ready for another transfer.
    link->profile.Clear();
    link->profileOverflow = false;
    // Marks the end of a transfer, whether or not the profile was stored.
    State().profileChanged = 0;
    GcPostEvent(GC_EVENT_PROFILE_CHANGED, nullptr, 0);
    return 1;
}

int OnDistricts(const void* record, void*) {
    const GcAuthDistricts* msg = As<GcAuthDistricts>(record);
    // All entries are checked before the transaction sees one, so a single bad index drops the
    // whole message rather than half of it. The valid indices are 0 to 10.
    for (uint32_t i = 0; i < msg->count; ++i) {
        if (msg->entries[i].index >= 11) {
            LogMsg(2, "Login message 26: district index %u out of range; ignored", msg->entries[i].index);
            return 1;
        }
    }
    if (CGcTrans* trans = GcTransFind(msg->serial, 14))
        trans->OnDistricts(msg);
    return 1;
}

int OnFinal(const void* record, void*) {
    const GcAuthFinal* msg = As<GcAuthFinal>(record);
    // The values are handed over before the reply below, while the transaction can still be found
    // waiting.
    if (CGcTrans* trans = GcTransFindWaiting(msg->serial, 0))
        trans->OnFinalValues(msg);
    GcTransReply(msg->serial, msg->error);
    return 1;
}

int OnNotice(const void* record, void*) {
    const GcAuthNotice* msg = As<GcAuthNotice>(record);
    struct {
        wchar_t name[GC_CHARACTER_NAME_CHARS];
        uint32_t value;
        uint32_t bytes[2];
        uint32_t shortValue;
    } event;
    // 20 two-byte characters, a value, two widened bytes and a widened short: 40 + 4 + 8 + 4 = 56.
    static_assert(sizeof(event) == 56, "player notice event");
    std::memcpy(event.name, msg->name, sizeof(event.name));
    event.value = msg->value;
    // The small fields are widened to 32 bits, which keeps the event free of padding.
    event.bytes[0] = msg->bytes[0];
    event.bytes[1] = msg->bytes[1];
    event.shortValue = msg->shortValue;
    // Messages 32 and 33 have the same layout and share this handler; the id decides which event
    // goes out.
    GcPostEvent(msg->id == 32 ? GC_EVENT_PLAYER_NOTICE_A : GC_EVENT_PLAYER_NOTICE_B, &event, sizeof(event));
    return 1;
}

int OnExtra(const void* record, void*) {
    const GcAuthExtra* msg = As<GcAuthExtra>(record);
    if (CGcTrans* trans = GcTransFindWaiting(msg->serial, 1))
        trans->OnExtra(msg);
    return 1;
}

// Indexed by message id. The null entries stand at the ids without a receive definition (5, 15, 25
// and 37), which GcAuthTablesRegister skips, so an id that gains a definition needs a handler here
// too.
MsgRecvHandler s_handlers[GC_AUTH_RECV_IDS] = {
    OnIgnored,       // 0 the keep-alive's answer
    OnGreeting,      // 1
    OnIgnored,       // 2
    OnReply,         // 3
    OnText,          // 4
    nullptr,         // 5
    OnIgnored,       // 6
    OnCharacter,     // 7
    OnAddress,       // 8
    OnTravel,        // 9
    OnFriend,        // 10
    OnContactNames,  // 11
    OnContactText,   // 12
    OnServerText,    // 13
    OnIgnored,       // 14
    nullptr,         // 15
    OnContact,       // 16
    OnAccepted,      // 17
    OnContactAdded,  // 18
    OnNoticeValue,   // 19
    OnAccountStatus, // 20
    OnIgnored,       // 21
    OnAuthData,      // 22
    OnProfile,       // 23
    OnIgnored,       // 24
    nullptr,         // 25
    OnDistricts,     // 26
    OnFinal,         // 27
    OnIgnored,       // 28
    OnIgnored,       // 29
    OnIgnored,       // 30
    OnIgnored,       // 31
    OnNotice,        // 32
    OnNotice,        // 33
    OnExtra,         // 34
    OnIgnored,       // 35
    OnIgnored,       // 36
    nullptr,         // 37
    OnIgnored,       // 38
};

}  // namespace

// --- Protocol procedure ---

int GcAuthConnProc(uint32_t code, HExeSocket socket, uint32_t bytes, const void* data, void** slot) {
    AuthState& state = State();
    // The slot carries the link from one call to the next for the same connection. It is empty
    // until GC_PROC_CONNECTED has accepted the connection.
    AuthLink* link = slot ? static_cast<AuthLink*>(*slot) : nullptr;
    switch (code) {
    case GC_PROC_CONNECT_FAILED: {
        // Saves an all-zero address over the remembered one, so the next connect does not start
        // from an address that may just have failed.
        ExeSockAddr none = {};
        GcSaveLastAuthAddress(&none);
        return 0;
    }
    case GC_PROC_CONNECTED: {
        // One login link is enough: a connection that completes after another link was greeted is
        // turned down. Until then several may be connecting side by side.
        if (state.current)
            return 0;
        const GcConnected* connected = static_cast<const GcConnected*>(data);
        uint32_t paramBytes = 0;
        const uint8_t* params = GcKeysGetParams(GcConnAuthIsLoopback(), &paramBytes);
        // The login server's addresses changed since the connect began.
        if (!params)
            return 0;
        // Created after the refusals above, so a refused connection leaves no link behind and its
        // slot stays empty.
        link = MemNewObject<AuthLink>(__FILE__, __LINE__);
        link->connId = connected->connId;
        link->socket = socket;
        // SendHello is given as the connection's handler procedure and will send the greeting; the
        // random bytes come from the connect's own data.
        link->conn = MsgConnCreate(socket, MSG_CHANNEL_AUTH, SendHello, paramBytes, params, GC_RANDOM_BYTES,
                                   connected->random);
        ASSERT(link->conn);
        state.links.Link(link);
        link->flags |= LINK_CONNECTING;
        ++state.connecting;
        *slot = link;
        GcSaveLastAuthAddress(&connected->address);
        return 1;
    }
    case GC_PROC_CLOSED:
        // The link is only marked as lost. Its memory stays until GC_PROC_DESTROYED, because the
        // slot still points to it.
        if (link)
            LinkLost(link, true);
        return 0;
    case GC_PROC_DESTROYED:
        if (!link)
            return 0;
        // Does nothing further if the link was already reported lost, but a link destroyed without
        // a close still has to leave the shared state before it is deleted.
        LinkLost(link, false);
        MsgConnDestroy(link->conn, 0, 0);
        MemDeleteObject(link);
        *slot = nullptr;
        return 0;
    case GC_PROC_DATA:
        if (!link)
            return 0;
        // Passing the link along is how it reaches the message handlers as their parameter.
        if (MsgConnReceive(link->conn, data, bytes, link))
            return 1;
        // A failed receive ends the link's part in the login at once, without waiting for the
        // close.
        LinkLost(link, true);
        return 0;
    default:
        ASSERT_NO_SWITCH_CASE(code);
    }
}

// Gives 0 and the connection id when a link is current, -1 while one is connecting, and otherwise
// the status of the last connect attempt. The id is 0 in the last two cases.
int32_t GcAuthStatus(uint32_t* connId) {
    ASSERT(connId);
    AuthState& state = State();
    *connId = 0;
    if (state.current) {
        *connId = state.current->connId;
        return 0;
    }
    if (state.connecting)
        return -1;
    int32_t status = GcConnAuthStatus();
    // With no link the status has to be an error, since 0 would tell the caller that it is
    // connected.
    ASSERT_MSG(status, "error");
    return status;
}

int GcAuthReconnect(uint32_t serverIndex) {
    ExeSockAddr remembered;
    GcLoadLastAuthAddress(&remembered);
    AuthState& state = State();
    // Once a new connect has started, the old link is dropped as current, because
    // GC_PROC_CONNECTED refuses connections while one is set. If the start fails, the old link
    // stays in use.
    if (GcConnStartAuth(serverIndex, &remembered) && state.current) {
        // Needs the connection id, so it comes before the pointer is cleared. The link record
        // itself remains until its connection is destroyed.
        EventKillTimer(KeepAlive, state.current->connId);
        state.current = nullptr;
    }
    return 1;
}

MsgConn* GcAuthGetConn() {
    AuthLink* current = State().current;
    return current ? current->conn : nullptr;
}

uint32_t GcAuthGetChallenge() {
    AuthLink* current = State().current;
    return current ? current->challenge : 0;
}

// False without a current link as well as when the send fails, so callers need not ask for the
// connection first.
bool GcAuthSend(uint32_t bytes, const void* record) {
    MsgConn* conn = GcAuthGetConn();
    return conn && MsgSend(conn, bytes, record);
}

bool GcAuthIsAccepted() {
    AuthLink* current = State().current;
    return current && (current->flags & LINK_ACCEPTED);
}

// Clears the flag without posting the login state. A later loss of this link is then neither
// logged nor posted, since LinkLost acts on the flag.
void GcAuthSetNotAccepted() {
    if (AuthLink* current = State().current)
        current->flags &= ~LINK_ACCEPTED;
}

// Shuts down the sockets of all links, current or not, but frees nothing; the records go as each
// connection reports its end.
void GcAuthShutdownLinks() {
    AuthState& state = State();
    for (AuthLink* link = state.links.Head(); link; link = state.links.Next(link)) {
        if (link->socket)
            ExeSocketShutdown(link->socket, 1);
    }
}

// Has to come before any login connection, since the channel's definitions and handlers are
// registered here. The profile is opened so that its checksum can be taken at the first greeting.
void GcAuthRegister() {
    State().Reset();
    GcAuthTablesRegister(s_handlers);
    GcAuthProfileOpen();
}

// Runs the other way: the message tables go first and the state their handlers write to goes last.
void GcAuthUnregister() {
    GcAuthTablesUnregister();
    GcAuthProfileClose();
    GcAuthFileReset();
    State().Reset();
}

// Hands out the live state, not a copy. The address stays the same for the whole run, but Reset
// clears the contents.
GcLoginState* GcGetLoginState() {
    return &State().login;
}

// --- Character list and contacts ---

GcCharacterEntry* GcCharacterFind(const wchar_t* name) {
    ASSERT(name);
    for (GcCharacterEntry& entry : State().characters) {
        // The comparison is limited to the length of a stored name. The pointer returned is good
        // until the list grows or is cleared.
        if (!StrCmp(entry.name, name, GC_CHARACTER_NAME_CHARS))
            return &entry;
    }
    return nullptr;
}

// Finds or creates, so names stay unique in the list. Null means the list is full, and callers
// must check for it.
GcCharacterEntry* GcCharacterAdd(const wchar_t* name) {
    if (GcCharacterEntry* entry = GcCharacterFind(name))
        return entry;
    AuthState& state = State();
    if (state.characters.Count() >= GC_MAX_CHARACTERS) {
        LogMsgOnceA(2, __FILE__, __LINE__, "Login character list: more than %u characters; ignored",
                    GC_MAX_CHARACTERS);
        return nullptr;
    }
    state.characters.SetCount(state.characters.Count() + 1);
    GcCharacterEntry* entry = &state.characters.Top();
    std::memset(entry, 0, sizeof(*entry));
    GcCopyName(entry->name, name, GC_CHARACTER_NAME_CHARS);
    return entry;
}

void GcCharactersClear() {
    State().characters.Clear();
}

void GcContactsClear() {
    State().contacts.Clear();
}

// --- Accessors of gc.h ---

bool GcGetCharacter(uint32_t index, GcCharacterEntry* entry) {
    ASSERT(entry);
    AuthState& state = State();
    // Cleared before the index is checked, so a caller that ignores the result reads zeros and not
    // old data.
    std::memset(entry, 0, sizeof(*entry));
    if (index >= state.characters.Count())
        return false;
    *entry = state.characters[index];
    return true;
}

bool GcFindCharacter(const wchar_t* name, GcCharacterEntry* entry) {
    ASSERT(entry);
    std::memset(entry, 0, sizeof(*entry));
    // A null name asks for the character of the current login.
    const GcCharacterEntry* found = GcCharacterFind(name ? name : State().login.characterName);
    if (!found)
        return false;
    *entry = *found;
    return true;
}

bool GcFindContact(const uint8_t* id, GcContactEntry* entry) {
    ASSERT(id);
    ASSERT(entry);
    std::memset(entry, 0, sizeof(*entry));
    // Goes through the list from the front and copies the first contact with this id.
    for (const GcContactEntry& contact : State().contacts) {
        if (!std::memcmp(contact.id, id, sizeof(contact.id))) {
            *entry = contact;
            return true;
        }
    }
    return false;
}

void GcGetAccountName(wchar_t* buffer, uint32_t chars) {
    ASSERT(buffer);
    StrCopy(buffer, State().login.accountName, chars);
}

bool GcIsLoggedIn() {
    // Being accepted is not enough: until a character name is set, the client is signed in but not
    // logged in.
    return State().login.characterName[0] && GcAuthIsAccepted();
}

bool GcIsSignedIn() {
    return GcAuthIsAccepted();
}

int32_t GcGetTerritory() {
    return State().login.territory;
}

int32_t GcGetHomeTerritory() {
    return State().login.homeTerritory;
}

void GcSetTerritory(int32_t territory) {
    // -3 leaves the territory as it is; other values are stored, negative ones included.
    if (territory != -3)
        State().login.territory = territory;
}

// The value is that of the last greeting, 0 if there was none, and it outlives the link. The
// result says whether a link is there now.
int32_t GcGetLoginValue(uint32_t* value) {
    ASSERT(value);
    *value = State().greetingValue;
    uint32_t connId = 0;
    return GcAuthStatus(&connId);
}

int32_t GcProfileChanged() {
    return State().profileChanged;
}
