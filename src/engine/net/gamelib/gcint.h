// Inside the game-server client: the server connections, the transactions, the login link and
// the game connection as its files share them. For the game-server client's own files and tests.
#pragma once

#include <cstdint>

#include "base/os/win32/exe/exesocket.h"
#include "base/rtl/list.h"
#include "engine/event/event.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcauthmsg.h"
#include "engine/net/msg/msg.h"

// Protocols: the message channels of the two servers.
const uint32_t GC_PROTOCOL_GAME = MSG_CHANNEL_GAME;
const uint32_t GC_PROTOCOL_AUTH = MSG_CHANNEL_AUTH;

// The longest text the auth server takes, the auth message that sets the language, and the
// request code that cancels a login together with its game.
const uint32_t GC_TEXT_CHARS = 256;
const uint32_t GC_AUTH_SEND_LANGUAGE = 22;
const uint32_t GC_CANCEL_LOGIN_AND_GAME = 0xDFFFFFFF;

// Network events that the socket and lookup threads post to the main event context.
const uint32_t GC_NET_CONNECT_FAILED = 4;  // {u32 protocol}
const uint32_t GC_NET_CONNECTED = 5;       // GcConnected
const uint32_t GC_NET_CLOSED = 6;          // source: connection id
const uint32_t GC_NET_DESTROY = 7;         // source: connection id
const uint32_t GC_NET_DATA = 8;            // source: connection id; the bytes
const uint32_t GC_NET_AUTH_ADDRESSES = 9;  // the login server's addresses are known

const uint32_t GC_RANDOM_BYTES = 20;
const uint16_t GC_DEFAULT_AUTH_PORT = 6112;

struct GcConn;

// What the socket thread reports of a connected socket.
struct GcConnected {
    HExeSocket socket;
    GcConn* conn;
    ExeSockAddr address;
    uint32_t protocol;
    uint32_t connId;
    uint8_t random[GC_RANDOM_BYTES];  // the key seed of the connection's message connection
};
#if defined(__i386__)
static_assert(sizeof(GcConnected) == 60, "the connected record is 60 bytes");
#endif

// Codes of the protocol procedures.
const uint32_t GC_PROC_CONNECT_FAILED = 0;
const uint32_t GC_PROC_CONNECTED = 1;  // data: GcConnected; answer 0 to refuse the socket
const uint32_t GC_PROC_CLOSED = 2;
const uint32_t GC_PROC_DESTROYED = 3;  // free the state
const uint32_t GC_PROC_DATA = 4;       // answer 0 to drop the connection

// Drives one server connection on the pumping thread; `state` is the procedure's own slot.
typedef int (*GcConnProc)(uint32_t code, HExeSocket socket, uint32_t bytes, const void* data, void** state);

// --- Server connections (gcconn.cpp) ---

void GcConnInitialize(uint32_t port);

// Makes `serverIndex` the login server's index (1 keeps the current one) and starts connecting
// to it, preferring `remembered`. True when the index changed.
bool GcConnStartAuth(uint32_t serverIndex, const ExeSockAddr* remembered);

// Connects to a game server at `address`, port of start-up, sending `initial` bytes first.
void GcConnOpen(uint32_t protocol, const ExeSockAddr* address, const void* initial, uint32_t bytes);

// Shuts down the socket of every connection of `protocol`, or cancels its connect.
void GcConnClose(uint32_t protocol);

// -1 while the login server is being looked up or connected; else 250 when the connection was
// refused for want of key-exchange parameters, 58 when its addresses are known, 26 when none is.
int32_t GcConnAuthStatus();

// Whether the login server's addresses are known and every one is a loopback address.
bool GcConnAuthIsLoopback();

void GcRegisterNetEvent();
void GcConnStopAll();
void GcServerLinkDestroyAll();
void GcConnShutdown();

// The event context that receives results, null during shutdown.
EventContext* GcGetContext();

// Posts application event `code` with `bytes` of `data` (source 0) to the main event context.
bool GcPostEvent(uint32_t code, const void* data, uint32_t bytes);

// For tests: the number of records, links and lookups still alive.
uint32_t GcConnTestPendingCount();

// --- Transactions (gctrans.cpp) ---

