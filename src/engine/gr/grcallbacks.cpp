// The table of the core's services that every device hands to its back end (grdeviceint.h).
#include "engine/gr/grddimatrix.h"
#include "engine/gr/grdeviceint.h"
#include "engine/gr/grdynamic.h"
#include "engine/gr/grfvf.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grid.h"
#include "engine/gr/grmatconst.h"
#include "engine/gr/grmaterialint.h"
#include "engine/gr/grmodelint.h"
#include "engine/gr/grperf.h"
#include "engine/gr/grtexcube.h"
#include "engine/gr/grtextureint.h"

namespace {

// Builds one constant table of function pointers through which a device's back end calls into the
// core. MakeCallbacks fills the table by value, s_callbacks holds the single copy for the life of
// the program, and IGrDeviceGetCallbacks gives out its address. The table is never changed after
// it is built, so its readers share it without owning or freeing it.
void DoNothing() {
}

// Each assignment is checked by the compiler against the field's function type, so a service whose
// signature drifts from the table fails to build here.
DdiCallbacks MakeCallbacks() {
    // The empty braces zero the whole table first, so a field that gets no assignment below is a
    // null pointer, not garbage.
    DdiCallbacks callbacks = {};
    callbacks.materialGetLayerTextures = DdiCollageGetTextures;
    callbacks.doNothing = DoNothing;
    callbacks.deviceGetConstants = DdiDeviceGetConstants;
    callbacks.deviceGetMetric = DdiDeviceGetMetric;
    callbacks.deviceGetMode = DdiDeviceGetMode;
    callbacks.deviceGetParentWindow = DdiDeviceGetParentWindow;
    callbacks.deviceGetTitle = DdiDeviceGetTitle;
    callbacks.deviceSetModeMetric = DdiDeviceSetModeMetric;
    callbacks.deviceSetMode = DdiDeviceSetMode;
    callbacks.deviceNotifyReset = DdiDeviceCountFrame;
    callbacks.dynasetGetFormat = DdiDynasetGetFormat;
    callbacks.dynasetGetIndexCount = DdiDynasetGetIndexCount;
    callbacks.dynasetGetVertexCount = DdiDynasetGetVertexCount;
    callbacks.dynasetFill = DdiDynasetFill;
    callbacks.fvfCalcVertexDepths = GrFvfCalcVertexDepths;
    callbacks.convertFvf = DdiConvertFvf;
    callbacks.geosetGetIndices = DdiGeosetGetIndices;
    callbacks.geosetGetVertices = DdiGeosetGetVertices;
    callbacks.idNotifyCreated = DdiIdNotifyCreated;
    callbacks.modelGetUserData = DdiModelGetUserData;
    callbacks.perfAddCounter = DdiPerfAddCounter;
    callbacks.perfGraphGetDesc = DdiPerfGraphGet;
    callbacks.perfGraphSetToggles = DdiPerfGraphSetToggles;
    callbacks.shaderGetStageDefs = DdiShaderGetPass;
    callbacks.materialConstGet = IGrMaterialConstGet;
    callbacks.materialConstName = DdiMaterialConstName;
    callbacks.materialGetShaderData = DdiShaderGetChunk;
    callbacks.pixelProgramGet = DdiPixelProgramGet;
    callbacks.vertexProgramGet = DdiVertexProgramGet;
    callbacks.materialHasShaderData = DdiShaderIsBinary;
    callbacks.textureTransferDone = DdiTextureTransferDone;
    callbacks.textureBltLevel = DdiTextureBlt;
    callbacks.textureBltRect = DdiTextureBltRect;
    callbacks.textureCubeBlt = DdiTextureCubeBlt;
    callbacks.textureGetDesc = DdiTextureGetDesc;
    callbacks.textureGetFormat = DdiTextureGetFormat;
    callbacks.textureGetType = DdiTextureGetType;
    callbacks.textureExists = DdiTextureExists;
    callbacks.frustumGetMatrices = DdiFrustumGetMatrices;
    callbacks.modelGetDepthPlanes = DdiModelGetDepthPlanes;
    callbacks.modelGetPartMatrices = DdiModelGetPartMatrices;
    callbacks.modelGetPartMatrices4x4 = DdiModelGetPartMatrices4x4;
    callbacks.modelGetTexMatrices2x2 = DdiModelGetTexMatrices2x2;
    callbacks.modelGetTexMatrices4x4 = DdiModelGetTexMatrices4x4;
    return callbacks;
}

// Filled by a function call during static initialisation. Code that runs from another file's
// static initialiser may come before it and read a table of nulls.
const DdiCallbacks s_callbacks = MakeCallbacks();

}  // namespace

// The address is the same on each call and stays valid until the program ends, so a caller may
// keep it.
const DdiCallbacks* IGrDeviceGetCallbacks() {
    return &s_callbacks;
}
