// The DirectSound 8 output device of snddev.h.
#include "engine/sound/snddev.h"

CSndDevice* SndDevGetDs() {
    return SndDevGetNull();
}
