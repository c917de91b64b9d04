#include "base/rtl/url.h"

#include <atomic>
#include <iterator>

#include "base/rtl/assertion.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/ossysinfo.h"
#include "base/os/win32/osweb.h"
#include "base/rtl/array.h"
#include "base/rtl/str.h"

namespace {

// --- Settings: the maker's web sites and server domains ---
// Placeholders under the reserved ".example" domain, in step with the installer's web shortcuts;
// every one of them must be replaced with the real host names before the client ships.

const char URL_SITE_MAIN[] = "https://www.kestravel.example";
const char URL_SITE_ACCOUNT[] = "https://account.kestravel.example";
const char URL_SITE_HELP[] = "https://support.kestravel.example";
const char URL_SITE_WIKI[] = "https://wiki.kestravel.example";

// The account-help pages of the languages that have their own; every other language shares the
// English one.
struct AccountHelp {
    int32_t language;
    const char* address;
};
const AccountHelp s_accountHelp[] = {
    {OS_LANGUAGE_FRENCH, "https://support.kestravel.example/hc/fr/categories/compte"},
    {OS_LANGUAGE_GERMAN, "https://support.kestravel.example/hc/de/categories/konto"},
    {OS_LANGUAGE_ITALIAN, "https://support.kestravel.example/hc/it/categories/account"},
    {OS_LANGUAGE_SPANISH, "https://support.kestravel.example/hc/es/categories/cuenta"},
    {OS_LANGUAGE_JAPANESE, "https://support.kestravel.example/hc/jpn/categories/account"},
};
const char URL_ACCOUNT_HELP_OTHER[] = "https://support.kestravel.example/hc/en-us/categories/account";

// Base domains of the login and file servers: 0 the game's own, 1 a second domain for servers
// kept apart from it.
const char* const s_dnsBaseNames[] = {"kestravel.example", "kestravel-alt.example"};

// --- The URL table ---

// How a row's address is built.
enum UrlKind : uint32_t {
    URL_KIND_SITE_PAGE,     // main site, "/", the data (when any), "/", the language
    URL_KIND_ACCOUNT,       // account site, "/", the data
    URL_KIND_HERALD,        // the main site's news article whose id is the data, in the language
    URL_KIND_ADDRESS,       // the data is the whole address
    URL_KIND_HELP,          // help site, "/hc/", the language's code, "/", the data
    URL_KIND_WIKI,          // wiki site, "/wiki/", the caller's page, else the data, else the main page
    URL_KIND_ACCOUNT_HELP,  // the language's account-help page; no data
    URL_KIND_HERALD_LINK,   // URL_KIND_HERALD for a link that may carry a page name, which is ignored
};

struct UrlData {
    uint32_t type;  // UrlKind
    const char* data;
};

// One row per URL id. The wiki's main row has no data, so that a caller's page or search stands
// alone after "/wiki/".
const UrlData s_urls[] = {
    {URL_KIND_ADDRESS, ""},                                                    // URL_ID_NONE
    {URL_KIND_SITE_PAGE, ""},                                                  // URL_ID_HOME
    {URL_KIND_SITE_PAGE, "news"},                                              // URL_ID_NEWS
    {URL_KIND_SITE_PAGE, "guide"},                                             // URL_ID_GAME_GUIDE
    {URL_KIND_HELP, ""},                                                       // URL_ID_SUPPORT
    {URL_KIND_SITE_PAGE, "release-notes"},                                     // URL_ID_RELEASE_NOTES
    {URL_KIND_HELP, "articles/1001"},                                          // URL_ID_SYSTEM_REQUIREMENTS
    {URL_KIND_SITE_PAGE, "rules"},                                             // URL_ID_RULES_OF_CONDUCT
    {URL_KIND_SITE_PAGE, "legal/terms"},                                       // URL_ID_TERMS_OF_USE
    {URL_KIND_SITE_PAGE, "legal/privacy"},                                     // URL_ID_PRIVACY_POLICY
    {URL_KIND_ACCOUNT_HELP, ""},                                               // URL_ID_ACCOUNT_HELP
    {URL_KIND_ACCOUNT, "password/reset"},                                      // URL_ID_PASSWORD_RESET
    {URL_KIND_HELP, "articles/1002"},                                          // URL_ID_ACCOUNT_LOCKED
    {URL_KIND_HELP, "requests/new"},                                           // URL_ID_SUPPORT_REQUEST
    {URL_KIND_HELP, "articles/1003"},                                          // URL_ID_CONNECTION_HELP
    {URL_KIND_HELP, "articles/1004"},                                          // URL_ID_ARCHIVE_REPAIR
    {URL_KIND_HELP, "articles/1005"},                                          // URL_ID_UPDATE_HELP
    {URL_KIND_ACCOUNT, ""},                                                    // URL_ID_ACCOUNT
    {URL_KIND_HELP, "articles/1006"},                                          // URL_ID_GRAPHICS_HELP
    {URL_KIND_HELP, "articles/1007"},                                          // URL_ID_SOUND_HELP
    {URL_KIND_WIKI, ""},                                                       // URL_ID_WIKI
    {URL_KIND_WIKI, "Getting_started"},                                        // URL_ID_WIKI_GETTING_STARTED
    {URL_KIND_WIKI, "Professions"},                                            // URL_ID_WIKI_PROFESSIONS
    {URL_KIND_WIKI, "Skills"},                                                 // URL_ID_WIKI_SKILLS
    {URL_KIND_WIKI, "Maps"},                                                   // URL_ID_WIKI_MAPS
    {URL_KIND_WIKI, "Guilds"},                                                 // URL_ID_WIKI_GUILDS
    {URL_KIND_ACCOUNT, "create"},                                              // URL_ID_ACCOUNT_CREATE
    {URL_KIND_ACCOUNT, "store"},                                               // URL_ID_STORE
    {URL_KIND_ACCOUNT, "store/chapters"},                                      // URL_ID_STORE_CHAPTERS
    {URL_KIND_ACCOUNT, "keys"},                                                // URL_ID_ACCOUNT_KEYS
    {URL_KIND_ACCOUNT, "security"},                                            // URL_ID_ACCOUNT_SECURITY
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/account/create"},    // URL_ID_PARTNER_ACCOUNT_CREATE
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/store"},             // URL_ID_PARTNER_STORE
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/billing"},           // URL_ID_PARTNER_BILLING
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/account/keys"},      // URL_ID_PARTNER_ACCOUNT_KEYS
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/account/security"},  // URL_ID_PARTNER_ACCOUNT_SECURITY
    {URL_KIND_ADDRESS, "https://partner.kestravel.example/support"},           // URL_ID_PARTNER_SUPPORT
    {URL_KIND_HELP, "articles/1008"},                                          // URL_ID_PARENTAL_CONTROLS
    {URL_KIND_ADDRESS, "https://forums.kestravel.example/"},                   // URL_ID_FORUMS
    {URL_KIND_SITE_PAGE, "events"},                                            // URL_ID_EVENTS
    {URL_KIND_HERALD, "latest"},                                               // URL_ID_HERALD_LATEST
    {URL_KIND_HERALD, "updates"},                                              // URL_ID_HERALD_UPDATES
    {URL_KIND_HERALD, "events"},                                               // URL_ID_HERALD_EVENTS
    {URL_KIND_HERALD, "tournaments"},                                          // URL_ID_HERALD_TOURNAMENTS
    {URL_KIND_HERALD, "guilds"},                                               // URL_ID_HERALD_GUILDS
    {URL_KIND_HERALD, "community"},                                            // URL_ID_HERALD_COMMUNITY
    {URL_KIND_HERALD_LINK, "art"},                                             // URL_ID_HERALD_ART
    {URL_KIND_HERALD_LINK, "lore"},                                            // URL_ID_HERALD_LORE
    {URL_KIND_ACCOUNT_HELP, ""},                                               // URL_ID_ACCOUNT_SUPPORT
    {URL_KIND_HELP, "articles/1009"},                                          // URL_ID_BILLING_HELP
    {URL_KIND_HELP, "articles/1010"},                                          // URL_ID_REFUND_HELP
    {URL_KIND_ACCOUNT, "recover"},                                             // URL_ID_ACCOUNT_RECOVERY
};
static_assert(std::size(s_urls) == URL_IDS, "one row per URL id");

// In the order of the language numbers.
const char* const s_languageAbbrev[] = {"en", "kr", "fr", "de", "it", "es", "cht", "chs", "jpn", "pl", "ru"};

// Set once at start-up and again when the player changes language, read by whichever thread
// builds an address.
std::atomic<int32_t> s_language{LANGUAGE_INVALID};

// Characters of the search part of a wiki search address, with the terminator.
const size_t URL_SEARCH_CHARS = 256;
const char URL_SEARCH_PREFIX[] = "?search=";

int32_t UrlLanguage() {
    int32_t language = s_language.load(std::memory_order_relaxed);
    ASSERT(LANGUAGE_INVALID != language);
    ASSERT_MSG(uint32_t(language) < std::size(s_languageAbbrev), "(unsigned)language < arrsize(s_languageAbbrev)");
    return language;
}

const char* AccountHelpAddress(int32_t language) {
    for (const AccountHelp& help : s_accountHelp) {
        if (help.language == language)
            return help.address;
    }
    return URL_ACCOUNT_HELP_OTHER;
}

bool IsUrlSafe(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || ch == '_';
}

}  // namespace

