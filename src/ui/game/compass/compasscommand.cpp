// The compass's commands of compassint.h: choosing a command by button or key, and placing or
// clearing its flag by a drop.
#include <cmath>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliapi.h"
#include "client/mission/missioncli.h"
#include "client/party/partycli.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frtimer.h"
#include "ui/game/compass/compassint.h"

namespace {

// Turns mouse releases, keys, a timer and drops into a choice of flag command, kept in the
// compass's mode, and into flag points sent through the character client. A key press waits in
// pendingCommand until the timer selects it, whereas a release on a button selects at once. A drop
// acts on the button under it or places the selected command's flag, on a picked marker or through
// the canvas, and the mode has to last until then. Ending a command only resets the mode;
// cancelling it also cancels the frame's drag.
const uint32_t COMPASS_KEY_TIMER = 0;
// A second press of the same key within this time removes that command's flag.
const float COMPASS_KEY_SECONDS = 0.2f;
const uint32_t COMPASS_ALL_HEROES = 0;

// Both coordinates at positive infinity mark a point as not placed; one finite coordinate is
// enough to count as placed.
bool CommandPointPlaced(float x, float y) {
    return x != INFINITY || y != INFINITY;
}

// The hero record of hero command `command` (1 to 7), null when the party has no such hero.
const CharCliHeroActive* CommandHero(uint32_t command) {
    // The cursor carries over from call to call, so command 3 yields the third hero enumerated.
    // Command 0 never enters the loop and gives null.
    uint32_t index = 0;
    const CharCliHeroActive* hero = nullptr;
    for (uint32_t i = 0; i < command; ++i) {
        hero = CharCliHeroEnum(&index);
        if (!hero)
            return nullptr;
    }
    return hero;
}

void CommandSelect(Compass* compass, uint32_t command) {
    // A drag is requested only when no command was selected before; switching from one command to
    // another changes the mode alone.
    if (compass->mode == COMPASS_COMMAND_NONE)
        compass->dragPending = true;
    compass->mode = command;
    FrameInvalidate(compass->frameId);
}

void CommandEnd(Compass* compass) {
    compass->mode = COMPASS_COMMAND_NONE;
    FrameInvalidate(compass->frameId);
}

CompassButtonHit CommandHitTest(const Compass* compass, Vec2 point) {
    // Without the control this reads as a plain miss, so CompassDrop goes on to place a flag.
    if (!compass->aiControl)
        return {COMPASS_BUTTON_NONE, false, false};
    return CompassAiControlHitTest(compass->aiControl, compass->frameId, point);
}

// The flag of the selected command goes to map marker `markerId`'s own position.
void CommandPlaceOnMarker(const Compass* compass, uint32_t markerId) {
    CharCliMarkerData marker;
    // Nothing is sent without a selected command or marker data; CompassDrop ends the command all
    // the same.
    if (compass->mode == COMPASS_COMMAND_NONE || !CharCliMarkerGetData(markerId, &marker))
        return;
    CompassSendFlag(compass->mode, AgentPoint{{marker.x, marker.y}, marker.plane, marker.fourth});
}

}  // namespace

bool CompassCommandAvailable(uint32_t command) {
    if (MissionCliGetMap() == MISSION_MAP_OUTPOST)
        return false;
    if (command != COMPASS_ALL_HEROES)
        return command < COMPASS_COMMANDS && CommandHero(command);
    // One active hero of the player's own is enough. Without any, the player must lead the party
    // and it must hold a henchman or a hero.
    if (CharCliHeroGetActiveCount())
        return true;
    uint32_t party = PartyCliGetPlayerPartyId();
    return PartyCliIsLeader() && (PartyCliPartyGetHenchmanCount(party) || PartyCliPartyGetHeroCount(party));
}

bool CompassIsFlagPlaced(uint32_t command) {
    if (command == COMPASS_ALL_HEROES) {
        CharCliPoint point;
        CharCliGetServerPoint(&point);
        return CommandPointPlaced(point.x, point.y);
    }
    // The range is checked before the lookup, so an out-of-range command simply has no flag,
    // whereas CompassHeroAgent asserts on it.
    const CharCliHeroActive* hero = command < COMPASS_COMMANDS ? CommandHero(command) : nullptr;
    return hero && CommandPointPlaced(hero->point.x, hero->point.y);
}

// Gives 0 for the all-heroes command as well as for a hero the party lacks; CompassSendFlag
// therefore handles all heroes before asking here.
uint32_t CompassHeroAgent(uint32_t command) {
    ASSERT_MSG(command < COMPASS_COMMANDS, "commandFlag < AI_COMMAND_FLAGS");
    const CharCliHeroActive* hero = command ? CommandHero(command) : nullptr;
    return hero ? hero->agent : 0;
}

