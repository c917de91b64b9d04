// The game-server client's side of the login-client library (gcrequest.h, gcint.h): the login
// through the library, its notifications and the result events of its failures.
#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/mem.h"
#include "base/rtl/product.h"
#include "base/rtl/str.h"
#include "engine/net/cli/portal.h"
#include "engine/net/gamelib/gcint.h"
#include "engine/net/gamelib/gcrequest.h"
#include "engine/net/services/gamerandom.h"
#include "param/param.h"

namespace {

const uint32_t GC_PASSWORD_CHARS = 101;
// A login notification with this status is reported as GC_ERROR_PORTAL_LOCKED; any other failing
// status goes into the result event as the error itself.
const uint16_t PORTAL_STATUS_LOCKED = 42;

// Indexed by the login state's language number, 0 to 10, so the order matters: 3 gives "de".
// GcSetLanguage accepts the same range, and the two must change together.
const wchar_t* const s_languageTags[] = {L"en", L"ko", L"fr", L"de", L"it", L"es",
                                         L"zh-Hant", L"zh-Hans", L"ja", L"pl", L"ru"};

const char* const s_unknownNotifyNames[] = {
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    "PORTAL_NOTIFY_MIGRATE_ACCOUNT",
    nullptr,
    "PORTAL_NOTIFY_AUTH_ASSOCIATE_DEVICE",
    "PORTAL_NOTIFY_AUTH_DISASSOCIATE_DEVICE",
    "PORTAL_NOTIFY_AUTH_PORTAL_ID",
    "PORTAL_NOTIFY_REGISTER_PHONE",
    "PORTAL_NOTIFY_AUTHZ_REQUEST",
    "PORTAL_NOTIFY_GRANT_AUTHZ",
    "PORTAL_NOTIFY_DENY_AUTHZ",
    "PORTAL_NOTIFY_WHITELIST_IP",
    "PORTAL_NOTIFY_PRESENCE_WHISPER",
    "PORTAL_NOTIFY_PRESENCE_CHANNEL_TALK",
};
static_assert(sizeof(s_unknownNotifyNames) / sizeof(s_unknownNotifyNames[0]) == PORTAL_NOTIFY_CODES,
              "a name for every notification code");

// The login in progress. The password is never kept: the library takes it during PortalLogin.
struct PortalLogin {
    wchar_t account[GC_ACCOUNT_NAME_CHARS] = {};
    wchar_t character[GC_CHARACTER_NAME_CHARS] = {};
    // Outlives a single login: GcLogin without credentials asks for a token for the name left
    // here.
    wchar_t gameAccount[GC_ACCOUNT_NAME_CHARS] = {};
    bool noCharacter = false;
};

PortalLogin& Login() {
    static PortalLogin s_login;
    return s_login;
}

// Gives null for a number past the table, and the library's login then receives a null tag.
const wchar_t* LanguageTag() {
    uint32_t language = GcGetLoginState()->language;
    return language < sizeof(s_languageTags) / sizeof(s_languageTags[0]) ? s_languageTags[language] : nullptr;
}

// The status takes the first word and the record's own words follow it, so record->words may hold
// at most three 16-bit words. A null record leaves all four at 0.
void Fail(uint32_t error, const PortalNotifyRecord* record) {
    uint16_t words[4] = {};
    if (record) {
        words[0] = record->status;
        std::memcpy(words + 1, record->words, sizeof(record->words));
    }
    GcPostLoginFailure(error, words, Login().account);
}

void RequestToken() {
    if (const PortalApi* api = PortalGet())
        api->requestGameToken(ProductGetGameCode(), Login().gameAccount);
}

// Goes on to the token only when the list holds exactly one named account; each other case ends
// the login with a failure event.
void OnGameAccounts(const PortalNotifyRecord* record) {
    uint32_t count = record->accounts.count;
    if (!count) {
        LogMsg(2, "No Kv1 account associated with this portal account");
        Fail(record->status ? GC_ERROR_PORTAL_ACCOUNTS_FAILED : GC_ERROR_PORTAL_NO_ACCOUNT, record);
        return;
    }
    // The login stops here, but a caller can read the list with GcGetGameAccountList and resume
    // through GcChooseGameAccount.
    if (count > 1) {
        LogMsg(2, "Too many Kv1 accounts associated with this portal account (n=%u)", count);
        Fail(GC_ERROR_PORTAL_MANY_ACCOUNTS, nullptr);
        return;
    }
    // The list is the library's; a record without a name is no game account.
    if (!record->accounts.names || !record->accounts.names[0]) {
        LogMsg(2, "Portal game-account list without a name; ignored");
        Fail(GC_ERROR_PORTAL_NO_ACCOUNT, record);
        return;
    }
    GcCopyName(Login().gameAccount, record->accounts.names[0], GC_ACCOUNT_NAME_CHARS);
    RequestToken();
}

// Drives the login from step to step: a good login asks for the game accounts, a single account
// asks for its token, and the token starts the login-server request. Each step begins only when
// the notification of the one before has arrived, and a failing status ends the chain.
void PortalNotify(uint32_t code, uintptr_t, const PortalNotifyRecord* record) {
    const PortalApi* api = PortalGet();
    if (!record || !api) {
        LogMsg(2, "Portal notification %u without a record; ignored", code);
        return;
    }
    PortalLogin& login = Login();
    switch (code) {
    case PORTAL_NOTIFY_LOGIN:
        if (!record->status)
            api->listGameAccounts(ProductGetGameCode());
        else
            Fail(record->status == PORTAL_STATUS_LOCKED ? GC_ERROR_PORTAL_LOCKED : record->status, record);
        return;
    case PORTAL_NOTIFY_SECONDARY_AUTH:
        if (!record->status)
            GcPostEvent(GC_EVENT_SECONDARY_AUTH, &record->value, sizeof(record->value));
        else
            Fail(record->status, record);
        return;
    case PORTAL_NOTIFY_GAME_TOKEN:
        if (record->status) {
            LogMsg(2, "Portal login failure");
            Fail(record->status, record);
            return;
        }
        // The account and character were stored by GcLogin, since the token's notification is not
        // asked for them.
        GcLoginRequest(api->getUserId(), record->token, login.character, login.noCharacter, login.account);
        return;
    case PORTAL_NOTIFY_GAME_ACCOUNTS:
        OnGameAccounts(record);
        return;
    case PORTAL_NOTIFY_IGNORED:
        return;
    default: {
        const char* name = code < PORTAL_NOTIFY_CODES && s_unknownNotifyNames[code] ? s_unknownNotifyNames[code]
                                                                                    : "PORTAL_NOTIFY_UNKNOWN_CODE";
        LogMsg(2, "Unknown PortalNotify code = %s", name);
        Fail(GC_ERROR_PORTAL_NOTIFY, nullptr);
        return;
    }
    }
}

}  // namespace

