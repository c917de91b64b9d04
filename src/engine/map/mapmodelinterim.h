// Interim: the model switch the map parameters drive, until the models module offers it.
#pragma once

#include <cstdint>

// Interim: selects the material variant of the models (1 for maps of level 3 and above); no effect yet.
void ModelSetMaterialMode(uint32_t mode);
