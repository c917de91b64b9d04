// Interim: the calls the map makes into its visibility levels, until that module lands.
#pragma once

// Interim: forgets the visibility state of the previous map; nothing to forget yet.
void MapVisReset();

// Interim: releases the visibility debug image; there is none yet.
void MapVisDebugDestroy();

// Interim: the eye offset of the map's vis data; not used yet.
void MapVisSetEyeOffset(float offset);
