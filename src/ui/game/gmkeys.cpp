// GmViewRegisterKeys, GmViewRegisterKeysAnew, GmViewKeyDown and GmViewKeyUp of gmviewinput.h:
// which keys reach the view, and the order in which a key is offered to the developer keys, the
// free camera, the start menu, the world map, walking and the command table.
#include "client/cinematic/cinematiccli.h"
#include "client/mission/missioncli.h"
#include "ui/game/gmcam.h"
#include "ui/game/gmdialog.h"
#include "ui/game/gmint.h"
#include "ui/game/gmkeysint.h"
#include "ui/game/gmstartmenu.h"
#include "ui/game/gmviewinput.h"
#include "ui/game/gmviewint.h"
#include "ui/game/gmwalk.h"

namespace {

// Registers the view's keys according to the current role and camera mode, then passes each press
// down a chain of handlers until one takes it. GmViewKeyDown stops at the first handler that
// accepts or blocks the key, so the order of its tests decides who wins. GmViewKeyUp instead tells
// the handlers one after another, whatever took the press.
const uint32_t KEY_WORLD_MAP = 140;
const uint32_t COMMAND_FIRST = 128;
const uint32_t COMMAND_LAST = 306;
const uint32_t REGISTER_FLAGS = FRAME_KEY_ANY_MODIFIERS;

struct KeyRange {
    uint16_t first;
    uint16_t last;
};

// Both ends of a range are included: {129, 132} registers four keys.
const KeyRange PLAYER_KEYS[] = {
    {175, 175}, {204, 204}, {129, 132}, {178, 181}, {205, 205}, {134, 134}, {143, 143}, {138, 139},
    {194, 194}, {253, 253}, {142, 142}, {202, 203}, {184, 184}, {301, 301}, {164, 171}, {229, 252},
    {262, 293},
};
const KeyRange EVERYONE_KEYS[] = {
    {128, 128}, {176, 176}, {206, 207}, {133, 133}, {140, 140}, {185, 186}, {228, 228}, {194, 194},
    {191, 191}, {189, 189}, {182, 182}, {302, 303}, {209, 213}, {144, 144}, {208, 208}, {218, 218},
    {136, 136}, {190, 190}, {161, 161}, {137, 137}, {148, 148}, {304, 304}, {150, 157}, {198, 201},
    {147, 147}, {188, 188}, {195, 195}, {149, 149}, {227, 227}, {158, 158}, {196, 197}, {159, 160},
    {300, 300}, {305, 306}, {214, 217}, {258, 261}, {219, 222}, {294, 297}, {223, 226}, {254, 257},
};

template <size_t N>
void Register(uint32_t view, const KeyRange (&ranges)[N]) {
    for (const KeyRange& range : ranges) {
        // The counter is wider than the 16-bit bounds, so the loop would end even for a range up
        // to 65535.
        for (uint32_t key = range.first; key <= range.last; ++key)
            FrameRegisterKey(view, key, REGISTER_FLAGS);
    }
}

bool FreeCamera() {
    return GmCamIsModeSet(GM_CAM_MODE_FREE);
}

// A key of start-menu items none of which may be chosen now does nothing.
bool StartMenuRefuses(uint32_t key) {
    bool found = false;
    // The search resumes from index, which GmStartMenuFindItemByAction receives by address. One
    // enabled item is enough to let the key through, and a key without items is not refused.
    for (uint32_t index = 0, item; (item = GmStartMenuFindItemByAction(key, &index)) != START_MENU_ITEM_NONE;) {
        if (GmStartMenuIsItemEnabled(item))
            return false;
        found = true;
    }
    return found;
}

}  // namespace

void GmViewRegisterKeys(uint32_t view) {
    if (IGmIsPlayer()) {
        Register(view, PLAYER_KEYS);
        GmWalkRegisterKeys(view);
    }
    Register(view, EVERYONE_KEYS);
    if (MissionCliIsGameMaster())
        IGmKeyDevRegister(view);
    if (FreeCamera())
        GmCamFreeRegisterKeys(view);
}

// The set of keys depends on being a player, a game master or in the free camera, so the old keys
// are dropped first; otherwise those of the former state would stay registered.
void GmViewRegisterKeysAnew(uint32_t view) {
    FrameUnregisterKeys(view);
    GmViewRegisterKeys(view);
}

bool GmViewKeyDown(uint32_t view, const FrameMsgKey& key) {
    if (MissionCliIsGameMaster() && IGmKeyDev(view, key))
        return true;
    if (FreeCamera() && GmCamFreeKeyDown(key.key))
        return true;
    if (CinematicCliIsRunning() || StartMenuRefuses(key.key))
        return false;
    // Tested before the open-map check below, so that the same key can also close the map.
    if (key.key == KEY_WORLD_MAP) {
        GmViewToggleWorldMap(view);
        return true;
    }
    if (IGmViewGet()->flags & GM_VIEW_WORLD_MAP_OPEN)
        return false;
    if (IGmIsPlayer() && !FreeCamera()) {
        bool walked = false;
        GmWalkKeyDown(key.key, &walked);
        // Only a key that walking took closes the interaction; others go on to the commands.
        if (walked) {
            GmDialogCloseInteraction(view);
            return true;
        }
    }
    if (key.key < COMMAND_FIRST || key.key > COMMAND_LAST)
        return false;
    return IGmKeyCommand(view, key);
}

bool GmViewKeyUp(uint32_t view, const FrameMsgKey& key) {
    if (MissionCliIsGameMaster())
        IGmKeyDevUp(view, key.key);
    // No early return here: the camera or role may have changed since the press, and a handler
    // that misses the release could keep its key held. Only walking decides the result.
    IGmKeyCommandUp(key.key);
    GmCamFreeKeyUp(key.key);
    bool handled = false;
    if (IGmIsPlayer())
        GmWalkKeyUp(key.key, &handled);
    return handled;
}
