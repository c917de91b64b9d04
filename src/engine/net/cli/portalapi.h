// The interface of the maker's login-client library, "KvLoginClient.dll": the twelve functions
// the client binds by name, the notifications the library sends back and their record. The
// library signs the account in, lists its game accounts and issues the game token with which the
// client logs in to the login server.
#pragma once

#include <cstdint>

// Notification codes.
const uint32_t PORTAL_NOTIFY_LOGIN = 0;           // the account service's answer to PortalLogin
const uint32_t PORTAL_NOTIFY_SECONDARY_AUTH = 1;  // a second factor is wanted: record value
const uint32_t PORTAL_NOTIFY_GAME_TOKEN = 2;      // the token of PortalRequestGameToken
const uint32_t PORTAL_NOTIFY_GAME_ACCOUNTS = 4;   // the list of PortalListGameAccounts
const uint32_t PORTAL_NOTIFY_IGNORED = 6;
const uint32_t PORTAL_NOTIFY_CODES = 17;

const uint32_t PORTAL_TOKEN_BYTES = 16;
const uint32_t PORTAL_USER_ID_BYTES = 16;

// What a notification carries. On the 32-bit target the names pointer and count are bytes 8 to
// 15 and the token bytes 8 to 23.
struct PortalNotifyRecord {
    uint16_t status;  // 0: success
    uint16_t words[3];
    union {
        uint32_t value;
        struct {
            const wchar_t* const* names;
            uint32_t count;
        } accounts;
        uint8_t token[PORTAL_TOKEN_BYTES];
    };
};

// The game-account list of PortalGetGameAccountList.
struct PortalGameAccountList {
    uint32_t reserved[2];
    const wchar_t* const* names;
    uint32_t count;
};

typedef void (*PortalNotifyProc)(uint32_t code, uintptr_t param, const PortalNotifyRecord* record);

typedef uint32_t (*PortalInitializeProc)(uint32_t port);
typedef uint32_t (*PortalInitializeWithParamsProc)(uint32_t programId, uint32_t zero, const void* address,
                                                   uint32_t port, const wchar_t* gameId);
typedef void (*PortalStartCleanupProc)();
typedef void (*PortalDestroyProc)();
typedef void (*PortalRegisterNotifyProc)(PortalNotifyProc proc, uintptr_t param);
typedef uint32_t (*PortalLoginProc)(const wchar_t* account, const wchar_t* password, const wchar_t* language);
typedef uint32_t (*PortalLoginSecondaryAuthProc)(uint32_t a, uint32_t b);
typedef const uint8_t* (*PortalGetUserIdProc)();
typedef uint32_t (*PortalListGameAccountsProc)(const wchar_t* gameId);
typedef uint32_t (*PortalRequestGameTokenProc)(const wchar_t* gameId, const wchar_t* gameAccount);
typedef void (*PortalCancelLoginProc)();
typedef void (*PortalGetGameAccountListProc)(PortalGameAccountList* list);

// The bound functions, in the order they are bound.
struct PortalApi {
    PortalInitializeProc initialize;
    PortalInitializeWithParamsProc initializeWithParams;
    PortalStartCleanupProc startCleanup;
    PortalDestroyProc destroy;
    PortalRegisterNotifyProc registerNotify;
    PortalLoginProc login;
    PortalLoginSecondaryAuthProc loginSecondaryAuth;
    PortalGetUserIdProc getUserId;
    PortalListGameAccountsProc listGameAccounts;
    PortalRequestGameTokenProc requestGameToken;
    PortalCancelLoginProc cancelLogin;
    PortalGetGameAccountListProc getGameAccountList;
};
