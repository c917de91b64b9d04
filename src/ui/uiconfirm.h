// The yes-or-no question the game's windows ask before they act: a message box in the product
// dialog frame whose "yes" button notifies DLGMSG_NOTIFY_BUTTON_6 and whose "no" button notifies
// DLGMSG_NOTIFY_BUTTON_4 to the parent.
#pragma once

#include <cstdint>

// Makes the box as child `code` of `parent` with frame style `style`, asking `codedText`; answers
// its frame.
uint32_t UiConfirmCreate(uint32_t parent, uint32_t code, uint32_t style, const wchar_t* codedText);
