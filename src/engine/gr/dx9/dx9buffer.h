// Vertex and index buffers of the Direct3D 9 back end. Interim: the shared buffer blocks come with
// the back end's buffer work; until then no buffer exists and these calls have nothing to do.
#pragma once

#include "engine/gr/dx9/dx9int.h"

// Releases the buffers of geoset `id`. Interim: there are none.
void DxReleaseGeosetBuffers(DxDeviceContext* context, uint32_t id);
// Releases every buffer of the context. Interim: there are none.
void DxReleaseBuffers(DxDeviceContext* context);
// The buffers' end-of-frame step (late frees, trimming). Interim: nothing to free.
void DxBuffersEndFrame(DxDeviceContext* context);
