// The parties page of the automated-tournament dialog: one instance of one tournament, its parties
// grouped in collapsible categories as opponent pairs or a plain list, with the tournament's detail
// panel, a title line, the instance drop list and the view-mode menu. The dialog drives it with
// the messages below and hears the notifications; the page reads everything from the tournament
// client whenever it refreshes. Also the value mapping of the party-sort preference.
#pragma once

#include <cstdint>

#include "client/mission/missiontourn.h"
#include "client/pref/pref.h"
#include "engine/frame/frame.h"
#include "ui/game/autotourn/atnlisttourn.h"

// Messages of AtnViewPartiesProc (the value in the data pointer).
const uint32_t ATN_PARTIES_MSG_SHOW_BACK = 70;       // value: show the back button
const uint32_t ATN_PARTIES_MSG_REFRESH = 71;         // redraw the parties and the title
const uint32_t ATN_PARTIES_MSG_SET_INSTANCE = 72;    // value: instance id, not 0
const uint32_t ATN_PARTIES_MSG_SET_VIEW_MODE = 73;   // value: ATN_VIEW_MODE_*
const uint32_t ATN_PARTIES_MSG_TOURN_CHANGED = 74;   // recheck the tournament
const uint32_t ATN_PARTIES_MSG_SET_TOURNAMENT = 75;  // value: tournament id

// Notifications of the page to the dialog.
const uint32_t ATN_PARTIES_NOTIFY_BACK = 6;
const uint32_t ATN_PARTIES_NOTIFY_CLOSE = 7;
const uint32_t ATN_PARTIES_NOTIFY_INSTANCE = 8;   // value: the instance id chosen
const uint32_t ATN_PARTIES_NOTIFY_VIEW_MODE = 9;  // value: the view mode chosen

// View modes, the client values of the party-sort preference.
const uint32_t ATN_VIEW_MODE_PAIRS = 0;
const uint32_t ATN_VIEW_MODE_PLAIN = 1;

// Stages of a tournament: registration, before the first result, playing, played out.
const uint32_t ATN_STAGE_REGISTRATION = 0;
const uint32_t ATN_STAGE_STARTING = 1;
const uint32_t ATN_STAGE_PLAYING = 2;
const uint32_t ATN_STAGE_DONE = 3;
const uint32_t ATN_STAGES = 4;

uint32_t AtnViewPartiesProc(const FrameMsgHdr* hdr, void* data, void* result);

uint32_t AtnTournamentGetStage(const AtnTournament& tourn);

// For value preference 0: the two view modes with the values the account stores, plain list
// first (the default); any other preference leaves both outputs alone.
void AtnPrefGetMapping(uint32_t pref, const PrefMapping** table, uint32_t* count);
