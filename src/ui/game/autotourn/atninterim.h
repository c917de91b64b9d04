// The automated-tournament window, called before it is built. Each is interim: it does the least
// its caller needs.
#pragma once

// The window's memory of the tournaments shown, which lives with the game context. Interim: none
// to keep.
void AtnContextCreate();
void AtnContextDestroy();
void AtnContextReset();
