// The channel record as far as the system's channel array, the handle checks and the free list
// need it. A channel drives one to sixteen real voices; until a channel has been started it has
// none, and every operation that needs one answers AudResInvalidHandle.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_list.h"

const int32_t AUD_CHANNEL_MAX_VOICES = 16;

struct AudVoice;
struct AudChannelGroup;

struct AudChannel {
    AudLink usedLink;    // the system's free or used list
    AudLink sortedLink;  // the system's importance-sorted list
    uint32_t sortKey;
    int32_t index;
    AudChannelHandle handleStarted;  // the handle issued at the last start
    AudSystem* system;
    int32_t voiceCount;
    AudVoice* voices[AUD_CHANNEL_MAX_VOICES];
    AudChannelHandle handleCurrent;
    uint32_t flags;
    AudChannelGroup* group;
    AudLink groupLink;
};

// A free channel `index` of `system` in `group`.
void IAudChannelConstruct(AudChannel* channel, AudSystem* system, int32_t index);
// The handle with its reuse count advanced past `base` (65535 is followed by 1).
AudChannelHandle IAudChannelHandleAdvance(AudChannelHandle base);
// Resolves `handle` (aud.h) to its channel: AudResInvalidHandle for a system that is not alive or a
// channel outside its array or ended, AudResNotInitialized for a system without channels,
// AudResChannelReused once the channel has been started again.
AudResult IAudChannelValidate(AudChannelHandle handle, AudChannel** channel);
