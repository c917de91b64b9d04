// Cube textures, as far as the device's frame end needs them. Interim: the cube-texture module is
// not built yet, so no cube texture file is ever pending.
#pragma once

// Polls the cube texture files still loading. Interim: none are.
void GrTextureCubeEndFrame();
