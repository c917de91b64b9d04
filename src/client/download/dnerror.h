// The download error window: a message on the start-up background with one OK button, for
// failures before the game's interface exists (another copy runs, the archive cannot be opened).
#pragma once

// Shows `message` and returns once the player pressed OK or closed the window.
void DownloadErrorShow(const char* message);
