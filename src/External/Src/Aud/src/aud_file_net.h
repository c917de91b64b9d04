// The file kind of sounds streamed from web servers ("http://", "https://" and "mms://" names).
#pragma once

#include "External/Src/Aud/src/aud_file.h"

// Interim: network streams come with the engine's network files; until then opening one answers
// AudResUnsupported.
struct AudNetFile : AudFile {
    AudNetFile() {
        kindCode = AUD_FILE_KIND_NET;
        flags &= ~AUD_FILE_SEEKABLE;
    }
    AudResult KindOpen(const void*, uint32_t*) override { return AudResUnsupported; }
    AudResult KindClose() override { return AudResOk; }
    AudResult KindRead(void*, uint32_t, uint32_t* read) override {
        *read = 0;
        return AudResFileEnd;
    }
    AudResult KindSeek(uint32_t) override { return AudResFileSeek; }
};
