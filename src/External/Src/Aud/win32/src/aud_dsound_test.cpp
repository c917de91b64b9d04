// The DirectSound output's hardware voices, EAX and capture under Wine. Wine's DirectSound has no
// EAX: the EAX tests hand the voices and the output a property set that records what it is told.
#include <gtest/gtest.h>

#include "External/Src/Aud/win32/src/aud_output_dsoundi.h"

#include <cstring>
#include <vector>

#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_memory.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// The identifiers are written out here instead of taken from the output's header, so a wrong value
// there makes a test fail.
const GUID EAX2_LISTENER = {0x0306A6A8, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
const GUID EAX2_BUFFER = {0x0306A6A7, 0xB224, 0x11D2, {0x99, 0xE5, 0x00, 0x00, 0xE8, 0xD8, 0xC7, 0x22}};
const GUID EAX3_LISTENER = {0xA8FA6882, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const GUID EAX3_BUFFER = {0xA8FA6881, 0xB476, 0x11D3, {0xBD, 0xB9, 0x00, 0xC0, 0xF0, 0x2D, 0xDF, 0x87}};
const GUID EAX4_SLOT0 = {0xC4D79F1E, 0xF1AC, 0x436B, {0xA8, 0x1D, 0xA7, 0x38, 0xE7, 0x04, 0x54, 0x69}};
const GUID EAX4_SLOT2 = {0x1D433B88, 0xF0F6, 0x4637, {0x91, 0x9F, 0x60, 0xE7, 0xE0, 0x6B, 0x5E, 0xDD}};
const GUID EAX4_SLOT3 = {0xEFFF08EA, 0xC7D8, 0x44AB, {0x93, 0xAD, 0x6D, 0xBD, 0x5F, 0x91, 0x00, 0x64}};
const GUID EAX4_SOURCE = {0x1B86B823, 0x22DF, 0x4EAE, {0x8B, 0x3C, 0x12, 0x78, 0xCE, 0x54, 0x42, 0x27}};
const GUID EAX4_REVERB = {0x0CF95C8F, 0xA3CC, 0x4849, {0xB0, 0xB6, 0x83, 0x2E, 0xCC, 0x18, 0x22, 0xDF}};
const GUID NULL_SLOT = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// A property set that answers get and set for the properties it is told to support, keeps the
// last data set for each, and writes down every set in order.
struct RecordingPropertySet : IKsPropertySet {
    struct Entry {
        GUID set;
        ULONG id;
        std::vector<uint8_t> data;
    };
    std::vector<Entry> supported;  // data: what a get answers
    // Holds refused writes as well, in call order, so a test can tell an attempt from no attempt.
    std::vector<Entry> sets;
    // While true, each write is recorded and then refused, and the stored data stays unchanged.
    bool refuseSets = false;
    // Starts at one for the owner. Release only counts and never deletes, so the object may live
    // on the stack or in the fixture.
    LONG references = 1;

    void Support(const GUID& set, ULONG id) { supported.push_back({set, id, {}}); }
    // The pointer points into the vector, so a later Support call can invalidate it.
    Entry* Find(const GUID& set, ULONG id) {
        for (Entry& e : supported) {
            if (IsEqualGUID(e.set, set) && e.id == id)
                return &e;
        }
        return nullptr;
    }
    // Searches from the back for the newest write. The result points into `sets` and is good only
    // until the next write is recorded.
    const Entry* LastSet(const GUID& set, ULONG id) const {
        for (size_t i = sets.size(); i-- > 0;) {
            if (IsEqualGUID(sets[i].set, set) && sets[i].id == id)
                return &sets[i];
        }
        return nullptr;
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++references); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--references); }
    HRESULT STDMETHODCALLTYPE Get(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG bytes, ULONG* got) override {
        Entry* e = Find(set, id);
        if (!e)
            return E_NOTIMPL;
        // Copies no more than both sides hold and zeroes the rest, so a property that was
        // supported but never set reads as zeros.
        size_t n = e->data.size() < bytes ? e->data.size() : bytes;
        memset(data, 0, bytes);
        memcpy(data, e->data.data(), n);
        if (got)
            *got = ULONG(n);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Set(REFGUID set, ULONG id, void*, ULONG, void* data, ULONG bytes) override {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        // Recorded before the support check, which is what lets tests see writes the device would
        // refuse.
        sets.push_back({set, id, std::vector<uint8_t>(p, p + bytes)});
        Entry* e = Find(set, id);
        if (refuseSets || !e)
            return E_NOTIMPL;
        e->data.assign(p, p + bytes);
        return S_OK;
    }
    // Answers S_OK in both cases; an unknown property is told apart by a support mask of 0.
    HRESULT STDMETHODCALLTYPE QuerySupport(REFGUID set, ULONG id, ULONG* support) override {
        *support = Find(set, id) ? KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET : 0;
        return S_OK;
    }
};

// Reads a field by its index in four-byte units: field 17 starts at byte 68. T must be four bytes
// wide for the index to match the block's layout.
template <typename T>
T At(const std::vector<uint8_t>& data, size_t field) {
    T value;
    memcpy(&value, data.data() + field * 4, sizeof(T));
    return value;
}

DSoundOutput* OutputOf(AudSystem* system) {
    return static_cast<DSoundOutput*>(system->output->state.pluginData);
}

// A hardware sample of a 440 Hz tone, one second of 44100 Hz 16-bit mono, looping.
AudSound* HardwareTone(AudSystem* system, uint32_t mode) {
    std::vector<int16_t> pcm = AudTestSine(440.0, 44100, 44100);
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = 1;
    format.frequency = 44100;
    format.lengthSamples = uint32_t(pcm.size());
    AudSound* sound = nullptr;
    if (IAudSystemCreateSample(system, mode, &format, &sound) != AudResOk)
        return nullptr;
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    // Lengths are in bytes, two for each 16-bit sample. The lock covers the buffer from its start,
    // so it does not wrap, and only the first region is filled.
    if (AudSoundLock(sound, 0, uint32_t(pcm.size() * 2), &first, &second, &firstLength, &secondLength) != AudResOk)
        return nullptr;
    memcpy(first, pcm.data(), firstLength);
    AudSoundUnlock(sound, first, second, firstLength, secondLength);
    return sound;
}

AudVoiceDSound* DSoundVoiceOf(AudChannelHandle handle) {
    AudChannel* channel = nullptr;
    // A stale handle or a channel without a voice gives null, which the tests turn into a failure
    // with ASSERT_NE.
    if (IAudChannelValidate(handle, &channel) != AudResOk || channel->voiceCount < 1)
        return nullptr;
    // Only a voice of the output's own pools is a hardware voice.
    AudVoice* voice = channel->voices[0];
    AudOutput* output = channel->system->output;
    // The expectation marks the test as failed, and the check below it also keeps the cast from
    // being applied to a software voice.
    EXPECT_TRUE(voice->pool == output->pool2D || voice->pool == output->pool3D);
    if (voice->pool != output->pool2D && voice->pool != output->pool3D)
        return nullptr;
    return static_cast<AudVoiceDSound*>(voice);
}

// Gives each test its own opened DirectSound system with 32 voices of each kind and releases it
// afterwards. The property set is a fixture member because the voices may still hold it while the
// system is being released.
struct DSoundTest : ::testing::Test {
    // The property set a test hands to a voice or to the output: they release it only when the
    // system goes, after the test's own locals, so the fixture keeps it.
    RecordingPropertySet propertySet;

    void SetUp() override {
        system = AudTestSystem(AUD_OUTPUT_DSOUND, 32);
        ASSERT_NE(nullptr, system);
        ASSERT_STREQ("Aud DirectSound Output", system->output->description.name);
    }
    void TearDown() override {
        // TearDown also runs when SetUp failed, and then there may be no system.
        if (system) {
            EXPECT_EQ(AudResOk, AudSystemRelease(system));
        }
    }
    // Plays `sound` paused and gives its voice.
    AudVoiceDSound* PlayPaused(AudSound* sound, AudChannelHandle* handle) {
        // Starting paused lets a test look at and change the voice before DirectSound plays it.
        if (!sound || AudSystemPlaySound(system, -1, sound, true, handle) != AudResOk)
            return nullptr;
        return DSoundVoiceOf(*handle);
    }
    AudSystem* system = nullptr;
};

}  // namespace

