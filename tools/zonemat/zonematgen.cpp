// Writes the zones' cluster materials and programs as C++ source into the file OUTPUT, from the
// shader text in the folder SHADER-FOLDER (see zonematpack.h).
#include "zonemat/zonematpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_zonematgen", ZoneMatPack, ZoneMatSource);
}
