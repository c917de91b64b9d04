// The view's answer to the player's flags of gmviewplayerflags.h.
#include "ui/game/gmviewplayerflags.h"

#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewstartmenu.h"
#include "ui/game/gmviewtarget.h"

bool GmViewPlayerFlagsChanged(uint32_t view, uint32_t, void*) {
    GmViewRegisterKeysAnew(view);
    GmViewCreateStartMenuIcons(view);
    GmViewExamineCheckRights();
    return true;
}
