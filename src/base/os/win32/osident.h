// Names that identify this machine and its user to the servers, the user's rights, and new GUIDs.
#pragma once

#include <cstddef>
#include <cstdint>

// Fills `guid` (16 bytes) with a new GUID and answers true; answers false with 16 zero bytes when
// the system's GUID service is missing or fails.
bool OsCreateGuid(uint8_t* guid);

// The computer name into `dst` of `chars` characters (cut to fit, always terminated); empty when
// the system cannot tell.
void OsGetComputerName(size_t chars, wchar_t* dst);

// The name of the signed-in user into `dst` of `chars` characters (cut to fit, always
// terminated); empty when the system cannot tell.
void OsGetUserName(size_t chars, wchar_t* dst);

// Whether the thread's user holds administrator rights now (under account control: the program
// runs elevated); true when the system cannot tell (no such check exists there). Code with these
// rights trusts nothing that the user's other programs can change.
bool OsIsAdmin();
