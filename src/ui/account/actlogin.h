// What the login screen's parts share: the defaults the login fields start with, the credentials
// record they hand out, and the messages of the login control and its page.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"
#include "engine/net/gamelib/gc.h"
#include "engine/net/gamelib/gcrequest.h"

const uint32_t ACT_PASSWORD_CHARS = 101;
const uint32_t ACT_LOGIN_TERRITORIES = 3;
// No login territory chosen yet.
const uint32_t ACT_LOGIN_TERRITORY_NONE = 3;

struct ActLoginDefaults {
    const wchar_t* accountName;    // null: none
    const wchar_t* characterName;  // null: none
};

// Filled by ACT_LOGIN_MSG_GET_CREDENTIALS; whoever fills one wipes it once the request is built.
struct ActLoginCredentials {
    wchar_t accountName[GC_ACCOUNT_NAME_CHARS];
    wchar_t password[ACT_PASSWORD_CHARS];
};

// Messages of the login control, which its page answers.
const uint32_t ACT_LOGIN_MSG_GET_CREDENTIALS = 1070;  // data: ActLoginCredentials to fill
const uint32_t ACT_LOGIN_MSG_CLEAR = 1071;            // both fields, focus on the account
const uint32_t ACT_LOGIN_MSG_CLEAR_PASSWORD = 1072;
const uint32_t ACT_LOGIN_MSG_MAY_LOG_IN = 1073;       // result: int, 1 when a login may be tried
const uint32_t ACT_LOGIN_MSG_FOCUS_ACCOUNT = 1074;
const uint32_t ACT_LOGIN_MSG_FOCUS_FIRST_EMPTY = 1075;
const uint32_t ACT_LOGIN_MSG_SET_TERRITORY = 1076;    // data: pointer to the login territory 0..2

// Page styles: the account field is locked; there is no remember box.
const uint32_t ACT_LOGIN_STYLE_ACCOUNT_LOCKED = 0x1000;
const uint32_t ACT_LOGIN_STYLE_NO_REMEMBER = 0x4000;

// Wipes the credentials where they lie.
void ActLoginWipe(ActLoginCredentials* credentials);

// The page where the account name and password are typed; the create parameter is the
// ActLoginDefaults. It notifies its parent 6 with the may-log-in value after every change.
uint32_t ActCtlLoginLegacyProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Rules of the page ---

// Whether a login may be tried: an account name, and a password unless the name holds a backslash.
bool ActLoginMayLogIn(const wchar_t* accountName, const wchar_t* password);
// Marks in `flags` (one per character of `text`) the characters that cannot stand in an account name.
void ActLoginMarkAccountChars(const wchar_t* text, uint32_t length, uint32_t* flags);
// The territory whose login-name suffix follows a typed name without '@' (ACT_LOGIN_SUFFIX_NONE:
// none), from the chosen login territory, the text language and the login server's territory.
const uint32_t ACT_LOGIN_SUFFIX_NONE = 7;
uint32_t ActLoginSuffixTerritory(uint32_t loginTerritory, uint32_t textLanguage, int32_t serverTerritory);
// The suffix of suffix territory `territory` (1, 3, 4, 5 or 6); null for others.
const wchar_t* ActLoginSuffix(uint32_t territory);

// --- The login control and the login dialog ---

// What the login dialog reports with its notification 6: the accepted login and the e-mail
// validation status that came with it.
struct ActLoginResult {
    const GcLoginResult* record;
    uint32_t emailStatus;
};
// The e-mail validation statuses the player must see to: the login server rejected the address,
// or the mail came back.
const uint32_t ACT_EMAIL_REJECTED = 2;
const uint32_t ACT_EMAIL_RETURNED = 3;

// The host of the login page: passes the page's messages on and its notifications up
// (ACT_LOGIN_NOTIFY_CHANGED with the may-log-in value, and ids above it unchanged). The create
// parameter is the ActLoginDefaults.
uint32_t ActCtlLoginProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t ACT_LOGIN_NOTIFY_CHANGED = 6;

// The login dialog: it signs in with what the login page holds. Notifications: 6 signed in
// (value: ActLoginResult*), 7 create an account, 10 secondary authentication (value: the word).
uint32_t ActDlgLoginProc(const FrameMsgHdr* hdr, void* data, void* result);
// Its messages: log in with the page's account name and `data` as password; clear the fields;
// clear the password; get the credentials.
const uint32_t ACT_DLG_LOGIN_MSG_SUBMIT = 70;
const uint32_t ACT_DLG_LOGIN_MSG_CLEAR = 71;
const uint32_t ACT_DLG_LOGIN_MSG_CLEAR_PASSWORD = 72;
const uint32_t ACT_DLG_LOGIN_MSG_GET_CREDENTIALS = 73;  // data: ActLoginCredentials to fill
// For tests: the network diagnosis runs `run` (null: the diagnostic dialog) with its log in
// `userFolder` (null: the user's data folder).
void ActDlgLoginTestSetNetDiag(void (*run)(const wchar_t* logPath), const wchar_t* userFolder);

// --- The territory choice of the login dialog ---

