// The file client: the connection to the file server from which content is downloaded. Start-up
// hands its port to the game-server client, whose connections use the same one.
//
// Interim: the file client is not built yet; each function logs its call at debug level.
#pragma once

#include <cstdint>

// The port of the file server: key "ClientPort" of section "File" of the file-client profile,
// 6112 by default. Interim: there is no profile yet, so the default.
uint32_t FcGetServerPort();
