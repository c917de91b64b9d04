// Frames of the login and account screens, used before those screens are built. Each is interim:
// it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// The dialog that asks for the account's password again. Interim: an empty frame that never
// reports; its creator's notifications are tested by sending them for it.
uint32_t ActDlgAuthProc(const FrameMsgHdr* hdr, void* data, void* result);

// The login page of the pre-game screen. Interim: an empty frame; sign-in is not built.
uint32_t ActFrLoginProc(const FrameMsgHdr* hdr, void* data, void* result);

// Signs in from the login page with the account name it holds and `password`. Interim: logged
// without the password; sign-in is not built.
void ActFrLoginSubmitPassword(uint32_t loginFrame, const wchar_t* password);
