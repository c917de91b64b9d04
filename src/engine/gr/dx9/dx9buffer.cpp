// Vertex and index buffers of dx9buffer.h (interim).
#include "engine/gr/dx9/dx9buffer.h"

void DxReleaseGeosetBuffers(DxDeviceContext*, uint32_t) {}

void DxReleaseBuffers(DxDeviceContext*) {}

void DxBuffersEndFrame(DxDeviceContext*) {}
