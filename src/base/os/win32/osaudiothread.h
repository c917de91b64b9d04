// The start and end of a thread that feeds audio devices: COM for the device objects it calls,
// and a priority above normal so that refills keep ahead of the play cursor.
#pragma once

// Initialises COM for the calling thread and raises its priority above normal; false when COM
// could not be initialised (the thread may still run; OsAudioThreadEnd is then not needed).
bool OsAudioThreadBegin();

// Ends what a successful OsAudioThreadBegin started on the calling thread.
void OsAudioThreadEnd();
