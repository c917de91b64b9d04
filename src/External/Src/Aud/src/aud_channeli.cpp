#include "External/Src/Aud/src/aud_channeli.h"

#include <cstring>

#include "External/Src/Aud/src/aud_systemi.h"

void IAudChannelConstruct(AudChannel* channel, AudSystem* system, int32_t index) {
    memset(channel, 0, sizeof(*channel));
    AudLinkInit(&channel->usedLink, channel);
    AudLinkInit(&channel->sortedLink, channel);
    AudLinkInit(&channel->groupLink, channel);
    channel->sortKey = 0xFFFFFFFF;
    channel->index = index;
    channel->system = system;
    channel->handleCurrent = (system->index << 12 | (uint32_t(index) & 0xFFF)) << 16;
    channel->handleStarted = channel->handleCurrent;
}

AudChannelHandle IAudChannelHandleAdvance(AudChannelHandle base) {
    uint32_t count = base & 0xFFFF;
    count = count >= 0xFFFF ? 1 : count + 1;
    return (base & 0xFFFF0000) | count;
}

AudResult IAudChannelValidate(AudChannelHandle handle, AudChannel** out) {
    AudSystem* system = IAudSystemFind(handle >> 28);
    if (!system)
        return AudResInvalidHandle;
    if (!system->channels)
        return AudResNotInitialized;
    int32_t index = int32_t((handle >> 16) & 0xFFF);
    if (index >= system->channelCount)
        return AudResInvalidHandle;
    AudChannel* channel = &system->channels[index];
    uint32_t reuse = handle & 0xFFFF;
    if (reuse && handle != channel->handleCurrent) {
        int32_t difference = int32_t(channel->handleCurrent & 0xFFFF) - int32_t(reuse);
        return difference == 0 || difference == 1 ? AudResInvalidHandle : AudResChannelReused;
    }
    *out = channel;
    return AudResOk;
}