// Only a fatal load result makes this fail. Otherwise the client runs on, and while PortalGet
// gives no library, GcLogin answers with GC_ERROR_PORTAL_MISSING.
bool GcPortalInitialize() {
    bool fatal = false;
    uint32_t result = PortalLoadDll(ParamGetString(PARAM_STRING_PORTAL), &fatal);
    if (fatal)
        return false;
    if (result != PORTAL_LOAD_OK)
        LogMsg(2, "Portal initialize failed = %u", result);
    return true;
}

void GcPortalStartCleanup() {
    if (const PortalApi* api = PortalGet())
        api->startCleanup();
}

void GcPortalShutdown() {
    PortalUnload();
    // Forgets the chosen game account too, so it cannot carry over into a later start.
    Login() = PortalLogin();
}

void GcPortalCancelLogin() {
    if (const PortalApi* api = PortalGet())
        api->cancelLogin();
}

// Cancels the earlier login and game requests and polls them before it touches the login state, so
// that their completion comes ahead of the new login.
void GcLogin(const wchar_t* account, const wchar_t* password, const wchar_t* character) {
    GcTransCancelByCode(GC_CANCEL_LOGIN_AND_GAME);
    GcTransPollAll();
    const PortalApi* api = PortalGet();
    PortalLogin& login = Login();
    if (!api) {
        // Takes the caller's account, because login.account has not been set yet and may still
        // hold an earlier one.
        GcPostLoginFailure(GC_ERROR_PORTAL_MISSING, nullptr, account);
        return;
    }
    // A null character is remembered apart from the name, since the next line replaces it with the
    // current character's name.
    login.noCharacter = !character;
    GcCopyName(login.character, character ? character : GcGetLoginState()->characterName,
               GC_CHARACTER_NAME_CHARS);
    // Without both an account and a password, the library's login is skipped and a token is
    // requested at once for the stored game account.
    if (!account || !account[0] || !password || !password[0]) {
        RequestToken();
        return;
    }
    GcCopyName(login.account, account, GC_ACCOUNT_NAME_CHARS);
    wchar_t secret[GC_PASSWORD_CHARS];
    StrCopy(secret, password, GC_PASSWORD_CHARS);
    // Registered before the login starts, so that its first notification finds the handler.
    api->registerNotify(PortalNotify, 0);
    api->login(login.account, secret, LanguageTag());
    MemWipe(secret, sizeof(secret));
}

void GcChooseGameAccount(const wchar_t* name) {
    GcCopyName(Login().gameAccount, name, GC_ACCOUNT_NAME_CHARS);
    RequestToken();
}

// Without the library the zeroed list gives null names and a count of 0. The names are the
// library's and are not to be freed by the caller.
void GcGetGameAccountList(const wchar_t* const** names, uint32_t* count) {
    ASSERT(names);
    ASSERT(count);
    PortalGameAccountList list = {};
    if (const PortalApi* api = PortalGet())
        api->getGameAccountList(&list);
    *names = list.names;
    *count = list.count;
}

void GcLoginSecondaryAuth(uint32_t a, uint32_t b) {
    if (const PortalApi* api = PortalGet())
        api->loginSecondaryAuth(a, b);
}