void UrlSetLanguage(int32_t language) {
    if (language < 0 || uint32_t(language) >= std::size(s_languageAbbrev))
        language = OS_LANGUAGE_ENGLISH;
    s_language.store(language, std::memory_order_relaxed);
}

void UrlBuild(uint32_t urlId, const char* pageName, size_t chars, char* buffer) {
    ASSERT(urlId != URL_ID_NONE);
    ASSERT_MSG(urlId < std::size(s_urls), "urlId < arrsize(s_urls)");
    ASSERT(pageName);
    ASSERT(chars > 0);
    ASSERT(buffer);

    const UrlData& urlData = s_urls[urlId];
    switch (urlData.type) {
        case URL_KIND_SITE_PAGE: {
            const char* abbrev = s_languageAbbrev[UrlLanguage()];
            if (urlData.data[0])
                StrPrintfA(buffer, chars, "%s/%s/%s", URL_SITE_MAIN, urlData.data, abbrev);
            else
                StrPrintfA(buffer, chars, "%s/%s", URL_SITE_MAIN, abbrev);
            break;
        }
        case URL_KIND_ACCOUNT:
            StrPrintfA(buffer, chars, "%s/%s", URL_SITE_ACCOUNT, urlData.data);
            break;
        case URL_KIND_HERALD:
            ASSERT(!pageName[0]);
            [[fallthrough]];
        case URL_KIND_HERALD_LINK:
            StrPrintfA(buffer, chars, "%s/herald/default.php?id=%s&lang=%s", URL_SITE_MAIN, urlData.data,
                       s_languageAbbrev[UrlLanguage()]);
            break;
        case URL_KIND_ADDRESS:
            ASSERT(!pageName[0]);
            StrCopyA(buffer, urlData.data, chars);
            break;
        case URL_KIND_HELP: {
            ASSERT(!pageName[0]);
            int32_t language = UrlLanguage();
            // The help site names English by its region as well.
            const char* code = language == OS_LANGUAGE_ENGLISH ? "en-us" : s_languageAbbrev[language];
            StrPrintfA(buffer, chars, "%s/hc/%s/%s", URL_SITE_HELP, code, urlData.data);
            break;
        }
        case URL_KIND_WIKI: {
            const char* page = pageName[0] ? pageName : urlData.data[0] ? urlData.data : "Main_Page";
            StrPrintfA(buffer, chars, "%s/wiki/%s", URL_SITE_WIKI, page);
            break;
        }
        case URL_KIND_ACCOUNT_HELP:
            StrCopyA(buffer, AccountHelpAddress(UrlLanguage()), chars);
            break;
        default:
            ASSERT_NO_SWITCH_CASE(urlData.type);
    }
}