// Before open the caps come from a borrowed device: no 3D hardware gives the software rates and
// no EAX bits.
TEST(DSoundCaps, NoHardwareReportsSoftwareRatesAndNoEax) {
    // Built by hand instead of through the fixture, because the caps must be asked before the
    // system is opened.
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_DSOUND));
    uint32_t caps = 0;
    int32_t low = 0, high = 0;
    uint32_t speakers = 0;
    ASSERT_EQ(AudResOk, AudSystemGetDriverCaps(system, 0, &caps, &low, &high, &speakers));
    EXPECT_EQ(100, low);
    EXPECT_EQ(200000, high);
    EXPECT_EQ(0u, caps & (0x1 | 0x100 | 0x200 | 0x400));
    EXPECT_EQ(AudResOk, AudSystemRelease(system));
}

TEST_F(DSoundTest, OpenKeepsHardwareVoicePools) {
    AudOutput* output = system->output;
    ASSERT_NE(nullptr, output->pool2D);
    ASSERT_NE(nullptr, output->pool3D);
    EXPECT_GT(output->pool2D->count, 0);
    EXPECT_GT(output->pool3D->count, 0);
    EXPECT_EQ(AUD_DSOUND_EAX_NONE, OutputOf(system)->eax);  // Wine answers no EAX
    // Wine's DirectSound has no hardware voices: 32 2D and 32 3D voices placed in software.
    DSoundOutput* self = OutputOf(system);
    // With these flags set the pools hold the 32 voices the system was opened with, instead of a
    // count taken from hardware.
    EXPECT_TRUE(self->no2D);
    EXPECT_TRUE(self->no3D);
    EXPECT_EQ(32, output->pool2D->count);
    EXPECT_EQ(32, output->pool3D->count);
    EXPECT_FLOAT_EQ(100.0f, self->minRate);
    EXPECT_FLOAT_EQ(200000.0f, self->maxRate);
}

// The channel's volume reaches the voice's DirectSound buffer as DirectSound's attenuation.
TEST_F(DSoundTest, VolumeReadsBackFromTheBuffer) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->buffer);
    struct {
        float volume;
        LONG millibels;
    } cases[] = {{1.0f, 0}, {0.5f, -602}, {0.1f, -2000}, {0.25f, -1204}, {0.0f, -10000}, {0.00000001f, -10000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.volume);
        ASSERT_EQ(AudResOk, AudChannelSetVolume(handle, c.volume));
        // DirectSound volumes are never above 0, so a 1 left here would show that the call wrote
        // nothing.
        LONG got = 1;
        ASSERT_TRUE(SUCCEEDED(voice->buffer->GetVolume(&got)));
        EXPECT_EQ(c.millibels, got);
    }
    // A silent float sample stays at DirectSound's float floor.
    EXPECT_EQ(-8000, AudDSoundVolumeToMillibels(0.0f, AUD_FORMAT_FLOAT));
}

TEST_F(DSoundTest, PanReadsBackFromTheBuffer) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_2D), &handle);
    ASSERT_NE(nullptr, voice);
    // The value is how far the opposite side is turned down: a pan of 0.5 leaves that side at
    // half, 602 hundredths of a decibel lower. The sign gives the side, and a full pan reaches the
    // limit of 10000.
    struct {
        float pan;
        LONG millibels;
    } cases[] = {{0.0f, 0}, {1.0f, 10000}, {-1.0f, -10000}, {0.5f, 602}, {-0.5f, -602}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pan);
        ASSERT_EQ(AudResOk, AudChannelSetPan(handle, c.pan));
        LONG got = 1;
        ASSERT_TRUE(SUCCEEDED(voice->buffer->GetPan(&got)));
        EXPECT_EQ(c.millibels, got);
    }
}

// A hardware voice plays its own duplicate of the sample's buffer, which moves under Wine's mixer.
TEST_F(DSoundTest, HardwareVoicePlaysAndReportsItsPosition) {
    AudChannelHandle handle = 0;
    AudSound* sound = HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_2D | AUD_MODE_LOOP_NORMAL);
    AudVoiceDSound* voice = PlayPaused(sound, &handle);
    ASSERT_NE(nullptr, voice);
    // Voices must not play the sample's own buffer, or two voices of one sound would share a
    // position and a volume.
    EXPECT_NE(static_cast<AudDSoundSample*>(sound)->buffer, voice->buffer);
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, false));
    DWORD status = 0;
    ASSERT_TRUE(SUCCEEDED(voice->buffer->GetStatus(&status)));
    EXPECT_TRUE(status & DSBSTATUS_PLAYING);
    EXPECT_TRUE(status & DSBSTATUS_LOOPING);
    bool moved = false;
    // Polls for up to 500 waits of 10 ms, about five seconds, since the mixer needs some time
    // before the cursor leaves 0.
    for (int i = 0; i < 500 && !moved; i++) {
        uint32_t position = 0;
        ASSERT_EQ(AudResOk, AudChannelGetPosition(handle, &position, AUD_TIME_PCM));
        moved = position > 0;
        if (!moved)
            AudOsSleep(10);
    }
    EXPECT_TRUE(moved);
    bool playing = false;
    EXPECT_EQ(AudResOk, AudChannelIsPlaying(handle, &playing));
    EXPECT_TRUE(playing);
    // Positions in the voice's units: one second of 16-bit mono is 88200 bytes.
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, true));
    // The voice is paused first so the cursor stays where it is put: 500 ms of 88200 bytes a
    // second is byte 44100.
    ASSERT_EQ(AudResOk, voice->SetPosition(500, AUD_TIME_MS));
    uint32_t bytes = 0;
    ASSERT_EQ(AudResOk, voice->GetPosition(&bytes, AUD_TIME_PCM_BYTES));
    EXPECT_EQ(44100u, bytes);
    // Raw bytes are not a unit a hardware voice can seek in, so the call is refused.
    EXPECT_EQ(AudResFormat, voice->SetPosition(1, AUD_TIME_RAW_BYTES));
    EXPECT_EQ(AudResOk, AudChannelStop(handle));
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

