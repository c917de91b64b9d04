// The positioned sounds the character client starts and keeps until the reset (chcliapi.h,
// chcliint.h).
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/char/cli/chcliint.h"
#include "engine/map/map.h"
#include "engine/map/mapquery.h"

namespace {

const uint32_t SOUND_FLAGS = 1;
const uint32_t SOUND_STOP_MS = 500;
const float ALTITUDE_RADIUS = 1.0f;

// Sounds that ended give their handles back as new ones come, so the array holds only what may
// still play.
void CloseEnded(CharCliContext* context) {
    TArray<HSound>& sounds = context->soundArray;
    for (uint32_t i = sounds.Count(); i-- > 0;) {
        if (SndIsActive(sounds[i]))
            continue;
        HandleClose(sounds[i]);
        sounds.DeleteOrdered(i);
    }
}

}  // namespace

void CharCliPlaySoundAt(float x, float y, uint32_t plane, uint32_t fileId) {
    CharCliContext* context = ICharCliGetContext();
    CloseEnded(context);
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    float altitude = MapIsCreated() ? MapGetAltitude({x, y, plane, nullptr}, ALTITUDE_RADIUS) : 0.0f;
    if (HSound sound = SndPlay3d(name, SOUND_FLAGS, {x, y, altitude}, 0))
        context->soundArray.Add(sound);
}

void ICharCliStopSounds(CharCliContext* context) {
    for (HSound sound : context->soundArray)
        SndStop(sound, SOUND_STOP_MS);
    ICharCliCloseSounds(context);
}

void ICharCliCloseSounds(CharCliContext* context) {
    for (HSound sound : context->soundArray)
        HandleClose(sound);
    context->soundArray.Clear();
}
