// The observer windows' memory, which lives exactly as long as the game UI context: the game
// context creates, resets and destroys it with its own.
#pragma once

// Creates the memory; a second creation is a fatal error.
void ObContextCreate();
// Ends the memory; nothing when there is none.
void ObContextDestroy();
// Resets the memory, which must exist; it keeps nothing to forget.
void ObContextReset();