TEST_F(DSoundTest, ThreeDVoiceRefusesPanAndTakesTheListener) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->buffer3D);
    // Panning is refused on a 3D voice, whose place between the speakers comes from its position.
    EXPECT_EQ(AudResFormat, voice->SetPan(0.5f, 0.0f));
    ASSERT_EQ(AudResOk, AudSystemSet3DSettings(system, 1.0f, 4.0f, 2.0f));
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    DS3DLISTENER listener;
    memset(&listener, 0, sizeof(listener));
    listener.dwSize = sizeof(listener);
    ASSERT_TRUE(SUCCEEDED(OutputOf(system)->listener->GetAllParameters(&listener)));
    // The engine counts units per metre and DirectSound metres per unit, so a factor of 4 arrives
    // as 1 / 4 = 0.25. The rolloff factor passes unchanged.
    EXPECT_FLOAT_EQ(0.25f, listener.flDistanceFactor);
    EXPECT_FLOAT_EQ(2.0f, listener.flRolloffFactor);
    // Listener changes are collected and then committed by the update, which must leave nothing
    // waiting.
    EXPECT_FALSE(OutputOf(system)->changesPending);
}

TEST_F(DSoundTest, Eax4VoiceReverbPicksItsEffectSlots) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    RecordingPropertySet& set = propertySet;
    set.Support(EAX4_SOURCE, 1);
    set.Support(EAX4_SOURCE, 27);
    // The voice is switched to EAX 4 by hand, since Wine offers none. The extra reference is the
    // voice's own, to be dropped when it lets go of the set.
    voice->eax = AUD_DSOUND_EAX_4;
    voice->propertySet = &set;
    set.AddRef();
    struct {
        uint32_t flags;
        GUID first, second;
        uint32_t sentFlags;
    } cases[] = {
        {0x0, EAX4_SLOT0, NULL_SLOT, 0},
        {0x8, EAX4_SLOT0, NULL_SLOT, 0},
        {0x8 | 0x10, EAX4_SLOT0, EAX4_SLOT2, 0},
        {0x8 | 0x20 | 0x1, EAX4_SLOT0, EAX4_SLOT3, 0x1},
        {0x10, EAX4_SLOT2, NULL_SLOT, 0},
        {0x10 | 0x20, EAX4_SLOT2, EAX4_SLOT3, 0},
        {0x20 | 0x4, EAX4_SLOT3, NULL_SLOT, 0x4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        AudReverbChannelProperties p;
        memset(&p, 0, sizeof(p));
        p.direct = -100;
        p.flags = c.flags;
        ASSERT_EQ(AudResOk, voice->SetReverbProperties(&p));
        const RecordingPropertySet::Entry* slots = set.LastSet(EAX4_SOURCE, 27);
        ASSERT_NE(nullptr, slots);
        // Two GUIDs of 16 bytes.
        ASSERT_EQ(32u, slots->data.size());
        GUID got[2];
        memcpy(got, slots->data.data(), 32);
        EXPECT_TRUE(IsEqualGUID(c.first, got[0]));
        EXPECT_TRUE(IsEqualGUID(c.second, got[1]));
        const RecordingPropertySet::Entry* all = set.LastSet(EAX4_SOURCE, 1);
        ASSERT_NE(nullptr, all);
        // Eighteen four-byte fields make 72 bytes, with the direct level in field 0 and the flags
        // in field 17.
        ASSERT_EQ(72u, all->data.size());
        EXPECT_EQ(-100, At<int32_t>(all->data, 0));
        EXPECT_EQ(c.sentFlags, At<uint32_t>(all->data, 17));
    }
    // Comparing the count shows that the refusal comes before the first write, so the slots of the
    // last case are still in place for the read below.
    size_t before = set.sets.size();
    AudReverbChannelProperties all;
    memset(&all, 0, sizeof(all));
    all.flags = 0x8 | 0x10 | 0x20;
    EXPECT_EQ(AudResUnsupported, voice->SetReverbProperties(&all));
    EXPECT_EQ(before, set.sets.size());
    // Reading back: the slots return as the flags; two null slots read as slot 0.
    AudReverbChannelProperties back;
    ASSERT_EQ(AudResOk, voice->GetReverbProperties(&back));
    // The last accepted case left slot 3 and one null slot: slot 3 returns as 0x20, 0x4 comes from
    // the stored record, and the single null adds no slot 0 flag.
    EXPECT_EQ(0x20u | 0x4u, back.flags);
}

// Occlusion with EAX goes out as direct and room levels: 0.5 is -602 mB, a quarter of it direct.
TEST_F(DSoundTest, EaxOcclusionSendsDirectAndRoom) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    RecordingPropertySet& set = propertySet;
    set.Support(EAX3_BUFFER, 1);
    voice->eax = AUD_DSOUND_EAX_3;
    voice->propertySet = &set;
    set.AddRef();
    struct {
        float direct, reverb;
        int32_t sentDirect, sentDirectHF, sentRoom;
    } cases[] = {{0.5f, 0.0f, -151, -602, 0}, {0.0f, 0.5f, 0, 0, -602}, {1.0f, 1.0f, -2500, -10000, -10000}};
    for (const auto& c : cases) {
        ASSERT_EQ(AudResOk, voice->Set3DOcclusion(c.direct, c.reverb));
        const RecordingPropertySet::Entry* sent = set.LastSet(EAX3_BUFFER, 1);
        ASSERT_NE(nullptr, sent);
        ASSERT_EQ(72u, sent->data.size());
        EXPECT_EQ(c.sentDirect, At<int32_t>(sent->data, 0));
        EXPECT_EQ(c.sentDirectHF, At<int32_t>(sent->data, 1));
        EXPECT_EQ(c.sentRoom, At<int32_t>(sent->data, 2));
    }
}

