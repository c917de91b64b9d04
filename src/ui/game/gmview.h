// The in-game root view "GmView": the Game frame's child while a map is entered. It fills the
// screen, shows the world through the game camera, owns every heads-up panel, floating dialog and
// popup of the game screen as its children (addressed by control code) and drives the per-frame
// work of the world view: camera, agent views, texts over agents, walking and the world's render.
// One view exists at a time; its state is module state.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"

// Control codes below this are the view's direct children.
const uint32_t CONTROL_DIRECTLY_MAPPED_TERM = 134;

// What hides a child: each sets one bit of the child's hide mask, and a child shows only while its
// mask is 0.
enum GmViewShowType : uint32_t {
    GM_VIEW_SHOW_CINEMATIC = 1,      // a cut-scene hides codes 10..133
    GM_VIEW_SHOW_WORLD_MAP = 2,      // the world map hides codes 11..131
    GM_VIEW_SHOW_CUSTOMIZATION = 3,  // the player switched the element off
    SHOW_TYPES
};

// UI messages that ask the view to select, {select flags, agent or player}: status bars, effect
// icons and the texts over agents publish them when clicked.
const uint32_t UI_MSG_SELECT_AGENT = 0x100000B1;
const uint32_t UI_MSG_SELECT_PLAYER = 0x100000B2;
const uint32_t GM_SELECT_FLAG_DBL_CLICK = 1;
const uint32_t GM_SELECT_FLAG_DUE_TO_CLICK = 2;
const uint32_t GM_SELECT_FLAG_NO_INTERACT = 4;

// The view's frame procedure; its create parameter is the map's connect flags (bit 0: the map opens
// with a cut-scene).
uint32_t GmViewProc(const FrameMsgHdr* hdr, void* data, void* result);

// The view's width and height at its last layout; {0, 0} once it is gone.
Vec2 GmViewGetSize();

// Shows (`visible`) or hides child `controlCode` of `view` for `showType`; the child, when it
// exists, shows exactly when nothing hides it. False when the child does not exist.
bool GmViewSetHidden(uint32_t view, uint32_t controlCode, bool visible, uint32_t showType);
// The same for the range a cut-scene or the world map covers; other show types are a fatal error.
void GmViewSetHiddenRange(uint32_t view, uint32_t showType, bool visible);

// Opens the world map over the view with a fade (`show`), reopening one that is closing, or fades
// an opening or open one out and destroys it.
void GmViewShowWorldMap(uint32_t view, bool show);
// The world map key: opens the world map when none is open or it is closing, else closes it.
void GmViewToggleWorldMap(uint32_t view);

// Opens the party window (`show`), which needs a party (for an observer, one the party client
// shows), or brings an open one forward; without `show` destroys it.
void GmViewShowParty(uint32_t view, bool show);
// The party window key: a player's window opens or closes outside outposts (in an outpost an open
// one comes forward); an observer's party windows hide or show, the choice kept in the preferences.
void GmViewToggleParty(uint32_t view);