void CompassSendFlag(uint32_t command, const AgentPoint& point) {
    if (command == COMPASS_ALL_HEROES) {
        CharCliPartyFlagPoint(&point);
        return;
    }
    // The hero may have left the party since its command was chosen.
    if (uint32_t agent = CompassHeroAgent(command))
        CharCliAgentFlagPoint(agent, &point);
    else
        LogMsg(2, "Compass: no hero for command %u", command);
}

void CompassCancelCommand(Compass* compass) {
    CommandEnd(compass);
    FrameDragDropCancel();
}

void CompassMouseUp(Compass* compass, Vec2 point) {
    // A key still waiting is dropped first, or its timer would later override what this release
    // chooses.
    FrameKillTimer(compass->frameId, COMPASS_KEY_TIMER);
    compass->pendingCommand = COMPASS_COMMAND_NONE;
    if (!compass->aiControl)
        return;
    CompassButtonHit hit = CommandHitTest(compass, point);
    if (hit.blocked) {
        CommandEnd(compass);
    } else if (hit.clear) {
        CompassCanvasClearFlags(compass->canvas, COMPASS_EVERY_FLAG);
        CommandEnd(compass);
    } else if (hit.button == COMPASS_BUTTON_NONE) {
        // A release away from the buttons also gives up a drag under way, unlike the blocked and
        // clear cases.
        FrameDragDropCancel();
        CommandEnd(compass);
    } else {
        CommandSelect(compass, hit.button);
    }
}

void CompassCommandKey(Compass* compass, uint32_t key) {
    ASSERT_MSG(key <= COMPASS_COMMANDS, "aiFlag < AI_COMMAND_FLAGS");
    if (!compass->aiControl || key > COMPASS_COMMANDS)
        return;
    if (key == COMPASS_COMMAND_NONE) {
        FrameKillTimer(compass->frameId, COMPASS_KEY_TIMER);
        if (compass->mode != COMPASS_COMMAND_NONE) {
            CompassCancelCommand(compass);
            compass->pendingCommand = COMPASS_COMMAND_NONE;
        }
        return;
    }
    if (!CompassCommandAvailable(key))
        return;
    FrameKillTimer(compass->frameId, COMPASS_KEY_TIMER);
    // A first press, or a press of a different key, starts the wait afresh. Key 2 followed by key
    // 3 within the time leaves only 3 pending.
    if (key != compass->pendingCommand) {
        FrameSetTimer(compass->frameId, COMPASS_KEY_TIMER, COMPASS_KEY_SECONDS);
        compass->pendingCommand = key;
        return;
    }
    // Reached on the second press in time. With no flag placed there is nothing to clear, and as
    // the timer is already stopped, neither press selects the command.
    if (CompassIsFlagPlaced(key)) {
        CompassCanvasClearFlags(compass->canvas, key);
        CompassCancelCommand(compass);
    }
    compass->pendingCommand = COMPASS_COMMAND_NONE;
}

void CompassKeyTimer(Compass* compass) {
    uint32_t command = compass->pendingCommand;
    // Emptied before acting, so the next press of this key counts as a first press again.
    compass->pendingCommand = COMPASS_COMMAND_NONE;
    if (command == COMPASS_COMMAND_NONE)
        return;
    // The key of the command already selected works as a toggle and cancels it.
    if (command == compass->mode)
        CompassCancelCommand(compass);
    else
        CommandSelect(compass, command);
}

void CompassDrop(Compass* compass, const FrameMsgDropTarget& drop) {
    if (drop.dataWord != 0 || !compass->map)
        return;
    Vec2 point = {drop.x, drop.y};
    CompassButtonHit hit = CommandHitTest(compass, point);
    if (hit.blocked) {
        CommandEnd(compass);
        return;
    }
    if (drop.doubleClick) {
        CompassCanvasClearFlags(compass->canvas, hit.button);
        CommandEnd(compass);
        return;
    }
    if (hit.clear) {
        CompassCanvasClearFlags(compass->canvas, COMPASS_EVERY_FLAG);
        CommandEnd(compass);
        return;
    }
    if (hit.button != COMPASS_BUTTON_NONE) {
        // The drop ended the drag, so another command starts a drag of its own.
        if (hit.button == compass->mode) {
            CommandEnd(compass);
        } else {
            // CommandSelect requests a drag only from the empty mode, so the old command has to be
            // reset first.
            compass->mode = COMPASS_COMMAND_NONE;
            CommandSelect(compass, hit.button);
        }
        return;
    }
    Vec2 markerPosition;
    // A picked marker takes precedence over the drop point, so the flag lands on the marker's
    // exact position. Id 0 means no marker was hit.
    if (uint32_t markerId = CompassMarkerPick(compass->markers, point, &markerPosition))
        CommandPlaceOnMarker(compass, markerId);
    else
        CompassCanvasMouseDown(compass->canvas, point, COMPASS_CANVAS_PLACE_FLAG, compass->mode);
    CommandEnd(compass);
}