// Checks that the engine's larger record is cut to the EAX 2 block and put back together on
// reading.
TEST_F(DSoundTest, Eax2VoiceReverbSendsThirteenFields) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    RecordingPropertySet& set = propertySet;
    set.Support(EAX2_BUFFER, 1);
    voice->eax = AUD_DSOUND_EAX_2;
    voice->propertySet = &set;
    set.AddRef();
    AudReverbChannelProperties p;
    memset(&p, 0, sizeof(p));
    p.direct = -1;
    p.roomRolloffFactor = 0.5f;
    // Exclusion has no field in the EAX 2 block, so this value must be lost on the way and read
    // back as 0.
    p.exclusion = -7;
    p.airAbsorptionFactor = 3.0f;
    p.flags = 0x7;
    ASSERT_EQ(AudResOk, voice->SetReverbProperties(&p));
    const RecordingPropertySet::Entry* sent = set.LastSet(EAX2_BUFFER, 1);
    ASSERT_NE(nullptr, sent);
    ASSERT_EQ(52u, sent->data.size());
    EXPECT_EQ(-1, At<int32_t>(sent->data, 0));
    EXPECT_FLOAT_EQ(0.5f, At<float>(sent->data, 4));
    // Air absorption is field 11 and the flags field 12, the last of thirteen; a field too many or
    // too few before them would move both.
    EXPECT_FLOAT_EQ(3.0f, At<float>(sent->data, 11));
    EXPECT_EQ(0x7u, At<uint32_t>(sent->data, 12));
    AudReverbChannelProperties back;
    // Filled with ones so that fields the read fails to write would stand out; the exclusion must
    // come back as a real 0.
    memset(&back, 0xFF, sizeof(back));
    ASSERT_EQ(AudResOk, voice->GetReverbProperties(&back));
    EXPECT_EQ(0, back.exclusion);
    EXPECT_FLOAT_EQ(0.5f, back.roomRolloffFactor);
}

// The global reverb: EAX 2 and 3 on the listener, EAX 4 on the instance's effect slot.
TEST_F(DSoundTest, GlobalReverbReachesTheListenerOrSlot) {
    // The output is put into each EAX level by hand, and the reverb then goes through the output's
    // callback, the way the system sends it.
    DSoundOutput* self = OutputOf(system);
    AudOutput* output = system->output;
    AudReverbProperties p;
    memset(&p, 0, sizeof(p));
    p.environment = -1;
    p.room = -1000;
    p.roomRolloffFactor = 0.75f;
    p.flags = 0x1234;
    RecordingPropertySet& set = propertySet;
    set.Support(EAX2_LISTENER, 1);
    set.Support(EAX3_LISTENER, 1);
    set.Support(EAX4_SLOT0, 1);
    set.Support(EAX4_SLOT2, 1);
    // Slot 2 can take an effect and slot 3 is left unsupported, which sets up the refusal for
    // instance 2 further down.
    set.Support(EAX4_SLOT2, 0x10001);
    self->eaxSet = &set;
    set.AddRef();

    self->eax = AUD_DSOUND_EAX_2;
    // With no property bit the reverb is unsupported although the set itself would accept it; bit
    // 1 alone makes the next call pass.
    self->eaxProperties = 0;
    EXPECT_EQ(AudResUnsupported, output->description.setReverbProperties(&output->state, &p));
    self->eaxProperties = 0x2;
    ASSERT_EQ(AudResOk, output->description.setReverbProperties(&output->state, &p));
    const RecordingPropertySet::Entry* sent = set.LastSet(EAX2_LISTENER, 1);
    ASSERT_NE(nullptr, sent);
    // The EAX 2 listener is fourteen four-byte fields, starting with the room level and ending
    // with the flags.
    ASSERT_EQ(56u, sent->data.size());
    EXPECT_EQ(-1000, At<int32_t>(sent->data, 0));
    EXPECT_FLOAT_EQ(0.75f, At<float>(sent->data, 2));
    EXPECT_EQ(0u, At<uint32_t>(sent->data, 9));  // an environment of -1 goes out as 0
    EXPECT_EQ(0x34u, At<uint32_t>(sent->data, 13));
    EXPECT_EQ(AudResInvalidParam, output->description.setReverbProperties(&output->state, nullptr));

    self->eax = AUD_DSOUND_EAX_3;
    ASSERT_EQ(AudResOk, output->description.setReverbProperties(&output->state, &p));
    sent = set.LastSet(EAX3_LISTENER, 1);
    ASSERT_NE(nullptr, sent);
    // The EAX 3 listener is 28 four-byte fields. It begins with the environment, so the room level
    // is field 3 and the flags are field 27.
    ASSERT_EQ(112u, sent->data.size());
    EXPECT_EQ(0u, At<uint32_t>(sent->data, 0));
    EXPECT_EQ(-1000, At<int32_t>(sent->data, 3));
    EXPECT_FLOAT_EQ(0.75f, At<float>(sent->data, 26));
    EXPECT_EQ(0x34u, At<uint32_t>(sent->data, 27));

    self->eax = AUD_DSOUND_EAX_4;
    // The loaded flags belong to the process and outlive a system. Without the reset an earlier
    // load would suppress the one this test looks for.
    IAudDSoundTestResetEaxSlots();
    p.instance = 1;
    ASSERT_EQ(AudResOk, output->description.setReverbProperties(&output->state, &p));
    const RecordingPropertySet::Entry* load = set.LastSet(EAX4_SLOT2, 0x10001);
    ASSERT_NE(nullptr, load);
    ASSERT_EQ(28u, load->data.size());
    GUID effect;
    memcpy(&effect, load->data.data(), 16);
    EXPECT_TRUE(IsEqualGUID(EAX4_REVERB, effect));
    // The GUID takes fields 0 to 3 and the volume field 4, so field 5 is the lock, sent as 1.
    EXPECT_EQ(1u, At<uint32_t>(load->data, 5));
    ASSERT_NE(nullptr, set.LastSet(EAX4_SLOT2, 1));
    EXPECT_EQ(112u, set.LastSet(EAX4_SLOT2, 1)->data.size());
    // Instance 2 is slot 3, which cannot take the effect and does not hold it.
    p.instance = 2;
    // Both ways must fail for this result: the load is refused, and the slot cannot be asked which
    // effect it holds.
    EXPECT_EQ(AudResReverbInstance, output->description.setReverbProperties(&output->state, &p));
    p.instance = 0;
    EXPECT_EQ(AudResOk, output->description.setReverbProperties(&output->state, &p));
    EXPECT_NE(nullptr, set.LastSet(EAX4_SLOT0, 1));
    // The set is detached by hand, so the last call below sees an output without EAX.
    self->eaxSet = nullptr;
    self->eax = AUD_DSOUND_EAX_NONE;
    // Without EAX the global reverb is nothing to the hardware.
    EXPECT_EQ(AudResOk, output->description.setReverbProperties(&output->state, &p));
}