// Which row of the territory choice suits text language `language` and the login server's
// territory (-1: none reported yet); `*loginTerritory` is the row's login territory.
uint32_t ActLoginTerritoryRow(uint32_t language, int32_t serverTerritory, uint32_t* loginTerritory);
// Whether the territory choice shows: the installed territory is 5 or 6, or the language is 7.
bool ActLoginTerritoryShown(int32_t installedTerritory, uint32_t language);
// Builds the choice ("TxtTerritory" and "DrpTerritory") in the login dialog, respectively brings it
// up to date for `language`; the choice sends its login territory to the dialog's "Login".
void ActDlgLoginCreateTerritory(uint32_t dialog);
void ActDlgLoginUpdateTerritory(uint32_t dialog, uint32_t language);
void ActDlgLoginOnTerritoryChosen(uint32_t dialog);
const uint32_t ACT_DLG_LOGIN_CHILD_LOGIN = 1;
const uint32_t ACT_DLG_LOGIN_CHILD_TERRITORY = 4;
const uint32_t ACT_DLG_LOGIN_CHILD_TERRITORY_TEXT = 5;

// --- The login screen ---

// The login screen, child 0 of the pre-game screen: the login dialog and the steps between an
// accepted login and character select. It notifies its parent 6 when signed in (value: the
// GcLoginResult it keeps), 7 to create an account (value: pointer to the territory), 8 passed on.
uint32_t ActFrLoginProc(const FrameMsgHdr* hdr, void* data, void* result);
// The children of the login screen that show the game-rating notice.
const uint32_t ACT_FR_LOGIN_CHILD_RATING = 2;
const uint32_t ACT_FR_LOGIN_CHILD_RATING_REASONS = 3;
const uint32_t ACT_FR_LOGIN_CHILD_RATING_TEXT = 9;
// Builds the game-rating notice when the effective territory is 1 and removes it otherwise;
// nothing changes while the notice already suits the territory.
void ActFrLoginUpdateRating(uint32_t frame, int32_t territory);
// The border around the rating's reasons.
uint32_t ActFrLoginRatingBorderProc(const FrameMsgHdr* hdr, void* data, void* result);
// Signs in from the login screen's dialog with the account name it holds and `password`.
void ActFrLoginSubmitPassword(uint32_t loginFrame, const wchar_t* password);

// The steps of the login screen, by dialog (child code = dialog + 10).
enum ActLoginDialog : uint32_t {
    DLG_EULA,
    DLG_LOGIN,
    DLG_MATRIX_CARD,
    DLG_CHANGE_EMAIL,
    DLG_VALIDATION_ERROR,
    DLG_CHOOSE_ACCOUNT,
    DLG_SECONDARY_AUTH,
    DIALOGS
};
const uint32_t ACT_LOGIN_DIALOG_CODE = 10;

// The agreement version the account must accept before going on, 0 for none: the home
// territory's agreement when it is newer than `accepted`. Territories outside the table have none.
uint32_t ActLoginEulaToAccept(int32_t homeTerritory, uint32_t accepted);

// --- Signing in again ---

// The dialog that has the player sign in again with the current account and character: 6 when
// signed in, 7 when cancelled.
uint32_t ActDlgAuthProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- The licence agreement ---

// The agreement dialog of the login screen; its create parameter is the territory (below
// ACT_EULA_TERRITORIES). It notifies 6 with the agreement's version when accepted, 7 when declined.
uint32_t ActDlgEulaProc(const FrameMsgHdr* hdr, void* data, void* result);
// The territories of the agreement table.
const int32_t ACT_EULA_TERRITORIES = 7;
// The agreement file of `territory`'s row for text language `language` (11 and up use slot 0).
const wchar_t* ActEulaFile(uint32_t territory, uint32_t language);

// --- Secondary authentication ---

// The dialog that asks for the second factor the login-client library wants; its create parameter
// is the word of the request. It notifies 6 when finished or cancelled, and leaves a login that
// succeeded to the login dialog.
uint32_t ActDlgSecondaryAuthProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Changing a rejected e-mail address ---

// The dialog that explains a rejected or returned address; its create parameter is the
// ActLoginResult, whose status must be one of those. Notifications: 6 change the address,
// 7 cancelled, 8 go on without validating, 9 the validation mail was sent again.
uint32_t ActDlgValidationErrorProc(const FrameMsgHdr* hdr, void* data, void* result);
// For tests: the resend request and its cancellation go to `resend` and `cancel` (null: the game
// library's).
void ActDlgValidationErrorTestSetRequests(void (*resend)(), void (*cancel)(uint32_t code));

// The dialog that takes a new address twice and the password and asks the login server to change
// the account's address. Notifications: 6 changed (value: the reply record), 7 cancelled.
uint32_t ActCtlChangeEmailProc(const FrameMsgHdr* hdr, void* data, void* result);
// The message that refuses a new address, 0 when it may be sent: malformed (text 1276, with the
// marked address in `marked` of GC_ACCOUNT_NAME_CHARS + 1), the current one (317), or not
// confirmed by the second entry (316).
uint32_t ActChangeEmailCheck(const wchar_t* address, const wchar_t* confirm, const wchar_t* current, wchar_t* marked);
// For tests: the change request goes to `change` (null: the game library's).
void ActCtlChangeEmailTestSetRequest(void (*change)(const wchar_t* address, const wchar_t* password));
