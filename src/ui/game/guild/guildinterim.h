// The guild window, called before it is built. Each is interim: it does the least its caller needs.
#pragma once

// The window's memory of its pages, which lives with the game context. Interim: none to keep.
void GuildContextCreate();
void GuildContextDestroy();
void GuildContextReset();