TEST_F(DSoundTest, EaxProbeAsksListenerPropertiesInOrder) {
    DSoundOutput* self = OutputOf(system);
    {
        RecordingPropertySet set;
        for (ULONG id = 0; id <= 25; id++)
            set.Support(EAX3_LISTENER, id);
        ASSERT_TRUE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_3));
        // Bits 0 to 25: the 24 ordered properties, then 24 and 25, which are asked only because
        // the others all answered.
        EXPECT_EQ(0x3FFFFFFu, self->eaxProperties);
        const RecordingPropertySet::Entry* silent = set.LastSet(EAX3_LISTENER, 5);
        ASSERT_NE(nullptr, silent);
        EXPECT_EQ(-10000, At<int32_t>(silent->data, 0));
    }
    {
        // EAX 2 asks 0, 1, 11, 12, 13, 2 ...: a card without 12 keeps 0, 1 and 11.
        RecordingPropertySet set;
        for (ULONG id : {0u, 1u, 11u, 13u, 2u, 3u})
            set.Support(EAX2_LISTENER, id);
        ASSERT_TRUE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_2));
        EXPECT_EQ((1u << 0) | (1u << 1) | (1u << 11), self->eaxProperties);
        // Property 2 is supported here but comes after 12 in the order, so its bit is not set and
        // the listener is not muted.
        EXPECT_EQ(nullptr, set.LastSet(EAX2_LISTENER, 2));
    }
    {
        // A set that supports nothing must fail both kinds of probe: EAX 3 for want of a single
        // property, EAX 4 at the context.
        RecordingPropertySet set;
        EXPECT_FALSE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_3));
        EXPECT_FALSE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_4));
    }
    // The probes wrote their mask into the live output, whose level is still none, so the mask is
    // put back to match.
    self->eaxProperties = 0;
}

// EAX 4 answers when the context, the four slots and the source all do and slot 0 takes its
// volume; its release clears the locks of slots 2 and 3.
TEST_F(DSoundTest, Eax4ProbeAndRelease) {
    DSoundOutput* self = OutputOf(system);
    const GUID EAX4_CONTEXT = {0x1D4870AD, 0x0DEF, 0x43C0, {0xA4, 0x0C, 0x52, 0x36, 0x32, 0x29, 0x63, 0x42}};
    const GUID EAX4_SLOT1 = {0x08C00E96, 0x74BE, 0x4491, {0x93, 0xAA, 0xE8, 0xAD, 0x35, 0xA4, 0x91, 0x17}};
    RecordingPropertySet set;
    set.Support(EAX4_CONTEXT, 1);
    for (const GUID* slot : {&EAX4_SLOT0, &EAX4_SLOT1, &EAX4_SLOT2})
        set.Support(*slot, 0x10001);
    set.Support(EAX4_SOURCE, 1);
    set.Support(EAX4_SLOT0, 5);
    // Property 1 of slots 2 and 3 is the lock that the release clears. The probe does not ask for
    // it.
    set.Support(EAX4_SLOT2, 1);
    set.Support(EAX4_SLOT3, 1);
    EXPECT_FALSE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_4));  // slot 3 is missing
    set.Support(EAX4_SLOT3, 0x10001);
    ASSERT_TRUE(IAudDSoundProbeEaxOn(self, &set, AUD_DSOUND_EAX_4));
    const RecordingPropertySet::Entry* volume = set.LastSet(EAX4_SLOT0, 5);
    ASSERT_NE(nullptr, volume);
    EXPECT_EQ(-10000, At<int32_t>(volume->data, 0));
    // Stands for the reference the output would own. The release drops it, so the count must end
    // at the one the test holds.
    set.AddRef();
    self->eaxSet = &set;
    self->eax = AUD_DSOUND_EAX_4;
    IAudDSoundReleaseEax(self);
    EXPECT_EQ(nullptr, self->eaxSet);
    EXPECT_EQ(AUD_DSOUND_EAX_NONE, self->eax);
    for (const GUID* slot : {&EAX4_SLOT2, &EAX4_SLOT3}) {
        const RecordingPropertySet::Entry* lock = set.LastSet(*slot, 1);
        ASSERT_NE(nullptr, lock);
        // A lock of 0 lets the slots be changed again once the output is done with them.
        EXPECT_EQ(0u, At<uint32_t>(lock->data, 0));
    }
    EXPECT_EQ(1, set.references);
}

// Capture over the test prefix's null device: the buffer may hold silence, but its size, cursor
// and locks follow the record sound.
TEST_F(DSoundTest, CaptureRecordsIntoABufferOfTheSoundsSize) {
    AudOutput* output = system->output;
    const AudOutputDescription& d = output->description;
    int32_t devices = -1;
    ASSERT_EQ(AudResOk, d.recordGetNumDrivers(&output->state, &devices));
    EXPECT_GE(devices, 0);
    // Indices run from 0, so the device count is the first one out of range; with no devices at
    // all that is index 0.
    EXPECT_EQ(AudResInvalidParam, d.recordGetDriverInfo(&output->state, devices, nullptr, 0, nullptr));
    EXPECT_EQ(AudResInvalidParam, d.recordStart(&output->state, 0, nullptr, true));
    struct {
        uint32_t format;
        int32_t channels;
        uint32_t bytesPerFrame;
    } cases[] = {{AUD_FORMAT_PCM16, 1, 2}, {AUD_FORMAT_PCM16, 2, 4}, {AUD_FORMAT_FLOAT, 1, 4}};
    for (const auto& c : cases) {
        // One number for each case, built from the format and the channel count, so that a failure
        // names its case.
        SCOPED_TRACE(c.format * 10 + uint32_t(c.channels));
        AudWaveFormat format;
        memset(&format, 0, sizeof(format));
        format.format = c.format;
        format.channels = c.channels;
        format.frequency = 44100;
        format.lengthSamples = 44100;
        AudSound* sound = nullptr;
        ASSERT_EQ(AudResOk, IAudSystemCreateSample(system, AUD_MODE_SOFTWARE | AUD_MODE_2D, &format, &sound));
        // Driver -1 lies outside the list and so records from the default device.
        ASSERT_EQ(AudResOk, d.recordStart(&output->state, -1, sound, true));
        DSoundOutput* self = OutputOf(system);
        ASSERT_NE(nullptr, self->captureBuffer);
        DSCBCAPS caps;
        memset(&caps, 0, sizeof(caps));
        caps.dwSize = sizeof(caps);
        ASSERT_TRUE(SUCCEEDED(self->captureBuffer->GetCaps(&caps)));
        // One second at 44100 Hz: 88200 bytes for 16-bit mono and 176400 for stereo or mono float.
        EXPECT_EQ(44100u * c.bytesPerFrame, caps.dwBufferBytes);
        DWORD status = 0;
        ASSERT_TRUE(SUCCEEDED(self->captureBuffer->GetStatus(&status)));
        EXPECT_TRUE(status & DSCBSTATUS_CAPTURING);
        EXPECT_TRUE(status & DSCBSTATUS_LOOPING);
        uint32_t cursor = 0xFFFFFFFF;
        ASSERT_EQ(AudResOk, d.recordGetPosition(&output->state, &cursor));
        // The position is in samples, not bytes, so it stays below 44100 for each of the three
        // formats.
        EXPECT_LT(cursor, 44100u);
        EXPECT_EQ(AudResInvalidParam, d.recordGetPosition(&output->state, nullptr));
        // A lock across the buffer's end comes back in two regions that add up to the request.
        void* first = nullptr;
        void* second = nullptr;
        uint32_t firstLength = 0, secondLength = 0;
        uint32_t end = 44100u * c.bytesPerFrame;
        // Starts 8 frames before the end and asks for 16, so 8 lie at the end and 8 at the start.
        // For 16-bit stereo each region is 32 bytes.
        ASSERT_EQ(AudResOk, d.recordLock(&output->state, end - 8 * c.bytesPerFrame, 16 * c.bytesPerFrame, &first,
                                         &second, &firstLength, &secondLength));
        EXPECT_NE(nullptr, first);
        EXPECT_NE(nullptr, second);
        EXPECT_EQ(8u * c.bytesPerFrame, firstLength);
        EXPECT_EQ(8u * c.bytesPerFrame, secondLength);
        EXPECT_EQ(AudResOk, d.recordUnlock(&output->state, first, second, firstLength, secondLength));
        EXPECT_EQ(AudResOk, d.recordStop(&output->state));
        EXPECT_EQ(nullptr, self->captureBuffer);
        // After the stop there is no buffer to ask, and the position call must report that instead
        // of repeating the last cursor.
        EXPECT_EQ(AudResOutputDriver, d.recordGetPosition(&output->state, &cursor));
        EXPECT_EQ(AudResOk, AudSoundRelease(sound));
    }
}

