// Cube textures of grtexcube.h (interim).
#include "engine/gr/grtexcube.h"

void GrTextureCubeEndFrame() {
}
