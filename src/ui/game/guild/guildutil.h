// Small answers the guild pages share.
#pragma once

#include <cstdint>

// The world the player is in for guild-hall travel: the current map's, or for an observer the world
// of the map last entered to play (WORLDS when there is none).
uint32_t GuildGetPlayerWorld();
// Guild-hall travel is offered outside world 1.
bool GuildCanTravelFromHere();

// Opens the yes-no confirmation `codedText` as child `code` of `parent` in message-box `style`;
// its notification DLGMSG_NOTIFY_BUTTON_6 confirms, DLGMSG_NOTIFY_BUTTON_4 cancels.
uint32_t GuildConfirmCreate(uint32_t parent, uint32_t code, uint32_t style, const wchar_t* codedText);

// A packed date (days since 1900 and the minute of that day) as a long date text; temporary.
const wchar_t* GuildGetDateText(uint32_t packedDate);