// The system's recording through DirectSound: the mixer thread's passes copy the capture buffer
// into the sound, and its read position follows the sound's (same length, same rate).
TEST_F(DSoundTest, SystemRecordingFollowsTheCaptureCursor) {
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = 1;
    format.frequency = 44100;
    format.lengthSamples = 44100;
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, IAudSystemCreateSample(system, AUD_MODE_SOFTWARE | AUD_MODE_2D, &format, &sound));
    // Goes through the system instead of the output's callbacks, so the record update runs along
    // with the mixer.
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, -1, sound, true));
    AudOutput* output = system->output;
    EXPECT_TRUE(output->recording);
    EXPECT_EQ(44100u, output->recordLength);
    // Wine's capture over the null device keeps its cursor at 0: what can be seen is that the
    // mixer's passes run the record update without fault and keep the copy at the cursor.
    for (int i = 0; i < 20; i++) {
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        AudOsSleep(5);
    }
    uint32_t cursor = 0;
    ASSERT_EQ(AudResOk, output->description.recordGetPosition(&output->state, &cursor));
    {
        // The mixer thread moves these positions, so they are compared under the lock to get
        // values from the same pass.
        CAudScopedLock guard(system->dspApiLock);
        EXPECT_TRUE(output->recording);
        EXPECT_LE(output->recordReadPosition, cursor);
        EXPECT_EQ(output->recordReadPosition, output->recordPosition);
    }
    ASSERT_EQ(AudResOk, IAudSystemRecordStop(system));
    EXPECT_FALSE(output->recording);
    EXPECT_EQ(nullptr, OutputOf(system)->captureBuffer);
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
    // A recording left running when the system goes is stopped with it.
    sound = nullptr;
    ASSERT_EQ(AudResOk, IAudSystemCreateSample(system, AUD_MODE_SOFTWARE | AUD_MODE_2D, &format, &sound));
    // No stop follows: TearDown releases the system with this recording still running and expects
    // success.
    ASSERT_EQ(AudResOk, IAudSystemRecordStart(system, -1, sound, false));
}

// Loop count 0 plays a looping sound once; a resumed voice loops only with a count left.
TEST_F(DSoundTest, ResumeLoopsOnlyWithALoopCountLeft) {
    for (int32_t count : {-1, 0, 2}) {
        SCOPED_TRACE(count);
        AudChannelHandle handle = 0;
        AudSound* sound = HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_2D | AUD_MODE_LOOP_NORMAL);
        AudVoiceDSound* voice = PlayPaused(sound, &handle);
        ASSERT_NE(nullptr, voice);
        DWORD status = 0;
        ASSERT_TRUE(SUCCEEDED(voice->buffer->GetStatus(&status)));
        EXPECT_FALSE(status & DSBSTATUS_PLAYING);  // started paused: not playing yet
        // The count is set while the voice is still paused, because the choice between looping and
        // playing once is made when the buffer is started.
        ASSERT_EQ(AudResOk, AudChannelSetLoopCount(handle, count));
        ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, false));
        ASSERT_TRUE(SUCCEEDED(voice->buffer->GetStatus(&status)));
        EXPECT_TRUE(status & DSBSTATUS_PLAYING);
        // Counts of -1 and 2 start the buffer looping; 0 starts it without the flag, though the
        // sound itself was made to loop.
        EXPECT_EQ(count != 0, (status & DSBSTATUS_LOOPING) != 0);
        EXPECT_EQ(AudResOk, AudSoundRelease(sound));
    }
}

// Positions of a 44100 Hz 16-bit stereo voice: 176400 bytes are 44100 samples and 1000 ms.
TEST_F(DSoundTest, PositionUnitsOfAStereoVoice) {
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM16;
    format.channels = 2;
    format.frequency = 44100;
    // Two seconds of sound, so the position used below lies in the middle, away from both ends.
    format.lengthSamples = 88200;
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, IAudSystemCreateSample(system, AUD_MODE_HARDWARE | AUD_MODE_2D, &format, &sound));
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(sound, &handle);
    ASSERT_NE(nullptr, voice);
    // A stereo frame is 4 bytes, so 176400 / 4 = 44100 samples, which is 1000 ms at 44100 Hz.
    ASSERT_EQ(AudResOk, voice->SetPosition(176400, AUD_TIME_PCM_BYTES));
    struct {
        uint32_t unit, value;
    } cases[] = {{AUD_TIME_PCM_BYTES, 176400}, {AUD_TIME_PCM, 44100}, {AUD_TIME_MS, 1000}};
    for (const auto& c : cases) {
        uint32_t value = 7;
        ASSERT_EQ(AudResOk, voice->GetPosition(&value, c.unit));
        EXPECT_EQ(c.value, value);
    }
    uint32_t value = 7;
    EXPECT_EQ(AudResFormat, voice->GetPosition(&value, AUD_TIME_RAW_BYTES));
    // A refused unit still writes 0 over the 7, so a caller that ignores the result does not read
    // an old value.
    EXPECT_EQ(0u, value);
    EXPECT_EQ(AudResInvalidParam, voice->GetPosition(nullptr, AUD_TIME_PCM));
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

