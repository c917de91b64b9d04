// The in-game view's keyboard, mouse and gamepad input and the selections it carries out: key
// commands (gmkeys*.cpp), the mouse over the world, drags and drops (gmviewmouse.cpp), and the
// selection-and-interaction rule (gmselect.cpp). The view's procedure calls them with its messages.
#pragma once

#include <cstdint>

#include "engine/frame/frinput.h"

// --- Keys ---

// Registers the keys that reach the view without the focus: the players', everyone's, a game
// master's developer keys, and the free camera's while it is on.
void GmViewRegisterKeys(uint32_t view);
// Drops every key registration of the view and registers its keys anew, for what the player may do
// now (the free camera switched, the player's flags changed).
void GmViewRegisterKeysAnew(uint32_t view);
// A key pressed, respectively released; whether the view took it.
bool GmViewKeyDown(uint32_t view, const FrameMsgKey& key);
bool GmViewKeyUp(uint32_t view, const FrameMsgKey& key);

// The hero of commander slot `slot` (0..6) uses the skill on hot key `hotKey`, or toggles whether
// its AI may use it while actions are suppressed. A slot without a hero does nothing.
void GmViewHeroUseSkill(uint32_t slot, uint32_t hotKey);
// Selects entry `slot` of the own party, without interacting; nothing for an empty entry.
void GmViewSelectPartySlot(uint32_t slot);
// Selects the next (`forward`) or previous party member that has an agent.
void GmViewCyclePartyMember(bool forward);

// --- Mouse, gamepad, drags and drops ---

void GmViewMouseDown(uint32_t view, const FrameMsgMouse& mouse);
void GmViewMouseUp(uint32_t view, const FrameMsgMouse& mouse);
void GmViewMouseMove(uint32_t view, const FrameMsgMouse& mouse);
// The mouse moved while a button turns the camera; the wheel turned.
void GmViewMouseLook(uint32_t view, const FrameMsgMouse& mouse);
void GmViewWheel(uint32_t view, const FrameMsgMouse& mouse);
void GmViewPadAxes(uint32_t view, const FrameMsgGamepadAxes& axes);
// Writes the drop effect the world answers for what is dragged over it (the result is left alone
// for a kind the world does not know), respectively takes the drop.
void GmViewDragQuery(uint32_t view, const FrameMsgDropTarget& query);
void GmViewDrop(uint32_t view, const FrameMsgDropTarget& drop);
// Takes the notifications of the dialogs a drop opened (the amount of gold or the count of a
// stack chosen, the confirmation of an item dropped while trading); whether `notify` was one of
// theirs.
bool GmViewDropNotify(const FrameNotifyRecord& notify);

// --- Selection ---

// Selection flags of UiMsgGameSelect.
const uint32_t GM_SELECT_DBL_CLICK = 1;
const uint32_t GM_SELECT_DUE_TO_CLICK = 2;
const uint32_t GM_SELECT_NO_INTERACT = 4;

// The record of the selection messages: {flags, agent or player}.
struct GmSelectMsg {
    uint32_t flags;
    uint32_t id;
};

// Interacts with `agent` as a click or key with `selectFlags` (never GM_SELECT_NO_INTERACT) asks:
// the core action its kind names, forced to the default action with `force`. Nothing for observers
// or an agent without a view.
void GmViewSelect(uint32_t agent, bool force, uint32_t selectFlags);
// Carries out a selection message: the agent (or the `player`'s agent) becomes the target and,
// unless the message says not to interact, GmViewSelect follows.
void GmViewSelectAndReport(const GmSelectMsg& select, bool player);
// Whose selection the server hears of: an observer's always; a player's own character and agent;
// while the controlled character is dead, the members of the own party too.
bool GmViewShouldReportPlayer(uint32_t player);
bool GmViewShouldReportAgent(uint32_t agent);
