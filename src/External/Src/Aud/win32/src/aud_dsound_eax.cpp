// EAX through DirectSound property sets (aud_output_dsoundi.h): probing the device for EAX 4, 3
// or 2, the global reverb on the listener or an EAX 4 effect slot, and each voice's reverb record.
#include <cstring>

#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/win32/src/aud_eax.h"
#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"

namespace {

// Stands for no effect in the pair of active slots that an EAX 4 source takes.
const GUID NULL_SLOT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

const ULONG SLOT_LOAD_EFFECT = 0x10001;
const ULONG SLOT_EFFECT = 0x10002;
const ULONG SLOT_LOCK = 1;
const ULONG SOURCE_ALL = 1;
const ULONG SOURCE_ACTIVE_SLOTS = 27;
const ULONG SLOT_VOLUME = 5;
// In hundredths of a decibel, so -100 dB: the level written to mute the reverb.
const int32_t SILENT = -10000;

// These bits of a voice's flags choose its EAX 4 effect slots. They belong to the engine's record
// only and are stripped before it is sent to the device.
const uint32_t SLOT_FLAG_0 = 0x8;
const uint32_t SLOT_FLAG_2 = 0x10;
const uint32_t SLOT_FLAG_3 = 0x20;

// Whether the effect slots 2 and 3 hold the reverb effect; loaded once for the process.
bool s_slotLoaded[2];

// A property counts only when it can be both read and written; one that is read-only or write-only
// is treated as missing.
bool Supports(IKsPropertySet* set, const GUID& guid, ULONG id) {
    ULONG support = 0;
    return SUCCEEDED(set->QuerySupport(guid, id, &support)) &&
           (support & (KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET)) ==
               (KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET);
}

bool Set(IKsPropertySet* set, const GUID& guid, ULONG id, const void* data, ULONG bytes) {
    return SUCCEEDED(set->Set(guid, id, nullptr, 0, const_cast<void*>(data), bytes));
}

bool Get(IKsPropertySet* set, const GUID& guid, ULONG id, void* data, ULONG bytes) {
    ULONG got = 0;
    return SUCCEEDED(set->Get(guid, id, nullptr, 0, data, bytes, &got));
}

// All the pieces must answer: the context, the load property of four slots, and the source. The
// last step mutes slot 0, and a device that refuses this write fails the probe too.
bool ProbeEax4(IKsPropertySet* set) {
    const GUID* slots[] = {&AUD_EAX4_SLOT0, &AUD_EAX4_SLOT1, &AUD_EAX4_SLOT2, &AUD_EAX4_SLOT3};
    if (!Supports(set, AUD_EAX4_CONTEXT, 1))
        return false;
    for (const GUID* slot : slots) {
        if (!Supports(set, *slot, SLOT_LOAD_EFFECT))
            return false;
    }
    if (!Supports(set, AUD_EAX4_SOURCE, SOURCE_ALL))
        return false;
    int32_t silent = SILENT;
    return Set(set, AUD_EAX4_SLOT0, SLOT_VOLUME, &silent, sizeof(silent));
}

// Listener properties asked in order until one fails; each that answers sets its bit.
bool ProbeListener(DSoundOutput* self, IKsPropertySet* set, const GUID& guid, const ULONG* order, int32_t count,
                   ULONG last, ULONG extra, ULONG silentProperty) {
    self->eaxProperties = 0;
    int32_t passed = 0;
    for (; passed < count; passed++) {
        if (!Supports(set, guid, order[passed]))
            break;
        self->eaxProperties |= 1u << order[passed];
    }
    // The last property is asked only when the whole ordered list passed, and the extra one only
    // after the last. For EAX 3 that makes bits 0 to 23, then 24, then 25, a full mask of
    // 0x3FFFFFF.
    if (passed == count && Supports(set, guid, last)) {
        self->eaxProperties |= 1u << last;
        if (extra && Supports(set, guid, extra))
            self->eaxProperties |= 1u << extra;
    }
    // One answering property is enough for the level to count as present. Callers therefore check
    // the bit of the property they need before writing it.
    if (!self->eaxProperties)
        return false;
    if (self->eaxProperties & (1u << silentProperty)) {
        int32_t silent = SILENT;
        Set(set, guid, silentProperty, &silent, sizeof(silent));
    }
    return true;
}

// The block as EAX 2 takes it: thirteen four-byte fields, 52 bytes, in this order. Reordering or
// widening a field would send values to the wrong parameters.
struct Eax2Buffer {
    int32_t direct, directHF, room, roomHF;
    float roomRolloffFactor;
    int32_t obstruction;
    float obstructionLFRatio;
    int32_t occlusion;
    float occlusionLFRatio, occlusionRoomRatio;
    int32_t outsideVolumeHF;
    float airAbsorptionFactor;
    uint32_t flags;
};
static_assert(sizeof(Eax2Buffer) == 52, "EAX 2 buffer block");

}  // namespace

