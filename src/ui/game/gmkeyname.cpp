// The key names of gmkeyname.h.
#include "ui/game/gmkeyname.h"

#include "engine/const/constkey.h"
#include "engine/frame/frinput.h"

// Names a control key through the first match of FrameKeyEnum, else by itself.
const wchar_t* GmKeyGetName(uint32_t key) {
    uint32_t enumIndex = 0;
    uint32_t osKey = 0;
    return ConstKeyGetName(FrameKeyEnum(key, &enumIndex, &osKey) ? osKey : key);
}