// The engine's signed 8-bit data goes into DirectSound's buffer as unsigned.
TEST_F(DSoundTest, EightBitSampleUnlocksAsUnsigned) {
    AudWaveFormat format;
    memset(&format, 0, sizeof(format));
    format.format = AUD_FORMAT_PCM8;
    format.channels = 1;
    format.frequency = 22050;
    format.lengthSamples = 4;
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, IAudSystemCreateSample(system, AUD_MODE_HARDWARE | AUD_MODE_2D, &format, &sound));
    IDirectSoundBuffer* buffer = static_cast<AudDSoundSample*>(sound)->buffer;
    ASSERT_NE(nullptr, buffer);
    // Reads DirectSound's buffer directly, past the engine's lock and its conversion. A failed
    // lock gives an empty vector, which matches none of the expected contents.
    auto contents = [buffer]() {
        void* p = nullptr;
        DWORD n = 0;
        std::vector<uint8_t> bytes;
        if (SUCCEEDED(buffer->Lock(0, 4, &p, &n, nullptr, nullptr, 0))) {
            bytes.assign(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n);
            buffer->Unlock(p, n, nullptr, 0);
        }
        return bytes;
    };
    // In unsigned 8-bit audio the middle value 0x80 is silence.
    EXPECT_EQ(std::vector<uint8_t>({0x80, 0x80, 0x80, 0x80}), contents());  // a new buffer is silent
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstLength = 0, secondLength = 0;
    ASSERT_EQ(AudResOk, AudSoundLock(sound, 0, 4, &first, &second, &firstLength, &secondLength));
    const int8_t values[] = {0, 127, -128, -1};
    memcpy(first, values, 4);
    ASSERT_EQ(AudResOk, AudSoundUnlock(sound, first, second, firstLength, secondLength));
    // Each value is moved up by 128: 0 becomes 0x80, 127 becomes 0xFF, -128 becomes 0x00 and -1
    // becomes 0x7F.
    EXPECT_EQ(std::vector<uint8_t>({0x80, 0xFF, 0x00, 0x7F}), contents());
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

// Formats the hardware path refuses: more than stereo or 16 bits below DirectSound 9, and a 3D
// sample that is not 8- or 16-bit mono or stereo.
TEST_F(DSoundTest, HardwareSampleFormats) {
    DSoundOutput* self = OutputOf(system);
    // Kept so that the output gets its real level back after the cases have changed it.
    int32_t level = self->level;
    struct {
        int32_t level;
        uint32_t format;
        int32_t channels;
        uint32_t mode;
        AudResult expected;
    } cases[] = {
        {8, AUD_FORMAT_PCM16, 6, AUD_MODE_2D, AudResFormat},
        {9, AUD_FORMAT_PCM16, 6, AUD_MODE_2D, AudResOk},
        {8, AUD_FORMAT_FLOAT, 1, AUD_MODE_2D, AudResFormat},
        {9, AUD_FORMAT_FLOAT, 1, AUD_MODE_3D, AudResFormat},
        {9, AUD_FORMAT_PCM16, 1, AUD_MODE_3D, AudResOk},
        // DirectSound itself places only mono buffers in 3D: the buffer is refused, not the format.
        {9, AUD_FORMAT_PCM16, 2, AUD_MODE_3D, AudResOutputAlloc},
        {9, AUD_FORMAT_PCM16, 3, AUD_MODE_3D, AudResFormat},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.level * 1000 + int32_t(c.format) * 100 + c.channels * 10 + int32_t(c.mode == AUD_MODE_3D));
        self->level = c.level;
        AudWaveFormat format;
        memset(&format, 0, sizeof(format));
        format.format = c.format;
        format.channels = c.channels;
        format.frequency = 44100;
        format.lengthSamples = 256;
        AudSound* sound = nullptr;
        // Calls the output's own callback, so the result is the DirectSound path's answer, with no
        // choice made by the system before it.
        EXPECT_EQ(c.expected, system->output->description.createSample(&system->output->state,
                                                                        AUD_MODE_HARDWARE | c.mode, &format, &sound));
        // A refused format must leave the sound null; if one is returned all the same, the
        // expectation inside fails.
        if (sound) {
            EXPECT_EQ(c.expected, AudResOk);
            EXPECT_NE(nullptr, static_cast<AudDSoundSample*>(sound)->buffer);
            EXPECT_EQ(AudResOk, AudSoundRelease(sound));
        }
    }
    self->level = level;
}

// The update refreshes a 3D voice's place when DirectSound cannot keep it alone (here a 3D level
// below 1); the engine's right-handed z goes to DirectSound negated.
TEST(DSoundThreeD, UpdateRefreshesPartly3DVoices) {
    struct {
        uint32_t flags;
        float panLevel;
        float z;
    } cases[] = {{0, 0.5f, 3.0f}, {AUD_INIT_3D_RIGHT_HANDED, 0.5f, -3.0f}, {0, 1.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags * 10 + uint32_t(c.panLevel * 2));
        AudSystem* system = AudTestSystem(AUD_OUTPUT_DSOUND, 8, c.flags);
        ASSERT_NE(nullptr, system);
        AudChannelHandle handle = 0;
        AudSound* sound = HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D);
        ASSERT_NE(nullptr, sound);
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, sound, true, &handle));
        AudVoiceDSound* voice = DSoundVoiceOf(handle);
        ASSERT_NE(nullptr, voice);
        ASSERT_NE(nullptr, voice->buffer3D);
        AudChannel* channel = nullptr;
        ASSERT_EQ(AudResOk, IAudChannelValidate(handle, &channel));
        AudVector at = {1.0f, 2.0f, 3.0f};
        ASSERT_EQ(AudResOk, AudChannelSet3DAttributes(handle, &at, nullptr));
        // Written straight into the channel so that no setter sends a position of its own.
        channel->panLevel3D = c.panLevel;
        // Whatever the channel's own setting sent, the update alone decides here.
        D3DVECTOR zero = {0.0f, 0.0f, 0.0f};
        ASSERT_TRUE(SUCCEEDED(voice->buffer3D->SetPosition(zero.x, zero.y, zero.z, DS3D_IMMEDIATE)));
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        // Starts at a value that no case expects, so a read that wrote nothing would fail.
        D3DVECTOR got = {9.0f, 9.0f, 9.0f};
        ASSERT_TRUE(SUCCEEDED(voice->buffer3D->GetPosition(&got)));
        // A partly 3D voice gets its position from the update; a fully 3D one must still be at the
        // zero written above.
        EXPECT_FLOAT_EQ(c.panLevel < 1.0f ? 1.0f : 0.0f, got.x);
        EXPECT_FLOAT_EQ(c.panLevel < 1.0f ? 2.0f : 0.0f, got.y);
        EXPECT_FLOAT_EQ(c.z, got.z);
        EXPECT_EQ(AudResOk, AudSystemRelease(system));
    }
}

