/*
 * Keeps copies of plug-in descriptions in one circular list per kind and builds output, codec and
 * DSP objects from descriptions. The typed public calls pair a kind number with its description
 * type and pass both to shared templates, which is what makes the cast back from a list link
 * valid. An index is only a position found by walking from the head, so it shifts when an earlier
 * entry goes. Creation works from whatever description the caller passes and does not check that
 * it is registered.
 */
#include "External/Src/Aud/src/aud_pluginfactory.h"

#include <cstring>

#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_string.h"

namespace {

// One registered description; the kinds keep theirs in the same node shape.
template <typename Description>
struct Entry {
    // Its data pointer is set to the entry itself, so the entry can be reached, and freed, without
    // knowing the description type.
    AudLink link;
    Description description;
};

template <typename Description>
AudResult Register(AudPluginFactory* factory, int32_t kind, const Description* description, int32_t* kindOut,
                   int32_t* index) {
    if (!description)
        return AudResInvalidParam;
    Entry<Description>* entry =
        static_cast<Entry<Description>*>(AudMemCalloc(sizeof(Entry<Description>), __FILE__, __LINE__, 0));
    if (!entry)
        return AudResNoMemory;
    AudLinkInit(&entry->link, entry);
    entry->description = *description;
    // Counted before the insertion, so the count is the new entry's own position: with two entries
    // present it gets index 2.
    if (index)
        *index = int32_t(AudLinkCount(&factory->lists[kind]));
    if (kindOut)
        *kindOut = kind;
    // Inserting before the head of a circular list appends at the tail, which keeps registration
    // order.
    AudLinkInsertBefore(&entry->link, &factory->lists[kind]);
    return AudResOk;
}

// Counts `index` down along the list and returns the link where it reaches 0, or null once the
// walk is back at the head. `kind` is not checked here, so callers must pass a valid one.
AudLink* Find(AudPluginFactory* factory, int32_t kind, int32_t index) {
    if (index < 0)
        return nullptr;
    AudLink* head = &factory->lists[kind];
    for (AudLink* link = head->next; link != head; link = link->next) {
        if (index-- == 0)
            return link;
    }
    return nullptr;
}

// Hands out a pointer into the registry's own entry, which stays good until that entry is
// unregistered. `Description` must be the type the kind was registered with.
template <typename Description>
AudResult Get(AudPluginFactory* factory, int32_t kind, int32_t index, const Description** description) {
    if (!description)
        return AudResInvalidParam;
    AudLink* link = Find(factory, kind, index);
    if (!link)
        return AudResPluginMissing;
    *description = &AudLinkData<Entry<Description>>(link)->description;
    return AudResOk;
}

}  // namespace

AudResult AudPluginFactoryCreate(AudSystem* system, AudPluginFactory** out) {
    AudPluginFactory* factory =
        static_cast<AudPluginFactory*>(AudMemCalloc(sizeof(AudPluginFactory), __FILE__, __LINE__, 0));
    if (!factory)
        return AudResNoMemory;
    factory->system = system;
    // The walks end on meeting the head again, so a merely zeroed head would not do as an empty
    // list.
    for (AudLink& list : factory->lists)
        AudLinkInit(&list);
    *out = factory;
    return AudResOk;
}

void AudPluginFactoryRelease(AudPluginFactory* factory) {
    if (!factory)
        return;
    static const int32_t ORDER[] = {AUD_PLUGIN_CODEC, AUD_PLUGIN_DSP, AUD_PLUGIN_OUTPUT};
    for (int32_t kind : ORDER) {
        // Index 0 is removed repeatedly because the remaining entries move down each time.
        while (AudPluginCount(factory, kind) > 0)
            AudPluginUnregister(factory, kind, 0);
    }
    AudMemFree(factory, __FILE__, __LINE__, 0);
}

