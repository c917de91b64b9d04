// The registry of the plug-ins a system knows: outputs and DSP units, in registration order.
// Interim: the least that output selection and DSP creation need, until the registry with codecs,
// tags and the user reader lands with sound creation.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_output.h"

const int32_t AUD_PLUGINS_MAX = 32;

struct AudPluginFactory {
    AudSystem* system;
    AudOutputDescription outputs[AUD_PLUGINS_MAX];
    int32_t outputCount;
    AudDspDescriptionInternal dsps[AUD_PLUGINS_MAX];
    int32_t dspCount;
};

// An empty registry (AudResNoMemory).
AudResult AudPluginFactoryCreate(AudSystem* system, AudPluginFactory** factory);
void AudPluginFactoryRelease(AudPluginFactory* factory);
// Appends a copy and writes its index. AudResInvalidParam for null; AudResNoMemory when full.
AudResult AudPluginRegisterOutput(AudPluginFactory* factory, const AudOutputDescription* description, int32_t* index);
AudResult AudPluginRegisterDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description,
                               int32_t* index);
// The description at `index`; AudResPluginMissing past the end.
AudResult AudPluginGetOutput(AudPluginFactory* factory, int32_t index, const AudOutputDescription** description);
AudResult AudPluginGetDsp(AudPluginFactory* factory, int32_t index, const AudDspDescriptionInternal** description);
// Builds an output of the description for the factory's system.
AudResult AudPluginCreateOutput(AudPluginFactory* factory, const AudOutputDescription* description,
                                AudOutput** output);
// Builds a unit of the description (into `*dsp` when `inPlace`).
AudResult AudPluginCreateDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description, AudDsp** dsp,
                             bool inPlace);
