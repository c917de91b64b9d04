// Expansion of downloaded content: the file client hands every verified file to the expander that
// belongs to its kind (maps, models, textures, terrain textures) before it stores it in the
// archive, and learns which files must wait for the client's own thread.
#pragma once

#include <cstdint>

#include "base/rtl/array.h"

// What kind of file downloaded data is.
const uint32_t DOWNLOAD_FILE_NONE = 0;             // stored as it arrived
const uint32_t DOWNLOAD_FILE_TEXTURE = 1;          // "ATEX"
const uint32_t DOWNLOAD_FILE_SERVER_MAP = 2;       // container type 1: never for a client
const uint32_t DOWNLOAD_FILE_MAP = 3;              // container type 3
const uint32_t DOWNLOAD_FILE_MODEL = 4;            // container type 2
const uint32_t DOWNLOAD_FILE_MODEL_UI = 5;         // container type 5
const uint32_t DOWNLOAD_FILE_TERRAIN_TEXTURE = 6;  // "ATTX"
const uint32_t DOWNLOAD_FILE_SOUND_SCRIPT = 7;     // container type 8
// Containers of the types that never arrive as downloads (4, 6, 7).
const uint32_t DOWNLOAD_FILE_INVALID = 8;

uint32_t DownloadGetFileType(uint32_t bytes, const void* data);

// Bit 0: expand only on the client's own thread; bit 1: not in the background pass (maps).
uint32_t DownloadFileNeedsClientThread(uint32_t bytes, const void* data);

// Expands downloaded file `fileId`. `output` (empty on entry) receives what is to be stored instead
// of the received data, when the expander makes a new file. With `state` the texture and model
// expanders work in steps and keep their job in `*state`, non-null while steps remain; the result
// is then not judged yet. `*failed` is set when the file must be fetched again.
void DownloadBloatFile(uint32_t fileId, uint32_t bytes, const void* data, uint32_t* failed, TArray<uint8_t>* output,
                       void** state);

// Hands these expanders to the file client.
void DownloadInstallExpander();
