// What the account dialogs' files share: the texts, styles and notifications several of them use,
// the login's codes and preferences, the check marks of the wizards' pages, and the helpers that
// make the dialogs' buttons and edit boxes.
#pragma once

#include <cstdint>

// --- Texts, styles and art ---

const uint32_t ACT_TEXT_CANCEL = 24;
const uint32_t ACT_TEXT_LOG_IN = 173;
// The coded text that stands for its one parameter, a literal.
const uint32_t ACT_TEXT_LITERAL = 8;

// The style of the dialogs' texts, and of a cancel button.
const uint32_t ACT_TEXT_STYLE = 0x100;
const uint32_t ACT_CANCEL_STYLE = 0x222000;

// The border drawn around the login screen's panels.
const uint32_t ACT_BORDER_ART = 192406;

// The pass and fail marks of the wizards' field checks, shared with the name rules' marks.
const uint32_t ACT_MARK_ART = 157942;
const uint32_t ACT_MARK_VALID = 1;
const uint32_t ACT_MARK_INVALID = 3;

// --- Notifications ---

// A button was clicked.
const uint32_t ACT_NOTIFY_CLICKED = 6;
// A message or error dialog was confirmed.
const uint32_t ACT_NOTIFY_CONFIRM = 6;
// The server-wait dialog's cancel button was pressed.
const uint32_t ACT_WAIT_NOTIFY_CANCEL = 7;
// What a dialog tells its parent when the player cancels it.
const uint32_t ACT_NOTIFY_CANCELLED = 7;

// --- Login ---

// The pattern an e-mail address must match: "*@*.*".
const uint32_t ACT_EMAIL_CHECK_FLAGS = 0;
// Cancels the login request and the library's login with it.
const uint32_t ACT_LOGIN_CANCEL_CODE = 1;
// Login results: the account is logged out; the server asks for a retry, which is shown as the
// second code.
const uint32_t ACT_LOGIN_ERROR_LOG_OUT = 8;
const uint32_t ACT_LOGIN_ERROR_RETRY = 3039;
const uint32_t ACT_LOGIN_ERROR_RETRY_SHOWN = 247;

const uint32_t ACT_PREF_STRING_SECURITY_CHARACTER = 2;
const uint32_t ACT_PREF_FLAG_REMEMBER_ACCOUNT = 45;

// --- Controls ---

// Makes a button of the dialogs' button style, child `code` of `dialog`, with text `text`.
void IActCreateButton(uint32_t dialog, uint32_t code, uint32_t text);

// Makes an edit box, child `code` of `parent` named `name`, that takes `chars` characters.
// Answers its frame.
uint32_t IActCreateEdit(uint32_t parent, uint32_t code, uint32_t style, uint32_t chars, const wchar_t* name);
