#include "External/Src/Aud/src/aud_pluginfactory.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"

AudResult AudPluginFactoryCreate(AudSystem* system, AudPluginFactory** factory) {
    AudPluginFactory* made = static_cast<AudPluginFactory*>(AudMemCalloc(sizeof(AudPluginFactory), __FILE__, __LINE__, 0));
    if (!made)
        return AudResNoMemory;
    made->system = system;
    *factory = made;
    return AudResOk;
}

void AudPluginFactoryRelease(AudPluginFactory* factory) {
    AudMemFree(factory, __FILE__, __LINE__, 0);
}

AudResult AudPluginRegisterOutput(AudPluginFactory* factory, const AudOutputDescription* description, int32_t* index) {
    if (!description)
        return AudResInvalidParam;
    if (factory->outputCount == AUD_PLUGINS_MAX)
        return AudResNoMemory;
    factory->outputs[factory->outputCount] = *description;
    if (index)
        *index = factory->outputCount;
    factory->outputCount++;
    return AudResOk;
}

AudResult AudPluginRegisterDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description,
                               int32_t* index) {
    if (!description)
        return AudResInvalidParam;
    if (factory->dspCount == AUD_PLUGINS_MAX)
        return AudResNoMemory;
    factory->dsps[factory->dspCount] = *description;
    if (index)
        *index = factory->dspCount;
    factory->dspCount++;
    return AudResOk;
}

AudResult AudPluginGetOutput(AudPluginFactory* factory, int32_t index, const AudOutputDescription** description) {
    if (!description)
        return AudResInvalidParam;
    if (index < 0 || index >= factory->outputCount)
        return AudResPluginMissing;
    *description = &factory->outputs[index];
    return AudResOk;
}

AudResult AudPluginGetDsp(AudPluginFactory* factory, int32_t index, const AudDspDescriptionInternal** description) {
    if (!description)
        return AudResInvalidParam;
    if (index < 0 || index >= factory->dspCount)
        return AudResPluginMissing;
    *description = &factory->dsps[index];
    return AudResOk;
}

AudResult AudPluginCreateOutput(AudPluginFactory* factory, const AudOutputDescription* description,
                                AudOutput** output) {
    if (!description || !output)
        return AudResInvalidParam;
    AudOutput* made = AudOutputCreate(factory->system, *description, description->instanceSize);
    if (!made)
        return AudResNoMemory;
    *output = made;
    return AudResOk;
}

AudResult AudPluginCreateDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description, AudDsp** dsp,
                             bool inPlace) {
    if (!description || !dsp)
        return AudResInvalidParam;
    return AudDspCreate(factory->system, *description, dsp, inPlace);
}