bool IAudDSoundProbeEaxOn(DSoundOutput* self, IKsPropertySet* set, AudDSoundEax level) {
    static const ULONG EAX3_ORDER[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
    // The order matters because the probe stops at the first refusal: a device without 12 keeps
    // only 0, 1 and 11, even if it supports 2.
    static const ULONG EAX2_ORDER[] = {0, 1, 11, 12, 13, 2, 3, 5, 6, 7, 8, 9, 10, 14};
    switch (level) {
        case AUD_DSOUND_EAX_4: return ProbeEax4(set);
        case AUD_DSOUND_EAX_3: return ProbeListener(self, set, AUD_EAX3_LISTENER, EAX3_ORDER, 24, 24, 25, 5);
        case AUD_DSOUND_EAX_2: return ProbeListener(self, set, AUD_EAX2_LISTENER, EAX2_ORDER, 14, 4, 15, 2);
        default: return false;
    }
}

// The property set is reached through a 3D buffer, so a small mono sample is made to carry it. On
// success both stay in the output until IAudDSoundReleaseEax; on failure everything is released
// and the level stays none.
bool IAudDSoundProbeEax(AudOutputState* state, AudDSoundEax level) {
    DSoundOutput* self = static_cast<DSoundOutput*>(state->pluginData);
    IAudDSoundReleaseEax(self);
    AudWaveFormat probe;
    memset(&probe, 0, sizeof(probe));
    probe.format = AUD_FORMAT_PCM16;
    probe.channels = 1;
    probe.frequency = 44100;
    probe.lengthSamples = 1024;
    AudSound* sample = nullptr;
    if (IAudDSoundNewSample(state, AUD_DSOUND_DIRECT_BUFFER | AUD_MODE_3D, &probe, &sample) != AudResOk || !sample)
        return false;
    self->eaxProbe = static_cast<AudDSoundSample*>(sample);
    self->eaxProbe->system = state->output->system;
    IDirectSound3DBuffer* buffer3D = self->eaxProbe->buffer3D;
    // A failed query must leave eaxSet null before the release below, which would otherwise use
    // the pointer.
    if (!buffer3D || FAILED(buffer3D->QueryInterface(IID_IKsPropertySet, reinterpret_cast<void**>(&self->eaxSet)))) {
        self->eaxSet = nullptr;
        IAudDSoundReleaseEax(self);
        return false;
    }
    // The level is recorded only after the probe succeeds, so releasing after a failed one writes
    // nothing to the device and just drops the references.
    if (!IAudDSoundProbeEaxOn(self, self->eaxSet, level)) {
        IAudDSoundReleaseEax(self);
        return false;
    }
    self->eax = level;
    return true;
}

void IAudDSoundReleaseEax(DSoundOutput* self) {
    if (self->eaxSet) {
        int32_t silent = SILENT;
        uint32_t none = 0;
        // The device is put back to rest while the set is still held: EAX 4 unlocks the two loaded
        // slots, while EAX 3 and 2 mute the listener if that property answered the probe.
        if (self->eax == AUD_DSOUND_EAX_4) {
            Set(self->eaxSet, AUD_EAX4_SLOT2, SLOT_LOCK, &none, sizeof(none));
            Set(self->eaxSet, AUD_EAX4_SLOT3, SLOT_LOCK, &none, sizeof(none));
        } else if (self->eax == AUD_DSOUND_EAX_3 && (self->eaxProperties & (1u << 5))) {
            Set(self->eaxSet, AUD_EAX3_LISTENER, 5, &silent, sizeof(silent));
        } else if (self->eax == AUD_DSOUND_EAX_2 && (self->eaxProperties & (1u << 2))) {
            Set(self->eaxSet, AUD_EAX2_LISTENER, 2, &silent, sizeof(silent));
        }
        self->eaxSet->Release();
        self->eaxSet = nullptr;
    }
    if (self->eaxProbe) {
        // The probe was never given to the system's sound list: its own release frees it.
        self->eaxProbe->Release(true);
        self->eaxProbe = nullptr;
    }
    self->eax = AUD_DSOUND_EAX_NONE;
    self->eaxProperties = 0;
}

// Sends the global reverb to the listener or to a slot. Without EAX it succeeds and does nothing,
// even for a null record; with EAX a null record is refused.
AudResult IAudDSoundApplyEax(DSoundOutput* self, const AudReverbProperties* p) {
    IKsPropertySet* set = self->eaxSet;
    if (self->eax == AUD_DSOUND_EAX_NONE || !set)
        return AudResOk;
    if (self->eax == AUD_DSOUND_EAX_2) {
        // Bit 1 stands for property 1, the one that takes the whole listener block at once.
        if (!(self->eaxProperties & 0x2))
            return AudResUnsupported;
        if (!p)
            return AudResInvalidParam;
        AudEax2Listener l = AudEax2ListenerOf(*p);
        return Set(set, AUD_EAX2_LISTENER, 1, &l, sizeof(l)) ? AudResOk : AudResInvalidParam;
    }
    if (self->eax == AUD_DSOUND_EAX_3) {
        if (!(self->eaxProperties & 0x2))
            return AudResUnsupported;
        if (!p)
            return AudResInvalidParam;
        AudEax3Listener l = AudEax3ListenerOf(*p);
        return Set(set, AUD_EAX3_LISTENER, 1, &l, sizeof(l)) ? AudResOk : AudResInvalidParam;
    }
    if (!p)
        return AudResInvalidParam;
    // Instance 1 goes to slot 2 and instance 2 to slot 3; other instances go to slot 0, for which
    // no effect is loaded here.
    const GUID* target = p->instance == 1 ? &AUD_EAX4_SLOT2 : p->instance == 2 ? &AUD_EAX4_SLOT3 : &AUD_EAX4_SLOT0;
    if (p->instance == 1 || p->instance == 2) {
        bool& loaded = s_slotLoaded[p->instance - 1];
        if (!loaded) {
            struct {
                GUID effect;
                int32_t volume;
                uint32_t lock, flags;
            } load = {AUD_EAX_REVERB_EFFECT, 0, 1, 1};
            static_assert(sizeof(load) == 28, "EAX 4 slot block");
            if (!Set(set, *target, SLOT_LOAD_EFFECT, &load, sizeof(load))) {
                // A refused load is still fine if the slot already holds the reverb effect.
                // Otherwise the flag stays false and the next call tries the load again.
                GUID effect;
                if (!Get(set, *target, SLOT_EFFECT, &effect, sizeof(effect)) || !IsEqualGUID(effect, AUD_EAX_REVERB_EFFECT))
                    return AudResReverbInstance;
            }
            loaded = true;
        }
    }
    AudEax3Listener l = AudEax3ListenerOf(*p);
    return Set(set, *target, 1, &l, sizeof(l)) ? AudResOk : AudResInvalidParam;
}

void IAudDSoundTestResetEaxSlots() {
    s_slotLoaded[0] = s_slotLoaded[1] = false;
}

// Levels other than EAX 2 and 3 take the EAX 4 path, so callers must not pass a voice without EAX.
AudResult IAudDSoundSetVoiceEax(IKsPropertySet* set, AudDSoundEax level, const AudReverbChannelProperties* p) {
    if (level == AUD_DSOUND_EAX_2) {
        Eax2Buffer b = {p->direct,           p->directHF,         p->room,            p->roomHF,
                        p->roomRolloffFactor, p->obstruction,     p->obstructionLFRatio, p->occlusion,
                        p->occlusionLFRatio, p->occlusionRoomRatio, p->outsideVolumeHF, p->airAbsorptionFactor,
                        p->flags};
        return Set(set, AUD_EAX2_BUFFER, 1, &b, sizeof(b)) ? AudResOk : AudResInvalidParam;
    }
    if (level == AUD_DSOUND_EAX_3)
        return Set(set, AUD_EAX3_BUFFER, 1, p, sizeof(*p)) ? AudResOk : AudResInvalidParam;
    uint32_t flags = p->flags;
    uint32_t all = SLOT_FLAG_0 | SLOT_FLAG_2 | SLOT_FLAG_3;
    // A source is given two active slots here, so asking for all three is refused before anything
    // is sent.
    if ((flags & all) == all)
        return AudResUnsupported;
    // With no slot flag the voice feeds slot 0 alone. Flags 0x10 and 0x20 together give slot 2
    // first and slot 3 second, leaving slot 0 out.
    GUID slots[2] = {AUD_EAX4_SLOT0, NULL_SLOT};
    if (flags & SLOT_FLAG_0) {
        slots[1] = (flags & SLOT_FLAG_2) ? AUD_EAX4_SLOT2 : (flags & SLOT_FLAG_3) ? AUD_EAX4_SLOT3 : NULL_SLOT;
    } else if (flags & SLOT_FLAG_2) {
        slots[0] = AUD_EAX4_SLOT2;
        slots[1] = (flags & SLOT_FLAG_3) ? AUD_EAX4_SLOT3 : NULL_SLOT;
    } else if (flags & SLOT_FLAG_3) {
        slots[0] = AUD_EAX4_SLOT3;
    }
    // The slots go first; if they are refused the voice's other properties are left as they were.
    if (!Set(set, AUD_EAX4_SOURCE, SOURCE_ACTIVE_SLOTS, slots, sizeof(slots)))
        return AudResReverbInstance;
    AudReverbChannelProperties sent = *p;
    sent.flags = flags & ~all;
    return Set(set, AUD_EAX4_SOURCE, SOURCE_ALL, &sent, sizeof(sent)) ? AudResOk : AudResInvalidParam;
}

AudResult IAudDSoundGetVoiceEax(IKsPropertySet* set, AudDSoundEax level, AudReverbChannelProperties* p) {
    if (level == AUD_DSOUND_EAX_2) {
        Eax2Buffer b;
        if (!Get(set, AUD_EAX2_BUFFER, 1, &b, sizeof(b)))
            return AudResUnsupported;
        p->direct = b.direct;
        p->directHF = b.directHF;
        p->room = b.room;
        p->roomHF = b.roomHF;
        p->roomRolloffFactor = b.roomRolloffFactor;
        p->obstruction = b.obstruction;
        p->obstructionLFRatio = b.obstructionLFRatio;
        p->occlusion = b.occlusion;
        p->occlusionLFRatio = b.occlusionLFRatio;
        p->occlusionRoomRatio = b.occlusionRoomRatio;
        p->outsideVolumeHF = b.outsideVolumeHF;
        p->airAbsorptionFactor = b.airAbsorptionFactor;
        p->flags = b.flags;
        // EAX 2 has no place for these five fields, so they are zeroed rather than left holding
        // what the caller had.
        p->occlusionDirectRatio = 0.0f;
        p->exclusion = 0;
        p->exclusionLFRatio = 0.0f;
        p->dopplerFactor = 0.0f;
        p->rolloffFactor = 0.0f;
        return AudResOk;
    }
    if (level == AUD_DSOUND_EAX_3)
        return Get(set, AUD_EAX3_BUFFER, 1, p, sizeof(*p)) ? AudResOk : AudResUnsupported;
    // Rebuilds the slot flags that IAudDSoundSetVoiceEax stripped: the active slots are read back
    // and turned into bits on top of the flags the device returned.
    GUID slots[2];
    if (!Get(set, AUD_EAX4_SOURCE, SOURCE_ALL, p, sizeof(*p)) ||
        !Get(set, AUD_EAX4_SOURCE, SOURCE_ACTIVE_SLOTS, slots, sizeof(slots)))
        return AudResUnsupported;
    int32_t nulls = 0;
    for (const GUID& slot : slots) {
        if (IsEqualGUID(slot, AUD_EAX4_SLOT0))
            p->flags |= SLOT_FLAG_0;
        else if (IsEqualGUID(slot, AUD_EAX4_SLOT2))
            p->flags |= SLOT_FLAG_2;
        else if (IsEqualGUID(slot, NULL_SLOT))
            nulls++;
        else
            p->flags |= SLOT_FLAG_3;
    }
    // Two empty slots read as slot 0; a single empty one adds no flag.
    if (nulls == 2)
        p->flags |= SLOT_FLAG_0;
    return AudResOk;
}

AudEax3Listener AudEax3ListenerOf(const AudReverbProperties& p) {
    AudEax3Listener l;
    static_assert(offsetof(AudReverbProperties, roomRolloffFactor) - offsetof(AudReverbProperties, environment) ==
                      offsetof(AudEax3Listener, roomRolloffFactor),
                  "the record's fields from environment on are the block's");
    // Copies everything before the flags in one go, which relies on both structures having the
    // same layout there. The environment is then written again, since -1 must go out as 0.
    memcpy(&l, &p.environment, offsetof(AudEax3Listener, flags));
    l.environment = p.environment < 0 ? 0 : uint32_t(p.environment);
    // Only the low eight bits are passed on: 0x1234 becomes 0x34.
    l.flags = p.flags & 0xFF;
    return l;
}

// EAX 2 orders its fields differently from the engine's record, so they are placed one by one,
// with the same clamp on the environment and the same mask on the flags.
AudEax2Listener AudEax2ListenerOf(const AudReverbProperties& p) {
    return {p.room,        p.roomHF,           p.roomRolloffFactor, p.decayTime,
            p.decayHFRatio, p.reflections,     p.reflectionsDelay,  p.reverb,
            p.reverbDelay,  p.environment < 0 ? 0u : uint32_t(p.environment),
            p.environmentSize, p.environmentDiffusion, p.airAbsorptionHF, p.flags & 0xFF};
}
