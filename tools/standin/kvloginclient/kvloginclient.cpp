// A stand-in for the maker's login-client library, for tests and the loopback run only. It signs
// any account in at once and answers every call by calling the notification procedure before it
// returns, on the caller's thread. The user id and game token are digests the loopback login peer
// (tools/peers/loginpeer.py) recomputes from the account and password it was given:
//   user id = SHA-1(lower-case account as UTF-16LE)[0:16]
//   token   = SHA-1(password as UTF-16LE + lower-case account as UTF-16LE)[0:16]
// Account names choose the library's answers: "none.*" has no game account, "two.*" has two,
// "migrate.*" is answered with notification 5; every other account has one game account named
// after the part of the account before '@'.
#include <windows.h>
#include <wincrypt.h>

#include <cstring>
#include <string>

#include "engine/net/cli/portalapi.h"

#define PORTAL_EXPORT extern "C" __declspec(dllexport)

namespace {

const uint32_t NOTIFY_MIGRATE_ACCOUNT = 5;

PortalNotifyProc s_notify = nullptr;
uintptr_t s_notifyParam = 0;
std::wstring s_account;
uint8_t s_userId[PORTAL_USER_ID_BYTES] = {};
uint8_t s_token[PORTAL_TOKEN_BYTES] = {};
std::wstring s_gameAccounts[2];
const wchar_t* s_gameAccountNames[2] = {};
uint32_t s_gameAccountCount = 0;

// SHA-1 of the byte string, through the system's cryptographic provider.
bool Sha1(const std::string& data, uint8_t digest[20]) {
    HCRYPTPROV provider = 0;
    if (!CryptAcquireContextW(&provider, nullptr, nullptr, PROV_RSA_FULL, CRYPT_VERIFYCONTEXT))
        return false;
    HCRYPTHASH hash = 0;
    bool done = CryptCreateHash(provider, CALG_SHA1, 0, 0, &hash) &&
                CryptHashData(hash, reinterpret_cast<const BYTE*>(data.data()), DWORD(data.size()), 0);
    DWORD length = 20;
    done = done && CryptGetHashParam(hash, HP_HASHVAL, digest, &length, 0);
    if (hash)
        CryptDestroyHash(hash);
    CryptReleaseContext(provider, 0);
    return done;
}

std::string Utf16Le(const std::wstring& text) {
    std::string bytes;
    for (wchar_t c : text) {
        bytes += char(c & 0xFF);
        bytes += char((c >> 8) & 0xFF);
    }
    return bytes;
}

std::wstring LowerAscii(const wchar_t* text) {
    std::wstring lowered;
    for (; *text; ++text)
        lowered += (*text >= L'A' && *text <= L'Z') ? wchar_t(*text + 32) : *text;
    return lowered;
}

bool StartsWith(const std::wstring& text, const wchar_t* prefix) {
    return text.compare(0, wcslen(prefix), prefix) == 0;
}

void Notify(uint32_t code, PortalNotifyRecord* record) {
    if (s_notify)
        s_notify(code, s_notifyParam, record);
}

}  // namespace

PORTAL_EXPORT uint32_t PortalInitialize(uint32_t) {
    return 0;
}

PORTAL_EXPORT uint32_t PortalInitializeWithParams(uint32_t, uint32_t, const void*, uint32_t, const wchar_t*) {
    return 0;
}

PORTAL_EXPORT void PortalStartCleanup() {
    s_notify = nullptr;
}

PORTAL_EXPORT void PortalDestroy() {
    s_notify = nullptr;
    s_account.clear();
}

PORTAL_EXPORT void PortalRegisterNotify(PortalNotifyProc proc, uintptr_t param) {
    s_notify = proc;
    s_notifyParam = param;
}

PORTAL_EXPORT uint32_t PortalLogin(const wchar_t* account, const wchar_t* password, const wchar_t*) {
    PortalNotifyRecord record = {};
    s_account = LowerAscii(account);
    uint8_t digest[20];
    std::string accountBytes = Utf16Le(s_account);
    if (!Sha1(accountBytes, digest) || s_account.empty()) {
        record.status = 1;
        Notify(PORTAL_NOTIFY_LOGIN, &record);
        return 0;
    }
    std::memcpy(s_userId, digest, sizeof(s_userId));
    Sha1(Utf16Le(password) + accountBytes, digest);
    std::memcpy(s_token, digest, sizeof(s_token));
    SecureZeroMemory(digest, sizeof(digest));
    if (StartsWith(s_account, L"migrate.")) {
        record.status = 0;
        Notify(NOTIFY_MIGRATE_ACCOUNT, &record);
        return 0;
    }
    Notify(PORTAL_NOTIFY_LOGIN, &record);
    return 0;
}

PORTAL_EXPORT uint32_t PortalLoginSecondaryAuth(uint32_t, uint32_t) {
    PortalNotifyRecord record = {};
    Notify(PORTAL_NOTIFY_LOGIN, &record);
    return 0;
}

PORTAL_EXPORT const uint8_t* PortalGetUserId() {
    return s_userId;
}

PORTAL_EXPORT uint32_t PortalListGameAccounts(const wchar_t*) {
    s_gameAccountCount = 0;
    if (StartsWith(s_account, L"two.")) {
        s_gameAccounts[0] = L"first";
        s_gameAccounts[1] = L"second";
        s_gameAccountCount = 2;
    } else if (!StartsWith(s_account, L"none.")) {
        s_gameAccounts[0] = s_account.substr(0, s_account.find(L'@'));
        s_gameAccountCount = 1;
    }
    for (uint32_t i = 0; i < s_gameAccountCount; ++i)
        s_gameAccountNames[i] = s_gameAccounts[i].c_str();
    PortalNotifyRecord record = {};
    record.accounts.names = s_gameAccountNames;
    record.accounts.count = s_gameAccountCount;
    Notify(PORTAL_NOTIFY_GAME_ACCOUNTS, &record);
    return 0;
}

PORTAL_EXPORT uint32_t PortalRequestGameToken(const wchar_t*, const wchar_t*) {
    PortalNotifyRecord record = {};
    std::memcpy(record.token, s_token, sizeof(record.token));
    Notify(PORTAL_NOTIFY_GAME_TOKEN, &record);
    return 0;
}

PORTAL_EXPORT void PortalCancelLogin() {}

PORTAL_EXPORT void PortalGetGameAccountList(PortalGameAccountList* list) {
    list->names = s_gameAccountNames;
    list->count = s_gameAccountCount;
}
