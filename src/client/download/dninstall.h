// The install window of an install run: it connects, lets the player choose the install folder,
// prepares it and shows the new program arriving, or tells why the install cannot go on.
#pragma once

#include <cstdint>

#include "client/download/dnsplash.h"

// The folder `installFolder` (260 characters) is the window's to change while it lives.
StartupWindow* DownloadNewInstallWindow(const FcProgress& start, wchar_t* installFolder);

// The connecting bar's value, 0 to 4096, after `elapsedMs` without a connection: it fills quickly
// at first and ever more slowly.
uint32_t IInstallConnectingValue(uint32_t elapsedMs);

// Whether an install window shows the folder choice now; for tests that answer it.
bool DownloadTestInstallChoosing();
