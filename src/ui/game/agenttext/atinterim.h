// Operations of the texts over agents (names, floating numbers, speech balloons, party tags),
// called before they are built. Each is interim: it does the least its caller needs.
#pragma once

// Makes the resources the texts share. Interim: there are none.
void AtInitialize();
// Releases them. Interim: nothing to release.
void AtShutdown();
// Moves the texts apart where they overlap, once a frame. Interim: there are no texts.
void AtAvoidUpdate();
