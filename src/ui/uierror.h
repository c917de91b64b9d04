// Error texts: the coded text a player reads for an error code a server or the client reported,
// chosen by the context the error came from and completed from the error record (names, server
// addresses, ban lengths, login detail words). The message and error dialogs show them.
#pragma once

#include <cstdint>

// Contexts of an error record, each with its own layout after the leading 32-bit code.
const uint32_t UI_ERROR_CONTEXT_ACCOUNT_CREATE = 13;       // name at 24, server address at 152
const uint32_t UI_ERROR_CONTEXT_LOGIN = 14;                // see uierror.cpp
const uint32_t UI_ERROR_CONTEXT_ACCOUNT_CREATE_NAME = 16;  // name at 132
const uint32_t UI_ERROR_CONTEXT_ACCOUNT_EDIT = 18;         // text parameter at 4
const uint32_t UI_ERROR_CONTEXT_ADDRESS = 22;              // server address at 4
const uint32_t UI_ERROR_CONTEXT_TRAVEL = 29;               // flag at 12, server address at 56
const uint32_t UI_ERROR_CONTEXT_SERVER = 30;               // server address at 12
const uint32_t UI_ERROR_CONTEXT_LEAVE = 31;                // the code alone
const uint32_t UI_ERROR_CONTEXT_ACCOUNT_EDIT_ADDRESS = 35; // server address at 60
const uint32_t UI_ERROR_CONTEXT_PARAM = 37;                // text parameter at 4
const uint32_t UI_ERROR_CONTEXT_PORTAL = 55;               // sub-code at 4; also 59 and 60
const uint32_t UI_ERROR_CONTEXT_PORTAL_2 = 59;
const uint32_t UI_ERROR_CONTEXT_PORTAL_3 = 60;
const uint32_t UI_ERROR_CONTEXT_PARAM_EX = 203;            // text parameter at 4

// The travel-error record the Game frame builds: the code, the flag word at 12, the server address
// at 56.
const uint32_t UI_TRAVEL_ERROR_RECORD_BYTES = 84;

// The text of the error in `record` (`bytes` long, the code first) from `context`, as a temporary
// coded text; `*code` receives the code to show, which for portal errors may be the extended code
// (code * 10000 + sub-code). Fields the record is too short for read as zero; a record shorter
// than its code is code 0.
const wchar_t* UiErrorGetText(uint32_t context, const void* record, uint32_t bytes, uint32_t* code);

// The generic text of error `code`, as a temporary coded text.
const wchar_t* UiErrorGetGenericText(uint32_t code);

// The text of error `code` that names `param` (a name or other literal) where the code has one
// (25, 29, 31), else its generic text; a temporary coded text.
const wchar_t* UiErrorGetParamText(uint32_t code, const wchar_t* param);

// --- Dialogs ---
// Each is a frame under `parent` (0: the toolkit's root) with child code `childCode`, holding a
// message box; it tells its parent how the player closed it and then destroys itself. Answers the
// dialog's frame.

// What a message dialog tells its parent when the player closes it.
const uint32_t UI_MSG_DIALOG_NOTIFY_CLOSED = 6;
// What a confirmation tells its parent: OK, respectively Cancel.
const uint32_t UI_CONFIRM_DIALOG_NOTIFY_OK = 7;
const uint32_t UI_CONFIRM_DIALOG_NOTIFY_CANCEL = 6;

// Dialog styles: wide, and above the other windows.
const uint32_t UI_MSG_DIALOG_WIDE = 0x1000;
const uint32_t UI_MSG_DIALOG_TOP = 0x2000;

// A dialog with `codedText` and one OK button.
uint32_t UiMsgDialogCreate(uint32_t parent, uint32_t childCode, const wchar_t* codedText, bool wide, bool top);

// The dialog for the error in `record` (as UiErrorGetText) from `context`.
uint32_t UiErrorDialogCreate(uint32_t parent, uint32_t childCode, uint32_t context, const void* record,
                             uint32_t bytes);

// The dialog for error `code` with its text `codedText`: the re-authentication dialog for code
// 14 (the text is not shown), a confirmation for code 104, else the text with the code in a
// message dialog.
uint32_t UiErrorDialogFromText(uint32_t parent, uint32_t childCode, const wchar_t* codedText, uint32_t code);

// The dialog for error `code` with its generic text.
uint32_t UiErrorDialogCreateForCode(uint32_t parent, uint32_t childCode, uint32_t code);

// The dialog for error `code` whose text names `param` (UiErrorGetParamText), shown with its code:
// a confirmation for code 104, else a message dialog.
uint32_t UiErrorDialogCreateForType(uint32_t parent, uint32_t childCode, uint32_t code, const wchar_t* param);

// The dialog that asks for the account's password again; it answers as a confirmation: OK when the
// player signed in, Cancel when they gave up.
uint32_t UiReauthDialogCreate(uint32_t parent, uint32_t childCode);