AudResult AudPluginSetFolder(AudPluginFactory* factory, const char* folder) {
    // At most 255 characters pass, which leaves room for the terminator.
    if (!folder || AudStrLen(folder) >= AUD_PLUGIN_FOLDER_CHARS)
        return AudResInvalidParam;
    AudStrCpy(factory->folder, folder);
    return AudResOk;
}

AudResult AudPluginRegisterOutput(AudPluginFactory* factory, const AudOutputDescription* description, int32_t* kind,
                                  int32_t* index) {
    return Register(factory, AUD_PLUGIN_OUTPUT, description, kind, index);
}

AudResult AudPluginRegisterCodec(AudPluginFactory* factory, const AudCodecDescription* description, int32_t* kind,
                                 int32_t* index) {
    return Register(factory, AUD_PLUGIN_CODEC, description, kind, index);
}

AudResult AudPluginRegisterDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description,
                               int32_t* kind, int32_t* index) {
    return Register(factory, AUD_PLUGIN_DSP, description, kind, index);
}

AudResult AudPluginUnregister(AudPluginFactory* factory, int32_t kind, int32_t index) {
    if (kind < 0 || kind >= AUD_PLUGIN_KINDS)
        return AudResInvalidParam;
    AudLink* link = Find(factory, kind, index);
    if (!link)
        return AudResPluginMissing;
    AudLinkRemove(link);
    // Frees the whole entry with the link inside it, so description pointers handed out for it are
    // dead from here on.
    AudMemFree(link->data, __FILE__, __LINE__, 0);
    return AudResOk;
}

int32_t AudPluginCount(const AudPluginFactory* factory, int32_t kind) {
    if (!factory || kind < 0 || kind >= AUD_PLUGIN_KINDS)
        return 0;
    return int32_t(AudLinkCount(&factory->lists[kind]));
}

AudResult AudPluginGetOutput(AudPluginFactory* factory, int32_t index, const AudOutputDescription** description) {
    return Get(factory, AUD_PLUGIN_OUTPUT, index, description);
}

AudResult AudPluginGetCodec(AudPluginFactory* factory, int32_t index, const AudCodecDescription** description) {
    return Get(factory, AUD_PLUGIN_CODEC, index, description);
}

AudResult AudPluginGetDsp(AudPluginFactory* factory, int32_t index, const AudDspDescriptionInternal** description) {
    return Get(factory, AUD_PLUGIN_DSP, index, description);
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

AudResult AudPluginCreateCodec(AudPluginFactory*, const AudCodecDescription* description, AudCodec** out) {
    if (!description || !out)
        return AudResInvalidParam;
    // The codec's own state lies behind the base, aligned for any of its fields.
    size_t base = (sizeof(AudCodec) + 15) & ~size_t(15);
    // One zeroed block holds both parts. A base of 100 bytes, for example, would be rounded up to
    // 112 and the state would start there.
    AudCodec* codec =
        static_cast<AudCodec*>(AudMemCalloc(base + description->instanceSize, __FILE__, __LINE__, 0));
    if (!codec)
        return AudResNoMemory;
    codec->description = *description;
    codec->codecType = description->codecType;
    codec->state.codec = codec;
    // Null when the description asks for no state, as nothing then lies behind the base.
    codec->state.pluginData = description->instanceSize ? reinterpret_cast<uint8_t*>(codec) + base : nullptr;
    *out = codec;
    return AudResOk;
}

AudResult AudPluginCreateDsp(AudPluginFactory* factory, const AudDspDescriptionInternal* description, AudDsp** dsp,
                             bool inPlace) {
    if (!description || !dsp)
        return AudResInvalidParam;
    // Only categories 0 and 4 to 7 get past both checks.
    if (description->category >= 1 && description->category <= 3)
        return AudResFormat;
    if (description->category < 0 || description->category > 7)
        return AudResInvalidParam;
    return AudDspCreate(factory->system, *description, dsp, inPlace);
}