void UrlGet(uint32_t urlId, size_t chars, char* buffer) {
    UrlBuild(urlId, "", chars, buffer);
}

void UrlEncode(char* buffer, const char* text, size_t chars) {
    ASSERT(chars);
    ASSERT(buffer);
    ASSERT(text);
    size_t used = 0;
    for (; *text; ++text) {
        char ch = *text;
        if (ch == ' ' || IsUrlSafe(ch)) {
            if (used + 1 >= chars)
                break;
            buffer[used++] = ch == ' ' ? '+' : ch;
        } else {
            // An escape goes in whole or not at all: a cut one would change the next character.
            if (used + 3 >= chars)
                break;
            uint8_t byte = uint8_t(ch);
            buffer[used++] = '%';
            buffer[used++] = char(StrHexDigit(byte >> 4));
            buffer[used++] = char(StrHexDigit(byte));
        }
    }
    buffer[used] = 0;
}

size_t UrlEncodeSize(const char* text) {
    ASSERT(text);
    return 3 * StrLenA(text) + 1;
}

void UrlEncodeSearch(const wchar_t* searchText, size_t chars, char* buffer) {
    ASSERT(searchText);
    ASSERT(searchText[0]);
    // Only what fits into the search part matters: at least one byte per encoded character.
    constexpr size_t encodedChars = URL_SEARCH_CHARS - (std::size(URL_SEARCH_PREFIX) - 1);
    char utf8[encodedChars];
    StrToUtf8(utf8, searchText, encodedChars);
    char encoded[encodedChars];
    UrlEncode(encoded, utf8, encodedChars);
    char search[URL_SEARCH_CHARS];
    StrPrintfA(search, URL_SEARCH_CHARS, "%s%s", URL_SEARCH_PREFIX, encoded);
    UrlBuild(URL_ID_WIKI, search, chars, buffer);
}

