// Writes the terrain chunk materials as C++ source into the file OUTPUT, from the shader text in
// the folder SHADER-FOLDER (see terrainmatpack.h).
#include "terrainmat/terrainmatpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_terrainmatgen", TerrainMatPack, TerrainMatSource);
}
