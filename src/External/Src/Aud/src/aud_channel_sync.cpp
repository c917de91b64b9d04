// The sync-point cursor of a channel (aud_channeli.h): which of its sound's sync points play has
// passed, and the callbacks for them.
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_stream.h"
#include "External/Src/Aud/src/aud_voice.h"

namespace {

// The sound whose sync points the channel walks; null when it has none.
AudSound* SyncSound(const AudChannel* channel) {
    if (channel->voiceCount <= 0 || !channel->voices[0])
        return nullptr;
    AudSound* sound = channel->voices[0]->sound;
    if (!sound || sound->syncPointCount <= 0 || !sound->syncHead || !sound->syncTail)
        return nullptr;
    return sound;
}

bool Forward(const AudChannel* channel) {
    return channel->frequency >= 0.0f;
}

// The next point in play direction; a sentinel past the last.
AudSyncPoint* Step(AudSyncPoint* point, bool forward) {
    return forward ? point->next : point->prev;
}

bool IsEnd(const AudSound* sound, const AudSyncPoint* point) {
    return point == sound->syncHead || point == sound->syncTail;
}

void Fire(AudChannel* channel, AudSound* sound, const AudSyncPoint* point) {
    // A stream with sub-sounds holds the points of all of them; only those of the one playing count.
    if (sound->subsoundCount > 0 &&
        !(sound->IsStream() && point->subsound == static_cast<AudStreamSound*>(sound)->currentSubsound))
        return;
    AudChannelCallbackSlot& slot = channel->callbacks[AUD_CHANNEL_CALLBACK_SYNCPOINT];
    if (slot.callback)
        slot.callback(channel->handleCurrent, AUD_CHANNEL_CALLBACK_SYNCPOINT, slot.user, point->index, 0);
}

}  // namespace

void IAudChannelSyncStart(AudChannel* channel) {
    AudSound* sound = SyncSound(channel);
    channel->syncCursor = sound ? sound->syncHead->next : nullptr;
    channel->syncLastPosition = 0;
}

void IAudChannelSyncReseat(AudChannel* channel) {
    AudSound* sound = SyncSound(channel);
    uint32_t position = 0;
    if (!sound || channel->voices[0]->GetPosition(&position, AUD_TIME_PCM) != AudResOk) {
        channel->syncCursor = nullptr;
        return;
    }
    bool forward = Forward(channel);
    AudSyncPoint* point = forward ? sound->syncHead->next : sound->syncTail->prev;
    while (!IsEnd(sound, point) && (forward ? point->offset < position : point->offset > position))
        point = Step(point, forward);
    channel->syncCursor = point;
    channel->syncLastPosition = position;
}

AudResult IAudChannelSyncExamine(AudChannel* channel) {
    AudSound* sound = SyncSound(channel);
    if (!sound || !channel->syncCursor)
        return AudResOk;
    uint32_t position = 0;
    AudResult result = channel->voices[0]->GetPosition(&position, AUD_TIME_PCM);
    if (result != AudResOk)
        return result;
    bool forward = Forward(channel);
    AudSyncPoint* point = channel->syncCursor;
    // Moved against the play direction: the sound looped, so the rest of the list was passed too.
    if (forward ? position < channel->syncLastPosition : position > channel->syncLastPosition) {
        for (; !IsEnd(sound, point); point = Step(point, forward))
            Fire(channel, sound, point);
        point = forward ? sound->syncHead->next : sound->syncTail->prev;
    }
    for (; !IsEnd(sound, point) && (forward ? point->offset < position : point->offset > position);
         point = Step(point, forward))
        Fire(channel, sound, point);
    channel->syncCursor = point;
    channel->syncLastPosition = position;
    return AudResOk;
}
