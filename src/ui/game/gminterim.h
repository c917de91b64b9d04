// Operations of the game interface (the in-game view's panels, dialogs and routing, and the windows
// it owns), called before they are built. Each is interim: it does the least its caller needs.
#pragma once

#include <cstdint>

#include "base/rtl/math.h"
#include "engine/frame/frame.h"
#include "engine/gr/grmodel.h"

// Lets the window that owns value preference `pref` widen the range `*minimum`..`*maximum` its
// caller set. Interim: no such window exists, so the range stays as given.
void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum);

// --- The view's panels ---

// Interim: the panel of every procedure below, an empty frame that takes no mouse input.
uint32_t GmInterimPanelProc(const FrameMsgHdr* hdr, void* data, void* result);

// A player's name label: message 74 sets the player, 71 the colour (by address), 73 the format
// flags. Interim: an empty frame.
const FrameProc GmAgentNameLabelProc = GmInterimPanelProc;
const FrameProc GmBlurbProc = GmInterimPanelProc;           // the blurb list; interim
const FrameProc GmBundleProc = GmInterimPanelProc;          // the bundle button; interim
const FrameProc GmCinematicProc = GmInterimPanelProc;       // the cinematic effects layer; interim
const FrameProc GmMissionProgressProc = GmInterimPanelProc;  // the mission progress panel; interim
const FrameProc GmMissionStatusProc = GmInterimPanelProc;   // the mission status class; interim
const FrameProc GmPerfProc = GmInterimPanelProc;            // the performance display; interim
const FrameProc GmStartButtonProc = GmInterimPanelProc;     // the start menu's button; interim
const FrameProc GmWeaponBarProc = GmInterimPanelProc;       // the weapon bar; interim

// The label naming the map entered, under `parent`. Interim: none.
void GmLabelShowMapName(uint32_t parent);

// --- The start menu's items ---

// Whether item `item` is shown and may be chosen. Interim: no item is.
uint32_t GmStartMenuIsItemEnabled(uint32_t item);
// Whether the player keeps a floating icon of item `item`. Interim: none.
uint32_t GmStartMenuHasFloatingIcon(uint32_t item);
// The floating icon of item `item` as child `code` of `parent`, placed from its preference.
// Interim: none, 0.
uint32_t GmStartMenuCreateFloatingIcon(uint32_t item, uint32_t parent, uint32_t code);

// --- The view's floating dialogs, placement and routing ---

// Opens (`show`) or closes dialog `row` of `view`; the dialog frame or 0. Interim: none, 0.
uint32_t GmDialogShow(uint32_t view, uint32_t row, bool show, void* createParam);
// Opens the dialogs that were open when the last map was left. Interim: none.
void GmDialogRestore(uint32_t view);
// Sets the dialogs' hot-key texts again after the key map changed. Interim: nothing.
void GmDialogRefreshKeys(uint32_t view);

// The HUD elements whose placement and visibility the player's preferences hold.
struct GmViewCustomization {
    uint32_t codeCount;
};
// The elements of the view's mode. Interim: none.
void GmViewGetCustomization(uint32_t view, GmViewCustomization* record);
// Places and shows or hides element `index` as its preference says. Interim: nothing.
void GmViewApplyCustomization(uint32_t view, uint32_t index);

// Subscribes the UI messages the view routes. Interim: none.
void GmViewSubscribeUiMessages(uint32_t view);

// --- Windows of the game screen's own ---

// Makes `mapId` of map kind `mapKind` the help guide's most recent map. Interim: nothing.
void HelpGuideAddMission(uint32_t mapId, uint32_t mapKind);
// Tells the help guide that the player saw skill `skillId` used. Interim: nothing.
void HelpGuideAddSkill(uint32_t skillId);
// The help guide's and the friend notifications' memories. Interim: none to keep.
void HelpGuideContextCreate();
void HelpGuideContextDestroy();
void HelpGuideContextReset();
void PersonContextCreate();
void PersonContextDestroy();
void PersonContextReset();
// Hands out the friend notifications due after `dt` more seconds. Interim: none are kept.
void PersonUpdate(float dt);