const uint32_t GC_TRANS_NEW = 0;
const uint32_t GC_TRANS_REPLIED = 1;
const uint32_t GC_TRANS_WAIT_CONNECTION = 2;
const uint32_t GC_TRANS_WAIT_REPLY = 3;

// Bits of a request code.
const uint32_t GC_CODE_AUTH = 0x80000000;
const uint32_t GC_CODE_GAME = 0xC0000000;
const uint32_t GC_CODE_LOGIN_STATE = 0x10000000;  // completion posts GC_EVENT_LOGIN_STATE
const uint32_t GC_CODE_DISCONNECT_GAME = 0x20000000;
const uint32_t GC_CODE_TYPE_MASK = 0xFFFF;

class CGcTrans {
public:
    CGcTrans(uint32_t code, uint32_t protocol);
    virtual ~CGcTrans();
    CGcTrans(const CGcTrans&) = delete;
    CGcTrans& operator=(const CGcTrans&) = delete;

    // Makes sure the connection is coming; 0 to be asked again later.
    virtual int Start();
    virtual void Send() = 0;
    // Posts the result event.
    virtual void Complete() = 0;
    virtual void ReceiveText(const wchar_t* text) { (void)text; }
    virtual void ReceiveAddress(const ExeSockAddr* address, uint32_t value) {
        (void)address;
        (void)value;
    }

    // Data that the login server's replies carry for this request while it waits; most request
    // types ignore them.
    virtual void OnAccepted(const GcAuthAccepted* msg) { (void)msg; }
    virtual void OnAccountStatus(uint32_t status) { (void)status; }
    virtual void OnFinalValues(const GcAuthFinal* msg) { (void)msg; }
    virtual void OnExtra(const GcAuthExtra* msg) { (void)msg; }
    virtual void OnFriend(const GcAuthFriend* msg) { (void)msg; }
    // Replies that complete their request in whatever state it is.
    virtual void OnDistricts(const GcAuthDistricts* msg) { (void)msg; }
    virtual void OnTravel(const GcAuthTravel* msg) { (void)msg; }

    uint32_t Type() const { return m_code & GC_CODE_TYPE_MASK; }

    TLink<CGcTrans> m_link;
    uint32_t m_code;
    uint32_t m_protocol;
    uint32_t m_state = GC_TRANS_NEW;
    uint32_t m_error = 0;
    uint32_t m_key = 0;
    uint32_t m_serial;
};

void GcTransProcess(CGcTrans* trans);
void GcTransPollAll();

// The waiting transaction with `serial`, of request type `type` unless it is 0; null when none.
CGcTrans* GcTransFindWaiting(uint32_t serial, uint32_t type);

// The pending transaction with `serial`, of request type `type`, in any state.
CGcTrans* GcTransFind(uint32_t serial, uint32_t type);

uint32_t GcTransReply(uint32_t serial, uint32_t error);
void GcTransReplyAddress(uint32_t serial, const ExeSockAddr* address, uint32_t value, uint32_t error);
void GcTransReplyText(uint32_t serial, const wchar_t* text);

// Marks as cancelled every pending transaction whose code shares a bit of `code` & 0xFFFF0000 or
// whose type is that of `code`; bit 29 also drops the game connection.
void GcTransCancelByCode(uint32_t code);

// Destroys every pending transaction without completing it.
void GcTransDestroyAll();

void GcPostLoginState();

// The flush group of both server connections.
MsgQueue* GcGetQueue();

// --- Login link (gcauth.cpp) ---

int GcAuthConnProc(uint32_t code, HExeSocket socket, uint32_t bytes, const void* data, void** state);

// 0 with the current login link's connection id in `*connId`; -1 while one is coming; else the
// error a request would get.
int32_t GcAuthStatus(uint32_t* connId);

// The start of request type 1: makes the login server's index 0 and, when that changed it,
// forgets the current login link.
int GcAuthReconnect(uint32_t serverIndex);

// The message connection of the current login link, null without one.
MsgConn* GcAuthGetConn();

// The current login link's challenge, for password proofs.
uint32_t GcAuthGetChallenge();

// Shuts down the sockets of every login link (shutdown).
void GcAuthShutdownLinks();

void GcAuthRegister();
void GcAuthUnregister();

