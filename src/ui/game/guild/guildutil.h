// Small answers the guild pages share.
#pragma once

#include <cstdint>

// From this level on a guild has a hall to travel to.
const uint32_t GUILD_LEVEL_HALL = 40;

// The text styles the guild windows' texts are drawn with.
const uint32_t GUILD_TEXT_STYLE_SMALL = 2;
const uint32_t GUILD_TEXT_STYLE_NAME = 7;
const uint32_t GUILD_TEXT_STYLE_TITLE = 8;

// The world the player is in for guild-hall travel: the current map's, or for an observer the world
// of the map last entered to play (WORLDS when there is none).
uint32_t GuildGetPlayerWorld();
// Guild-hall travel is offered outside world 1.
bool GuildCanTravelFromHere();
// Whether the player stands in the hall of a guild other than the own one (the way out is offered).
bool GuildIsOnHallOfAnotherGuild();

// The collapsible categories of the roster and the alliance page have child 0 the header, 1 an
// invite editor, 2 the rows and 3 an information text (all but the header may be missing); bit
// `bit` of the guild context's word `closedBits` remembers a closed one.
// Opens or closes the category as remembered.
void GuildCategoryRestoreOpen(uint32_t frameId, uint32_t closedBits, uint32_t bit);
// The player opened (`open`) or closed the category by its header: shown and remembered so.
void GuildCategoryOnHeader(uint32_t frameId, bool open, uint32_t* closedBits, uint32_t bit);
// Makes or ends the category's invite editor of invitation kind `kind`; a new one shows as the rows do.
void GuildCategorySetEditor(uint32_t frameId, bool exists, uint32_t kind);
// Measures or lays out the category for FRAME_MSG_MEASURE or FRAME_MSG_LAYOUT (`data` the
// message's record), top-down: the header across the full width; below it, indented by 16, half a
// font height, the information text when shown, then half a font height when the editor is shown
// or a whole one otherwise, the editor when shown, then a font height, and the rows. A closed
// category is its header alone. False for other messages.
bool GuildCategoryAnswerLayout(uint32_t frameId, uint32_t msgId, void* data);
// Selects the first shown item of the selection frame list `list`; answers its code, 0 when none.
uint32_t GuildListSelectFirst(uint32_t list);

// A packed date (days since 1900 and the minute of that day) as a long date text; temporary.
const wchar_t* GuildGetDateText(uint32_t packedDate);
