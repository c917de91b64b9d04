// Alerts shown in a window of their own, for failures before or outside the game's interface (a
// graphics driver that cannot run the game): a message, a web link about it and OK, or a question
// answered with Yes or No. Each call returns when the player has answered; the calling thread does
// nothing else meanwhile.
#pragma once

#include <cstdint>

// Shows `message` with the link to the address of `urlId` and an OK button.
void AlertShow(const char* message, uint32_t urlId);

// Shows `message`, the link and `question`; true when the player chose Yes, false for No or when
// the window was closed.
bool AlertAsk(const char* message, const char* question, uint32_t urlId);

// --- For tests ---

// Replaces the opening of an address in the browser (null: UrlOpen).
void AlertTestSetUrlOpener(void (*open)(uint32_t urlId));
