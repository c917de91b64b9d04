// The account wizards: the creation wizard, opened from the login screen to make a new account,
// and the edit wizard, which sends the signed-in player to the account web site or asks for a
// password reset. Both are children of the Game frame, which creates them and hears when they
// close. They share the page engine of actwizardpages.h.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// What a wizard tells the Game frame: it is finished and fades away.
const uint32_t ACT_WIZARD_NOTIFY_CLOSED = 6;

// The account creation wizard. Its create parameter, the territory chosen on the login screen, is
// not needed: the login server the player is connected to takes the request. Creating an account
// always ends in a logout, so that the player signs in with the new account.
uint32_t ActCreateProc(const FrameMsgHdr* hdr, void* data, void* result);
// For tests: the creation request goes to `create` (null: the game library's).
void ActCreateTestSetRequest(void (*create)(const wchar_t* address, const wchar_t* password));

// The account edit wizard. Style ACT_EDIT_STYLE_PASSWORD_RESET starts on the password reset;
// otherwise it starts on the page of the account's login type.
uint32_t ActEditProc(const FrameMsgHdr* hdr, void* data, void* result);
const uint32_t ACT_EDIT_STYLE_PASSWORD_RESET = 0x2000;

// The creation wizard's e-mail page checks its four fields as the player types.
enum ActEmailFault : uint32_t {
    ACT_EMAIL_FAULT_ADDRESS = 0x1,
    ACT_EMAIL_FAULT_ADDRESS_VERIFY = 0x2,
    ACT_EMAIL_FAULT_PASSWORD = 0x4,
    ACT_EMAIL_FAULT_PASSWORD_VERIFY = 0x8,
};
// The faults of the four fields, 0 when an account may be asked for with them.
uint32_t ActEmailCheck(const wchar_t* address, const wchar_t* addressVerify, const wchar_t* password,
                       const wchar_t* passwordVerify);
