/*
 * Keeps groups of sounds as a list in the system and the members of each group as a list threaded
 * through the sounds themselves. A group is linked into the system on creation, and a failure
 * after that goes through the normal release to undo it. The list lock guards linking, unlinking
 * and counting.
 */
#include "External/Src/Aud/src/aud_soundgroupi.h"

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_string.h"
#include "External/Src/Aud/src/aud_systemi.h"

AudResult IAudSoundGroupCreate(AudSystem* system, const char* name, AudSoundGroup** out) {
    if (!out)
        return AudResInvalidParam;
    AudSoundGroup* group = static_cast<AudSoundGroup*>(AudMemCalloc(sizeof(AudSoundGroup), __FILE__, __LINE__, 0));
    if (!group)
        return AudResNoMemory;
    AudLinkInit(&group->link, group);
    AudLinkInit(&group->sounds);
    group->system = system;
    group->maxAudible = -1;
    group->volume = 1.0f;
    {
        CAudScopedLock guard(IAudListLock());
        AudLinkInsertBefore(&group->link, &system->soundGroups);
    }
    // The name comes after linking, so a failed copy must unlink the group as well as free it.
    if (name) {
        group->name = AudStrDup(name);
        if (!group->name) {
            IAudSoundGroupRelease(group);
            return AudResNoMemory;
        }
    }
    *out = group;
    return AudResOk;
}

void IAudSoundGroupRelease(AudSoundGroup* group) {
    AudMemFree(group->name, __FILE__, __LINE__, 0);
    CAudScopedLock guard(IAudListLock());
    // Members are detached, not released, or they would point at freed memory afterwards.
    while (!AudLinkIsEmpty(&group->sounds)) {
        AudSound* sound = AudLinkData<AudSound>(group->sounds.next);
        AudLinkRemove(&sound->soundGroupLink);
        sound->soundGroup = nullptr;
    }
    AudLinkRemove(&group->link);
    AudMemFree(group, __FILE__, __LINE__, 0);
}

AudResult IAudSoundGroupCountPlaying(AudSoundGroup* group, int32_t* count) {
    if (!count)
        return AudResInvalidParam;
    int32_t total = 0;
    CAudScopedLock guard(IAudListLock());
    // The list is circular with the group's own node as its end, so an empty group adds up to 0.
    for (AudLink* link = group->sounds.next; link != &group->sounds; link = link->next)
        total += AudLinkData<AudSound>(link)->playingChannels;
    *count = total;
    return AudResOk;
}
