// The program's top level: the process entry, the start-up on the main thread, the main event
// context's handlers for start, activation, tick and destruction, the install check that decides
// whether this copy may run, and the shutdown after the executive stopped. The main thread runs no
// message loop and no game code: it starts things, blocks in ExeRun until the last event context
// is gone, and cleans up.
#pragma once

#include <cstdint>

#include "engine/event/event.h"
#include "ui/uiapi.h"

// The body of main: the timer resolution, start-up, the executive's run, shutdown. Answers 0.
int ClientRun();

// Start-up on the main thread, before ExeRun: creates the main event context, or asks every
// context to quit (so that ExeRun returns at once) when the program must not go on.
void ClientStartup();

// Shutdown on the main thread, after ExeRun returned.
void ClientShutdown();

// Hands the installer its fifteen strings in the user's language.
void ClientInitInstallStrings();

// Fills `info` from the command line and the preferences.
void ClientBuildStartInfo(ClientStartInfo* info);

// Whether this copy of the program may go on: true when no installation is registered, when it is
// the registered one or holds its archive beside it, or when the install dialog says to go on.
bool ClientCheckInstall();

// The main event context's create handler: starts every client module and the UI.
void ClientOnStart(const EventHdr* hdr, const void* data);

// How the sound system is to start: the output device (0: its own choice) and the parameters to
// set with 1.
struct ClientSoundChoice {
    uint32_t deviceType;
    uint32_t params[1];
    uint32_t paramCount;
};

// The sound output the command line asks for; the first option that names one wins.
ClientSoundChoice ClientChooseSound();
