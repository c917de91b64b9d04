// The registry of the plug-ins a system knows: outputs, codecs and DSP units, each a copy of its
// description in a list in registration order. An entry is addressed by its kind and its index;
// sound creation probes the codecs in that order, output selection and DSP creation look their
// description up and have the registry build the object.
#pragma once

#include <cstdint>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_codec.h"
#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_list.h"
#include "External/Src/Aud/src/aud_output.h"

// Plug-in kinds.
const int32_t AUD_PLUGIN_OUTPUT = 0;
const int32_t AUD_PLUGIN_CODEC = 1;
const int32_t AUD_PLUGIN_DSP = 2;
const int32_t AUD_PLUGIN_KINDS = 3;

const uint32_t AUD_PLUGIN_FOLDER_CHARS = 256;

struct AudPluginFactory {
    AudSystem* system;
    char folder[AUD_PLUGIN_FOLDER_CHARS];
    AudLink lists[AUD_PLUGIN_KINDS];  // indexed by kind
};

// An empty registry of `system` (AudResNoMemory).
AudResult AudPluginFactoryCreate(AudSystem* system, AudPluginFactory** factory);
// Unregisters every entry (codecs, DSP units, outputs) and frees the registry; null is ignored.
void AudPluginFactoryRelease(AudPluginFactory* factory);
// AudResInvalidParam for null or a text of 256 characters or more.
AudResult AudPluginSetFolder(AudPluginFactory* factory, const char* folder);

// Appends a copy of the description and writes its kind and index (either may be null).
// AudResInvalidParam for null, AudResNoMemory.
AudResult AudPluginRegisterOutput(AudPluginFactory* factory, const AudOutputDescription* description, int32_t* kind,
                                  int32_t* index);
AudResult AudPluginRegisterCodec(AudPluginFactory* factory, const AudCodecDescription* description, int32_t* kind,
                                 int32_t* index);
AudResult AudPluginRegisterDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description,
                               int32_t* kind, int32_t* index);
// Removes entry `index` of `kind`; later entries move down by one. AudResInvalidParam for another
// kind, AudResPluginMissing past the end.
AudResult AudPluginUnregister(AudPluginFactory* factory, int32_t kind, int32_t index);
// The number of entries of `kind` (0 for another kind).
int32_t AudPluginCount(const AudPluginFactory* factory, int32_t kind);
// The description at `index`; AudResInvalidParam for a null out pointer, AudResPluginMissing past
// the end.
AudResult AudPluginGetOutput(AudPluginFactory* factory, int32_t index, const AudOutputDescription** description);
AudResult AudPluginGetCodec(AudPluginFactory* factory, int32_t index, const AudCodecDescription** description);
AudResult AudPluginGetDsp(AudPluginFactory* factory, int32_t index, const AudDspDescriptionInternal** description);

// Builds an output of the description for the factory's system.
AudResult AudPluginCreateOutput(AudPluginFactory* factory, const AudOutputDescription* description,
                                AudOutput** output);
// A zeroed codec instance of the description with its own state behind it (AudResNoMemory).
AudResult AudPluginCreateCodec(AudPluginFactory* factory, const AudCodecDescription* description, AudCodec** codec);
// Builds a unit of the description (into `*dsp` when `inPlace`). Categories 1 to 3 give
// AudResFormat, unknown ones AudResInvalidParam.
AudResult AudPluginCreateDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description, AudDsp** dsp,
                             bool inPlace);
