// The UI shell: its start-up and shutdown, the root frame, the frame-rate cap and the tables the
// preferences borrow from the interface.
//
// Interim: the UI is not built yet. Each function logs its call at debug level and does the least
// its callers need: the graphics device is made and the frame toolkit started, so that the game
// window shows, and the root frame clears it and sends the game-server client's queued messages
// every frame; the UI's own work replaces them.
#pragma once

#include <cstdint>

struct ClientStartInfo;
struct LogQueueReader;

// Keeps the log-queue reader and the start record, makes the graphics device in the display mode
// the preferences and the command line ask for (a window when the full screen is refused) and
// starts the frame toolkit. False, after asking the main context to quit, when there is no device
// or it takes no display mode.
bool UiStartup(LogQueueReader* reader, ClientStartInfo* startInfo);

// Stops the frame toolkit and lets the device go.
void UiShutdown();

// Creates the root frame and lays it out by its form. Interim: there are no forms yet; the root
// frame only clears the window to one colour and flushes the game-server client's outgoing
// messages on every frame update.
void UiCreateRoot();

// Caps the frame rate: 0 for none of the UI's own. Interim: no device presents in step with the
// display yet, so "none" paces at 60 frames per second, as a display of unknown refresh would.
void UiSetFrameRateCap(uint32_t cap);

// One pair of a mapping table: the value the client uses and the value stored with the server.
struct UiPrefMapping {
    uint32_t clientValue;
    uint32_t storedValue;
};

// The mapping table of value preference `pref` (0, 16, 17 or 18) into `table` and `tableSize`.
// Interim: the windows that own the tables are not built, so each maps its one value 0 to itself.
void UiGetPrefMappingTable(uint32_t pref, const UiPrefMapping** table, uint32_t* tableSize);
