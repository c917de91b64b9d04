// The Aud output device of snddev.h.
#include "engine/sound/snddev.h"

CSndDevice* SndDevGetAud() {
    return SndDevGetNull();
}
