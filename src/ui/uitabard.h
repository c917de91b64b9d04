// The tabard control: a guild emblem painted on a tabard, a banner twice as high as it is wide.
// It shows a given emblem (create parameter or UiTabardShowEmblem) or, with
// UI_TABARD_STYLE_OWN_GUILD, the emblem of the player's own guild, following its changes.
// Controls showing the same tabard share it through the tabard registry (uitabardregistry.h).
#pragma once

#include <cstdint>

#include "client/guild/guildcli.h"
#include "client/guild/guildcliui.h"
#include "engine/frame/frame.h"

// Styles of the control's frame.
const uint32_t UI_TABARD_STYLE_OWN_GUILD = 0x1000;
const uint32_t UI_TABARD_STYLE_LOW_RES = 0x2000;
const uint32_t UI_TABARD_STYLE_OVERLAY = 0x4000;

// The create parameter (optional) and the data of UI_TABARD_MSG_SHOW.
struct UiTabardShow {
    uint32_t kind;                 // handed to the painter
    const GuildCliEmblem* emblem;  // null: a plain tabard
};
const uint32_t UI_TABARD_MSG_SHOW = 70;

// Published when the player's own guild emblem changed.

// The control's class.
uint32_t UiTabardProc(const FrameMsgHdr* hdr, void* data, void* result);

// Shows `show` in tabard control `frameId`.
void UiTabardShowEmblem(uint32_t frameId, const UiTabardShow& show);

// The part of `client` the tabard is drawn in: as large as fits at width to height 1:2, centred.
MathRect UiTabardFitRect(const MathRect& client);

// The registry id the control shows, 0 for none: for tests only.
uint32_t UiTabardTestGetId(uint32_t frameId);
