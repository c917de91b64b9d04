/*
 * Builds and frees the groups that channels belong to. A new group is linked into the system's
 * list before its name and DSP unit are made, so the release routine can undo a half-built group
 * at any later failure. When the system mixes in software, the group's unit becomes an input of
 * the system's group target unit. The output pointer is written only on full success.
 */
#include "External/Src/Aud/src/aud_channelgroupi.h"

#include <cstdio>
#include <cstring>

#include "External/Src/Aud/src/aud_dspi.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_systemi.h"

AudResult IAudChannelGroupCreate(AudSystem* system, const char* name, AudChannelGroup** out) {
    if (!out)
        return AudResInvalidParam;
    AudChannelGroup* group =
        static_cast<AudChannelGroup*>(AudMemCalloc(sizeof(AudChannelGroup), __FILE__, __LINE__, 0));
    if (!group)
        return AudResNoMemory;
    AudLinkInit(&group->link, group);
    AudLinkInit(&group->channels);
    group->system = system;
    group->volume = group->effectiveVolume = 1.0f;
    group->directGain = group->reverbGain = 1.0f;
    group->pitch = group->effectivePitch = 1.0f;
    AudLinkInsertBefore(&group->link, &system->channelGroups);
    if (name) {
        group->name = AudStrDup(name);
        if (!group->name) {
            IAudChannelGroupRelease(group, true);
            return AudResNoMemory;
        }
    }
    if (system->softwareOutput) {
        AudDspDescription description;
        memset(&description, 0, sizeof(description));
        // The prefix takes 13 characters, so cutting the name at 18 gives at most 31 plus the
        // terminator.
        if (name)
            snprintf(description.name, sizeof(description.name), "ChannelGroup:%.18s", name);
        else
            snprintf(description.name, sizeof(description.name), "ChannelGroup");
        description.version = 0x10100;
        AudResult result = IAudSystemCreateDsp(system, &description, &group->dsp);
        if (result == AudResOk) {
            group->dspHead = group->dsp;
            group->dsp->defaultFrequency = float(system->softwareRate);
            AudDspSetActive(group->dsp, true);
            result = AudDspAddInput(system->groupTargetUnit, group->dsp, nullptr, nullptr, false, true);
        }
        // Covers a failed unit and a failed connection alike; release copes with either because it
        // tests the unit pointers first.
        if (result != AudResOk) {
            IAudChannelGroupRelease(group, true);
            return result;
        }
    }
    *out = group;
    return AudResOk;
}

AudResult IAudChannelGroupRelease(AudChannelGroup* group, bool isMaster) {
    AudSystem* system = group->system;
    if (!isMaster && group == system->masterGroup)
        return AudResInvalidHandle;
    // Right after creation both pointers name the same unit, and this test keeps it from being
    // released twice.
    if (group->dspHead && group->dspHead != group->dsp)
        AudDspRelease(group->dspHead);
    if (group->dsp)
        AudDspRelease(group->dsp);
    AudMemFree(group->name, __FILE__, __LINE__, 0);
    AudLinkRemove(&group->link);
    AudMemFree(group, __FILE__, __LINE__, 0);
    return AudResOk;
}

AudResult IAudSystemGetMasterChannelGroup(AudSystem* system, AudChannelGroup** group) {
    if (!group)
        return AudResInvalidParam;
    *group = system->masterGroup;
    return system->masterGroup ? AudResOk : AudResNotInitialized;
}
