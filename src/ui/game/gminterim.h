// Operations of the game interface (the in-game view's panels, dialogs and routing, and the windows
// it owns), called before they are built. Each is interim: it does the least its caller needs.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Lets the window that owns value preference `pref` widen the range `*minimum`..`*maximum` its
// caller set. Interim: no such window exists, so the range stays as given.
void GmPrefGetRange(uint32_t pref, uint32_t* minimum, uint32_t* maximum);

// The description of skill `skillId` between attribute levels `levelFrom` and `levelTo`, concise
// or full, as coded text. Interim: the skill record's text without the values the levels fill in.
const wchar_t* GmSkBuildDescription(uint32_t skillId, uint32_t levelFrom, uint32_t levelTo, uint32_t concise);

// The coded name of skill `skillId`'s attribute, the empty text 1 for none. Interim: the attribute
// table's name.
const wchar_t* GmSkGetAttributeText(uint32_t skillId);
// The skill's type line as coded text. Interim: the type's number.
const wchar_t* GmSkGetTypeText(uint32_t skillId);

// --- The view's panels ---

// Interim: the panel of every procedure below, an empty frame that takes no mouse input.
uint32_t GmInterimPanelProc(const FrameMsgHdr* hdr, void* data, void* result);

const FrameProc GmAgentSelectionProc = GmInterimPanelProc;  // the target panel; interim
const FrameProc GmAgentStatusProc = GmInterimPanelProc;     // an agent's status bar; interim
// A player's name label: message 74 sets the player, 71 the colour (by address), 73 the format
// flags. Interim: an empty frame.
const FrameProc GmAgentNameLabelProc = GmInterimPanelProc;
const FrameProc GmBlurbProc = GmInterimPanelProc;           // the blurb list; interim
const FrameProc GmBundleProc = GmInterimPanelProc;          // the bundle button; interim
const FrameProc GmCinematicProc = GmInterimPanelProc;       // the cinematic effects layer; interim
const FrameProc GmDmgMonitorProc = GmInterimPanelProc;      // the damage monitor; interim
const FrameProc GmEffectProc = GmInterimPanelProc;          // the effect monitor; interim
const FrameProc GmLevelProgressProc = GmInterimPanelProc;   // the level progress bar; interim
const FrameProc GmMissionProgressProc = GmInterimPanelProc;  // the mission progress panel; interim
const FrameProc GmMissionStatusProc = GmInterimPanelProc;   // the mission status class; interim
const FrameProc GmPerfProc = GmInterimPanelProc;            // the performance display; interim
const FrameProc GmSkBarProc = GmInterimPanelProc;           // the skill bar; interim
const FrameProc GmSkMonitorProc = GmInterimPanelProc;       // the skill monitor; interim
const FrameProc GmSkWarmupProc = GmInterimPanelProc;        // the skill warm-up bar; interim
const FrameProc GmStartButtonProc = GmInterimPanelProc;     // the start menu's button; interim
const FrameProc GmWeaponBarProc = GmInterimPanelProc;       // the weapon bar; interim

// The match introduction under `parent` on a team match. Interim: none.
void GmMatchCreate(uint32_t parent);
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
// The help guide's and the friend notifications' memories. Interim: none to keep.
void HelpGuideContextCreate();
void HelpGuideContextDestroy();
void HelpGuideContextReset();
void PersonContextCreate();
void PersonContextDestroy();
void PersonContextReset();
// Hands out the friend notifications due after `dt` more seconds. Interim: none are kept.
void PersonUpdate(float dt);

// --- The skill helpers and the skill tooltip ---

// The level, 0..15, at which `agent`'s values of skill `skillId` are worded. Interim: the agent's
// level of a skill's attribute (0 without a state or attribute), 0 for a title skill.
uint32_t GmSkGetAttributeLevel(uint32_t skillId, uint32_t agent);
// 1 when skill `skillId` may be used on the current map (1 for 0). Interim: every skill may.
uint32_t GmSkIsUsable(uint32_t skillId);
// The coded description over levels 0 to 12 (0 to 15 for a title skill), concise when preference
// flag 50 is set; respectively at one `level`.
const wchar_t* GmSkGetDescription(uint32_t skillId);
const wchar_t* GmSkGetDescriptionEx(uint32_t skillId, uint32_t level);
// `value` (at least 0) as a coded whole number followed by its quarter fraction character; a
// positive value never shows as nothing. Interim: computed here until the helpers' module is built.
const wchar_t* GmSkFormatQuarters(float value);

// The skill tooltip's create record: the level from the agent (power type 0), the range over all
// levels (1) or the given level (2).
struct TipSkillMsgCreate {
    uint32_t skillId;
    uint32_t tipFlags;
    uint32_t powerType;
    uint32_t agent;
    uint32_t level;
};
// The skill tooltip. Interim: the tooltip panel without content.
uint32_t GmTipSkillProc(const FrameMsgHdr* hdr, void* data, void* result);

// --- Agents as the skill widgets ask about them ---

// The combo state of `agent`'s view (changes come as UI message 0x1000000A). Interim: the agent
// views keep none yet, 0.
uint8_t AvCharGetComboState(uint32_t agent);