void UrlOpen(uint32_t urlId) {
    char url[256];
    UrlGet(urlId, std::size(url), url);
    UrlOpenText(url);
}

void UrlOpenText(const char* url) {
    ASSERT(url);
    ASSERT(url[0]);
    // Through the ANSI code page, as the shell's 8-bit form reads it; never more units than bytes.
    TArray<wchar_t> wide;
    wide.SetCount(uint32_t(StrLenA(url) + 1));
    OsStrToWide(wide.Ptr(), url, wide.Count());
    UrlOpenTextW(wide.Ptr());
}

void UrlOpenTextW(const wchar_t* url) {
    ASSERT(url);
    ASSERT(url[0]);
    OsOpenWebAddress(url);
}

void DnsMakeServerName(uint32_t dnsBase, const wchar_t* prefix, uint32_t serverNumber, int32_t index, size_t chars,
                       wchar_t* buffer, uint32_t flags) {
    ASSERT_MSG(dnsBase < std::size(s_dnsBaseNames), "(unsigned)dnsBase < arrsize(s_dnsBaseNames)");
    ASSERT(prefix);
    ASSERT(buffer);
    // Four characters: a dot and at most two characters of the index.
    wchar_t indexText[4] = L"";
    if (index != 1 || (flags & DNS_FLAG_INDEX))
        StrPrintf(indexText, std::size(indexText), L".%d", index);
    const wchar_t* suffix = (flags & DNS_FLAG_FQDN) ? L"." : L"";
    StrPrintf(buffer, chars, L"%s%u%s.%S%s", prefix, serverNumber, indexText, s_dnsBaseNames[dnsBase], suffix);
}