// The device lists keep 32 devices with identifiers: the default device and a 33rd are left out.
TEST(DSoundDriverList, SkipsTheDefaultDeviceAndKeeps32) {
    char* names[AUD_DSOUND_MAX_DRIVERS] = {};
    GUID guids[AUD_DSOUND_MAX_DRIVERS] = {};
    int32_t count = 0;
    IAudDSoundAddListed(names, guids, &count, nullptr, "Primary Sound Driver");
    EXPECT_EQ(0, count);
    // Two more than the list holds, so both the limit and the calls after it are tried.
    for (uint32_t i = 0; i < 34; i++) {
        GUID id = {i + 1, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
        char name[16];
        snprintf(name, sizeof(name), "device %u", i);
        IAudDSoundAddListed(names, guids, &count, &id, name);
    }
    ASSERT_EQ(32, count);
    EXPECT_STREQ("device 0", names[0]);
    EXPECT_STREQ("device 31", names[31]);
    // Data1 is the loop index plus one, so the last device kept, number 31, carries 32. Names and
    // identifiers must stay in step.
    EXPECT_EQ(32u, guids[31].Data1);
    // The list keeps its own copies of the names, which the holder of the arrays frees.
    for (int32_t i = 0; i < count; i++)
        AudMemFree(names[i], __FILE__, __LINE__, 0);
}

// A sound opened from a WAV file on a DirectSound system without a software or hardware choice
// is a hardware sound: its data lands in a DirectSound buffer and it plays on a hardware voice.
TEST_F(DSoundTest, OpenedSoundIsHardwareByDefault) {
    std::vector<int16_t> pcm = AudTestSine(500.0, 8000, 800);
    uint32_t dataBytes = uint32_t(pcm.size() * 2);
    // The smallest usual WAV layout: a 44-byte header with one format chunk, followed by the
    // samples.
    std::vector<uint8_t> wav(44 + dataBytes);
    auto u32 = [&wav](size_t at, uint32_t v) { memcpy(&wav[at], &v, 4); };
    auto u16 = [&wav](size_t at, uint16_t v) { memcpy(&wav[at], &v, 2); };
    memcpy(&wav[0], "RIFF", 4);
    // The RIFF size leaves out the first eight bytes of the file: 44 - 8 = 36, plus the data.
    u32(4, 36 + dataBytes);
    memcpy(&wav[8], "WAVEfmt ", 8);
    u32(16, 16);
    u16(20, 1);
    u16(22, 1);
    u32(24, 8000);
    // The byte rate: 8000 frames a second of 2 bytes each.
    u32(28, 16000);
    u16(32, 2);
    u16(34, 16);
    memcpy(&wav[36], "data", 4);
    u32(40, dataBytes);
    memcpy(&wav[44], pcm.data(), dataBytes);
    AudCreateSoundInfo info;
    memset(&info, 0, sizeof(info));
    info.size = AUD_CREATESOUNDINFO_SIZE;
    // A sound opened from memory has no file to give its size, so the length must be passed in.
    info.length = uint32_t(wav.size());
    AudSound* sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreateSound(system, reinterpret_cast<const char*>(wav.data()),
                                             AUD_MODE_MEMORY | AUD_MODE_2D, &info, &sound));
    // The mode asked for neither hardware nor software, so this bit was added while the sound was
    // being opened.
    ASSERT_TRUE(sound->mode & AUD_MODE_HARDWARE);
    EXPECT_EQ(1, sound->channels);
    EXPECT_FLOAT_EQ(8000.0f, sound->defaultFrequency);
    EXPECT_EQ(800u, sound->length);
    IDirectSoundBuffer* buffer = static_cast<AudDSoundSample*>(sound)->buffer;
    ASSERT_NE(nullptr, buffer);
    void* p = nullptr;
    DWORD n = 0;
    ASSERT_TRUE(SUCCEEDED(buffer->Lock(0, dataBytes, &p, &n, nullptr, nullptr, 0)));
    EXPECT_EQ(dataBytes, n);
    // 16-bit samples go into the buffer byte for byte; only 8-bit data is converted.
    EXPECT_EQ(0, memcmp(p, pcm.data(), dataBytes));
    buffer->Unlock(p, n, nullptr, 0);
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(sound, &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_EQ(AudResOk, AudChannelSetVolume(handle, 0.5f));
    LONG volume = 0;
    ASSERT_TRUE(SUCCEEDED(voice->buffer->GetVolume(&volume)));
    EXPECT_EQ(-602, volume);
    DWORD frequency = 0;
    ASSERT_TRUE(SUCCEEDED(voice->buffer->GetFrequency(&frequency)));
    // The voice starts at the rate from the file's header, not at the mixer's rate.
    EXPECT_EQ(8000u, frequency);
    EXPECT_EQ(AudResOk, AudSoundRelease(sound));
}

// Distances, head-relative mode and frequency reach the voice's DirectSound buffers.
TEST_F(DSoundTest, ThreeDSettingsReachTheBuffer) {
    AudChannelHandle handle = 0;
    AudVoiceDSound* voice = PlayPaused(HardwareTone(system, AUD_MODE_HARDWARE | AUD_MODE_3D), &handle);
    ASSERT_NE(nullptr, voice);
    ASSERT_NE(nullptr, voice->buffer3D);
    ASSERT_EQ(AudResOk, AudChannelSet3DMinMaxDistance(handle, 2.0f, 50.0f));
    D3DVALUE low = 0, high = 0;
    ASSERT_TRUE(SUCCEEDED(voice->buffer3D->GetMinDistance(&low)));
    ASSERT_TRUE(SUCCEEDED(voice->buffer3D->GetMaxDistance(&high)));
    EXPECT_FLOAT_EQ(2.0f, low);
    EXPECT_FLOAT_EQ(50.0f, high);
    AudChannel* channel = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelValidate(handle, &channel));
    // The two modes are tried in this order so that the second must undo the first; normal mode is
    // also what a buffer starts with.
    struct {
        uint32_t mode;
        DWORD expected;
    } modes[] = {{AUD_MODE_3D | AUD_MODE_3D_HEAD_RELATIVE, DS3DMODE_HEADRELATIVE},
                 {AUD_MODE_3D | AUD_MODE_3D_WORLD_RELATIVE, DS3DMODE_NORMAL}};
    for (const auto& m : modes) {
        ASSERT_EQ(AudResOk, IAudChannelSetMode(channel, m.mode));
        // 99 is not a DirectSound 3D mode, so a call that wrote nothing cannot pass.
        DWORD got = 99;
        ASSERT_TRUE(SUCCEEDED(voice->buffer3D->GetMode(&got)));
        EXPECT_EQ(m.expected, got);
    }
    ASSERT_EQ(AudResOk, AudChannelSetFrequency(handle, 22050.0f));
    DWORD frequency = 0;
    ASSERT_TRUE(SUCCEEDED(voice->buffer->GetFrequency(&frequency)));
    EXPECT_EQ(22050u, frequency);
}
