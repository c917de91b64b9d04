// Network names made from ids. The URL table builds the address of each web page the client can
// open in the player's browser (help articles, the wiki, news, account pages, the store) in the
// player's language, encodes wiki searches and opens addresses; start-up sets the language and the
// interface sets it again when the player changes it. The host-name builder forms the names of the
// login and file servers for the network clients.
#pragma once

#include <cstddef>
#include <cstdint>

// The URL table's language before UrlSetLanguage; valid languages are the OS layer's language
// numbers 0 to 10.
const int32_t LANGUAGE_INVALID = -1;

// URL ids: the pages of the URL table. Id 0 is never used.
const uint32_t URL_ID_NONE = 0;
const uint32_t URL_ID_HOME = 1;
const uint32_t URL_ID_NEWS = 2;
const uint32_t URL_ID_GAME_GUIDE = 3;
const uint32_t URL_ID_SUPPORT = 4;
const uint32_t URL_ID_RELEASE_NOTES = 5;
const uint32_t URL_ID_SYSTEM_REQUIREMENTS = 6;
const uint32_t URL_ID_RULES_OF_CONDUCT = 7;
const uint32_t URL_ID_TERMS_OF_USE = 8;
const uint32_t URL_ID_PRIVACY_POLICY = 9;
const uint32_t URL_ID_ACCOUNT_HELP = 10;
const uint32_t URL_ID_PASSWORD_RESET = 11;
const uint32_t URL_ID_ACCOUNT_LOCKED = 12;
const uint32_t URL_ID_SUPPORT_REQUEST = 13;
const uint32_t URL_ID_CONNECTION_HELP = 14;
const uint32_t URL_ID_ARCHIVE_REPAIR = 15;
const uint32_t URL_ID_UPDATE_HELP = 16;
const uint32_t URL_ID_ACCOUNT = 17;
const uint32_t URL_ID_GRAPHICS_HELP = 18;
const uint32_t URL_ID_SOUND_HELP = 19;
const uint32_t URL_ID_WIKI = 20;  // the wiki's main page; reference pages and searches are built on it
const uint32_t URL_ID_WIKI_GETTING_STARTED = 21;
const uint32_t URL_ID_WIKI_PROFESSIONS = 22;
const uint32_t URL_ID_WIKI_SKILLS = 23;
const uint32_t URL_ID_WIKI_MAPS = 24;
const uint32_t URL_ID_WIKI_GUILDS = 25;
const uint32_t URL_ID_ACCOUNT_CREATE = 26;
const uint32_t URL_ID_STORE = 27;
const uint32_t URL_ID_STORE_CHAPTERS = 28;
const uint32_t URL_ID_ACCOUNT_KEYS = 29;
const uint32_t URL_ID_ACCOUNT_SECURITY = 30;
const uint32_t URL_ID_PARTNER_ACCOUNT_CREATE = 31;
const uint32_t URL_ID_PARTNER_STORE = 32;
const uint32_t URL_ID_PARTNER_BILLING = 33;
const uint32_t URL_ID_PARTNER_ACCOUNT_KEYS = 34;
const uint32_t URL_ID_PARTNER_ACCOUNT_SECURITY = 35;
const uint32_t URL_ID_PARTNER_SUPPORT = 36;
const uint32_t URL_ID_PARENTAL_CONTROLS = 37;
const uint32_t URL_ID_FORUMS = 38;
const uint32_t URL_ID_EVENTS = 39;
const uint32_t URL_ID_HERALD_LATEST = 40;
const uint32_t URL_ID_HERALD_UPDATES = 41;
const uint32_t URL_ID_HERALD_EVENTS = 42;
const uint32_t URL_ID_HERALD_TOURNAMENTS = 43;
const uint32_t URL_ID_HERALD_GUILDS = 44;
const uint32_t URL_ID_HERALD_COMMUNITY = 45;
const uint32_t URL_ID_HERALD_ART = 46;
const uint32_t URL_ID_HERALD_LORE = 47;
const uint32_t URL_ID_ACCOUNT_SUPPORT = 48;
const uint32_t URL_ID_BILLING_HELP = 49;
const uint32_t URL_ID_REFUND_HELP = 50;
const uint32_t URL_ID_ACCOUNT_RECOVERY = 51;
const uint32_t URL_IDS = 52;

// Flags of DnsMakeServerName.
const uint32_t DNS_FLAG_FQDN = 1;   // end the name with a dot: fully qualified, no search suffix
const uint32_t DNS_FLAG_INDEX = 2;  // write the index even when it is 1

// --- Addresses ---

// Sets the language of the addresses built from now on; a value outside 0 to 10 sets 0 (English).
void UrlSetLanguage(int32_t language);

// Writes the address of `urlId` (1 to URL_IDS - 1) into `buffer` of `chars` characters, cut to
// fit. `pageName` names a wiki page (a wiki row's own page and then "Main_Page" stand in when it
// is empty); the help, news and fixed-address rows refuse one. An address that holds the language
// needs UrlSetLanguage first.
void UrlBuild(uint32_t urlId, const char* pageName, size_t chars, char* buffer);

// UrlBuild without a page name.
void UrlGet(uint32_t urlId, size_t chars, char* buffer);

// Writes the wiki's search address for `searchText` (not empty), as UTF-8 encoded by UrlEncode,
// into `buffer` of `chars` characters, cut to fit; the search part is cut to 255 characters.
void UrlEncodeSearch(const wchar_t* searchText, size_t chars, char* buffer);

// Writes `text` into `buffer` of `chars` characters for use in an address: a blank becomes '+',
// letters, digits and '_' stay, every other byte becomes '%' and two upper-case hexadecimal
// digits. Stops before a character or escape that does not fit; always terminated.
void UrlEncode(char* buffer, const char* text, size_t chars);

// The buffer size in characters that UrlEncode of `text` may need.
size_t UrlEncodeSize(const char* text);

// Opens the address of `urlId` (built into 256 characters) in the system browser.
void UrlOpen(uint32_t urlId);

// Open `url` (not empty) in the system browser without waiting for it. Only http and https
// addresses are opened; any other is logged and left alone.
void UrlOpenText(const char* url);
void UrlOpenTextW(const wchar_t* url);

// --- Server host names ---

// Writes the host name "<prefix><serverNumber>[.<index>].<base domain>[.]" into `buffer` of
// `chars` characters, cut to fit. `dnsBase` (0 or 1) picks the base domain; the index part is
// left out when `index` is 1 unless DNS_FLAG_INDEX is set, and keeps at most its first two
// characters; DNS_FLAG_FQDN adds the trailing dot.
void DnsMakeServerName(uint32_t dnsBase, const wchar_t* prefix, uint32_t serverNumber, int32_t index, size_t chars,
                       wchar_t* buffer, uint32_t flags);
