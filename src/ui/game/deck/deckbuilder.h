// The skill deck builder: the floating window in which the player prepares a character for play.
// It picks the character (the player's own or a hero), shows and spends attribute points, picks
// the secondary profession, reaches the build templates, and hosts the skill editor, a skill list
// from which skills are dragged onto the character's skill bar. The in-game view opens it; skills
// and professions change only in an outpost.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Children of the window.
const uint32_t GM_DECK_CHILD_ATTRIB_PANEL = 0;
const uint32_t GM_DECK_CHILD_PROFESSIONS = 1;
const uint32_t GM_DECK_CHILD_DIVIDER = 2;
const uint32_t GM_DECK_CHILD_LABEL = 3;
const uint32_t GM_DECK_CHILD_ROSTER = 4;
const uint32_t GM_DECK_CHILD_EDITOR = 5;
const uint32_t GM_DECK_CHILD_TEMPLATES = 6;

// Children of the attribute panel.
const uint32_t GM_DECK_ATTRIB_CHILD_LIST = 0;
const uint32_t GM_DECK_ATTRIB_CHILD_HEADER = 1;

// Children of the editor.
const uint32_t GM_DECK_EDITOR_CHILD_TOGGLE = 0;
const uint32_t GM_DECK_EDITOR_CHILD_VIEW = 1;
const uint32_t GM_DECK_EDITOR_CHILD_BAR = 2;
const uint32_t GM_DECK_EDITOR_CHILD_LIST = 3;
const uint32_t GM_DECK_EDITOR_CHILD_EMPTY = 4;
const uint32_t GM_DECK_EDITOR_CHILD_OUTSIDE = 5;

// Children of the description page: skill images, then their texts, a pair per bar slot.
const uint32_t GM_DECK_TEXT_CHILD_IMAGE_FIRST = 0;
const uint32_t GM_DECK_TEXT_CHILD_TEXT_FIRST = 8;

// Message of the window, the attribute panel, the editor and the description page: the agent
// edited (data: the id, 0 none).
const uint32_t GM_DECK_MSG_SET_AGENT = 70;

// Published with the agent the window edits (data: the id), null when the window goes.
const uint32_t UI_MSG_DECK_BUILDER_AGENT = 0x1000018B;
// Asked of the window: it writes its agent into the word `data` points at.
const uint32_t UI_MSG_DECK_BUILDER_QUERY_AGENT = 0x1000018C;
// A new sealed deck dealt to every player of the map (value: the seed).
const uint32_t UI_MSG_SEALED_DECK_SEED = 0x10000061;

// The all-professions flag of the sealed-deck settings lifts the profession filter of decks of at
// most GM_DECK_ALL_PROFESSIONS_MAX skills.
const uint32_t GM_DECK_ALL_PROFESSIONS_MAX = 1000;

// The window's class; its create parameter points at the agent to edit first, or is null.
uint32_t GmDeckBuilderProc(const FrameMsgHdr* hdr, void* data, void* result);
// The attribute panel: its points as a collapsible header over the attribute list.
uint32_t GmDeckAttribPanelProc(const FrameMsgHdr* hdr, void* data, void* result);
// The skill editor: the skill list over the skill bar, or the description page of the bar.
uint32_t GmDeckEditorProc(const FrameMsgHdr* hdr, void* data, void* result);
// The description page: each bar skill's image beside its name and description.
uint32_t GmDeckSkillTextProc(const FrameMsgHdr* hdr, void* data, void* result);
// The button that switches the editor between list and description.
uint32_t GmDeckToggleBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