// The most bytes of account values an accepted login lists.
const uint32_t GC_ACCOUNT_VALUE_BYTES = 200;

// The login state that requests read and change.
struct GcLoginState {
    wchar_t accountName[GC_ACCOUNT_NAME_CHARS];
    wchar_t characterName[GC_CHARACTER_NAME_CHARS];
    uint8_t characterId[GC_ID_BYTES];
    uint8_t accountId[GC_ID_BYTES];
    int32_t territory;
    int32_t homeTerritory;
    uint32_t accountStatus;
    int32_t authDataError;  // -1 (GC_PENDING) until the login delivers the preferences
    uint32_t authDataBytes;
    uint8_t authData[2048];
    uint32_t language;      // GC_LANGUAGE_NONE until set
    // The account's values as the accepted login listed them: {u16 key, u16 value} pairs.
    uint32_t accountValueBytes;
    uint8_t accountValues[GC_ACCOUNT_VALUE_BYTES];
};
GcLoginState* GcGetLoginState();

const int32_t GC_PENDING = -1;
const uint32_t GC_LANGUAGE_NONE = 0xFFFFFFFF;

// The character list and the contacts.
GcCharacterEntry* GcCharacterFind(const wchar_t* name);
GcCharacterEntry* GcCharacterAdd(const wchar_t* name);
void GcCharactersClear();
void GcContactsClear();

// Whether the current login link has been accepted by the login server; the logout clears it.
bool GcAuthIsAccepted();
void GcAuthSetNotAccepted();

// Sends message `record` on the current login link; false without one.
bool GcAuthSend(uint32_t bytes, const void* record);

// Cached login data in the archive (gcauthfile.cpp).
void GcLoadLastAuthAddress(ExeSockAddr* address);
void GcSaveLastAuthAddress(const ExeSockAddr* address);
const uint8_t* GcGetMachineId();
void GcAuthProfileOpen();
void GcAuthProfileClose();
uint32_t GcAuthProfileCrc();
// Stores a login-server profile transfer; answers whether it was taken.
bool GcAuthProfileStore(const uint8_t* data, uint32_t bytes);
void GcAuthFileReset();

// --- Key-exchange parameters (gckeys.cpp) ---

// The client's settings (the archive file of FC_SETTINGS_FILE_ID) give the deployment's key-exchange
// parameter block as value "KeyExchange" of section "Login": its 136 bytes in hexadecimal. Reads it
// into the message layer; a value that is not such a block is logged and ignored.
void GcKeysReadSettings();

// The parameter block of every server connection, its size in `*bytes`: the deployment's, else the
// loopback servers' group when `loginIsLoopback` says the login server is on a loopback address
// (GcConnAuthIsLoopback). Null when there is neither: no connection may then be made.
const uint8_t* GcKeysGetParams(bool loginIsLoopback, uint32_t* bytes);

// --- Game connection (gcgame.cpp) ---

int GcGameConnProc(uint32_t code, HExeSocket socket, uint32_t bytes, const void* data, void** state);
uint32_t GcGameStatus();

// The start of a transfer: 0 while another one is under way.
int GcGameTransferStart(uint32_t serial, const uint32_t values[5], const ExeSockAddr* address);

void GcGameCommandsRegister();
void GcGameCommandsUnregister();

// For tests: the game-command tables that GcGameCommandsRegister adds to channel 0.
const MsgTables* GcGameTestGetTables();

// --- Login-client library (gcportal.cpp) ---

// Loads the library; false when start-up must fail.
bool GcPortalInitialize();
void GcPortalStartCleanup();
void GcPortalShutdown();

// Cancels the library's login in progress.
void GcPortalCancelLogin();

// The request of type 1: the login with the library's user id and token.
void GcLoginRequest(const uint8_t* userId, const uint8_t* token, const wchar_t* character, bool noCharacter,
                    const wchar_t* account);

// Posts a GcLoginResult with only `error`, the library's status words and `account`.
void GcPostLoginFailure(uint32_t error, const uint16_t* portalStatus, const wchar_t* account);

// --- Helpers ---

// Copies `text` (null: empty) into a field of `chars` characters, cut to fit.
void GcCopyName(wchar_t* field, const wchar_t* text, uint32_t chars);
