/*
 * Drives the audio engine through its public calls and its internals, and checks what comes back
 * as result codes, fields and mixed samples. Each test builds its own system, plays generated
 * sines on it and releases it, so no engine state passes between tests. Handles from play-sound
 * are turned into channel slots, whose fields are then set or read directly to reach states the
 * public calls hide. On the non-real-time outputs the sound advances through AudSystemUpdate, so
 * results don't depend on timing; one test uses a real-time output to run the mixer thread against
 * changing channels. The rolloff test renders to files and compares them with numpy.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "External/Src/Aud/src/aud.h"
#include "External/Src/Aud/src/aud_channelgroupi.h"
#include "External/Src/Aud/src/aud_channeli.h"
#include "External/Src/Aud/src/aud_output.h"
#include "External/Src/Aud/src/aud_reverbi.h"
#include "External/Src/Aud/src/aud_soundi.h"
#include "External/Src/Aud/src/aud_systemi.h"
#include "External/Src/Aud/src/aud_test.h"
#include "External/Src/Aud/src/aud_voice.h"
#include "External/Src/Aud/src/aud_voice_software.h"
#include "External/Src/Aud/win32/src/aud_os_misc.h"

namespace {

// The slot index sits in bits 16 to 27 of a handle, below the four bits that carry the system's
// index. For example 0x107F0001 gives 0x07F, slot 127 of system 1.
uint32_t IndexOf(AudChannelHandle handle) {
    return (handle >> 16) & 0xFFF;
}

// Goes by the slot index alone and does not ask whether the handle is still current: for a stale
// handle it gives the slot as it is now, perhaps playing something else.
AudChannel* ChannelOf(AudSystem* system, AudChannelHandle handle) {
    return &system->channels[IndexOf(handle)];
}

// The channel must have been given a voice, as voices[0] is used without a check.
bool OnEmulatedVoice(AudChannel* channel) {
    bool isVirtual = false;
    channel->voices[0]->IsVirtual(&isVirtual);
    return isVirtual;
}

// The group connection's level of speaker `row` for source channel `column`.
float Level(AudChannel* channel, int32_t row, int32_t column) {
    // The cast is unchecked, so the channel must be on a software voice at this moment, not on an
    // emulated one.
    AudVoiceSoftware* voice = static_cast<AudVoiceSoftware*>(channel->voices[0]);
    return voice->groupConnection->levels[row][column];
}

}  // namespace

// Handles from play-sound go stale when their channel ends and reused once it starts again; the
// free list hands out the highest index first.
TEST(AudChannel, HandlesEndGoStaleAndComeBackReused) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 128);
    ASSERT_NE(nullptr, system);
    AudSound* blip = AudTestSample(system, AudTestSine(440.0, 48000, 1000), 1, 48000);
    ASSERT_NE(nullptr, blip);
    AudChannelHandle first = 0, second = 0;
    // Index -1 lets the system choose the slot. With 128 slots free that is 127, then 126.
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, blip, false, &first));
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, blip, false, &second));
    EXPECT_EQ(127u, IndexOf(first));
    EXPECT_EQ(126u, IndexOf(second));
    // The top four bits of the handle name the system that made it.
    EXPECT_EQ(system->index, first >> 28);
    bool playing = false;
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(first, &playing));
    EXPECT_TRUE(playing);
    // A handle fetched by index, unlike one from play-sound, is expected to follow the slot:
    // further down it still answers after the slot has been given to a new sound.
    AudChannelHandle byIndex = 0;
    ASSERT_EQ(AudResOk, AudSystemGetChannel(system, 127, &byIndex));
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(byIndex, &playing));

    // 1000 frames end in the first mixed block; the next update finds the end.
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(first, &playing));
    // The variable was true from the calls above, so this shows that a refused call still writes
    // its result, as false.
    EXPECT_FALSE(playing);
    EXPECT_EQ(AudResInvalidHandle, AudChannelStop(first));
    // Starts at 7 so that the 0 checked below must have been written by the failing call.
    uint32_t position = 7;
    EXPECT_EQ(AudResInvalidHandle, AudChannelGetPosition(first, &position, AUD_TIME_PCM));
    EXPECT_EQ(0u, position);

    AudChannelHandle again = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, 127, blip, false, &again));
    EXPECT_EQ(127u, IndexOf(again));
    // The old handle names the same slot as the new one but an earlier use of it. While the slot
    // lies idle such a handle is invalid; once the slot plays again the answer changes to reused.
    EXPECT_EQ(AudResChannelReused, AudChannelSetVolume(first, 0.5f));
    EXPECT_EQ(AudResOk, AudChannelSetVolume(again, 0.5f));
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(byIndex, &playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(AudResOk, AudChannelStop(again));
    // Repeated stops give the same handle: the old one stays merely ended.
    EXPECT_EQ(AudResInvalidHandle, AudChannelStop(again));
    // From here on only the handle may be used: the system pointer is dead, while a handle can
    // still be looked up and refused.
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(again, &playing));
}

// Two slots and three sounds force the third play to take a slot that is in use. The new handle
// then has the index of the second one, and the second handle stops being valid although its sound
// had not run out.
TEST(AudChannel, TakingOverThePlayingChannelEndsItsHandle) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 2);
    ASSERT_NE(nullptr, system);
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 48000, 48000), 1, 48000);
    AudChannelHandle a = 0, b = 0, c = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &a));
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &b));
    // Equal importance keeps the order of arrival: the last started is the least important.
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &c));
    EXPECT_EQ(IndexOf(b), IndexOf(c));
    bool playing = false;
    EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(b, &playing));
    EXPECT_EQ(AudResOk, AudChannelIsPlaying(a, &playing));
    EXPECT_TRUE(playing);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));

    // A system with no channels is allowed. It makes no emulated output, and each attempt to play
    // is refused for want of a channel.
    AudSystem* none = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 0);
    ASSERT_NE(nullptr, none);
    EXPECT_EQ(nullptr, none->emulatedOutput);
    AudSound* other = AudTestSample(none, AudTestSine(440.0, 48000, 100), 1, 48000);
    // Any value but 0 would do: the check below needs to see the failing call clear the handle.
    c = 99;
    EXPECT_EQ(AudResNoFreeChannel, AudSystemPlaySound(none, -1, other, false, &c));
    EXPECT_EQ(0u, c);
    // A sound released with its system is no handle any more.
    ASSERT_EQ(AudResOk, AudSystemRelease(none));
    EXPECT_EQ(AudResInvalidHandle, AudSoundRelease(other));
}

// A quiet channel moves to an emulated voice; the system's update gives the freed real voice to
// the most important virtual channel.
TEST(AudChannel, QuietChannelsGoVirtualAndTheUpdateGivesVoicesBack) {
    // Four channels share two real voices, the last argument. The first two sounds take them, so
    // the third must start on an emulated voice and waits there.
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 4, AUD_INIT_VOL0_BECOMES_VIRTUAL, nullptr, 2);
    ASSERT_NE(nullptr, system);
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 48000, 48000), 1, 48000);
    AudChannelHandle handles[3];
    for (AudChannelHandle& handle : handles)
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &handle));
    AudChannel* loud = ChannelOf(system, handles[0]);
    AudChannel* quiet = ChannelOf(system, handles[1]);
    AudChannel* waiting = ChannelOf(system, handles[2]);
    EXPECT_FALSE(OnEmulatedVoice(loud));
    EXPECT_FALSE(OnEmulatedVoice(quiet));
    EXPECT_TRUE(OnEmulatedVoice(waiting));
    // The reason for being virtual is kept in the flags. This one means no real voice was free at
    // the start; a channel that went quiet carries a different flag, and the update treats the two
    // differently.
    EXPECT_TRUE(waiting->flags & AUD_CHANNEL_VIRTUAL_AT_SETUP);

    // Audibility exactly at the threshold (0) is quiet.
    ASSERT_EQ(AudResOk, AudChannelSetVolume(handles[1], 0.0f));
    EXPECT_TRUE(OnEmulatedVoice(quiet));
    EXPECT_TRUE(quiet->flags & AUD_CHANNEL_VIRTUAL_BY_VOLUME);
    bool playing = false;
    ASSERT_EQ(AudResOk, AudChannelIsPlaying(handles[1], &playing));
    EXPECT_TRUE(playing);

    // The quiet channel has left one real voice unused. The update moves the waiting channel onto
    // it and clears its flag, while the quiet one stays emulated because its volume is still at
    // the threshold.
    ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    EXPECT_FALSE(OnEmulatedVoice(waiting));
    EXPECT_FALSE(waiting->flags & AUD_CHANNEL_VIRTUAL_AT_SETUP);
    EXPECT_TRUE(OnEmulatedVoice(quiet));
    // Its position came along: the emulated voice kept moving where the real one left off.
    uint32_t position = 0;
    ASSERT_EQ(AudResOk, AudChannelGetPosition(handles[2], &position, AUD_TIME_PCM));
    EXPECT_LT(position, 48000u);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudChannel, SortKeysFollowPriorityAndAudibility) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 48000, 4800), 1, 48000);
    // The expected keys fit priority * 1001 + (1 - volume) * 1000. Priority 128 at volume 0.25
    // gives 128128 + 750 = 128878. One step of priority adds 1001 and the whole volume range at
    // most 1000, so volume orders channels within a priority but cannot lift one past another
    // priority.
    struct Case {
        int32_t priority;
        float volume;
        uint32_t key;
    } cases[] = {{0, 1.0f, 0}, {0, 0.5f, 500}, {128, 1.0f, 128128}, {128, 0.25f, 128878}, {256, 0.0f, 257256}};
    std::vector<AudChannel*> channels;
    for (const Case& c : cases) {
        AudChannelHandle handle = 0;
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &handle));
        AudChannel* channel = ChannelOf(system, handle);
        // Priority is written straight into the field, which leaves the key as it was. The volume
        // call that follows is what works the key out again and puts the channel in its place in
        // the list.
        channel->priority = c.priority;
        ASSERT_EQ(AudResOk, IAudChannelSetVolume(channel, c.volume, true));
        EXPECT_EQ(c.key, channel->sortKey) << c.priority << " " << c.volume;
        channels.push_back(channel);
    }
    // Equal keys keep their order of arrival.
    AudChannelHandle late = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &late));
    AudChannel* twin = ChannelOf(system, late);
    // Brings the latecomer to key 128128, the same as channels[2]. It must land behind that one
    // and ahead of channels[3], whose key is 128878.
    twin->priority = 128;
    ASSERT_EQ(AudResOk, IAudChannelSetVolume(twin, 1.0f, true));
    std::vector<AudChannel*> sorted;
    // The list is a ring closed by channelsSorted itself, which carries no channel: the walk
    // starts after it and stops on coming back to it. Lower keys come first.
    for (AudLink* link = system->channelsSorted.next; link != &system->channelsSorted; link = link->next)
        sorted.push_back(AudLinkData<AudChannel>(link));
    std::vector<AudChannel*> expected = {channels[0], channels[1], channels[2], twin, channels[3], channels[4]};
    EXPECT_EQ(expected, sorted);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Distance, cone and doppler factors of a 3D channel against tables worked out by hand.
TEST(AudChannel, DistanceConeAndDopplerAttenuation) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 4);
    ASSERT_NE(nullptr, system);
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 48000, 48000), 1, 48000,
                                   AUD_MODE_SOFTWARE | AUD_MODE_3D | AUD_MODE_LOOP_OFF);
    AudChannelHandle handle = 0;
    // Started paused, as nothing needs to be mixed here: the factors are worked out by calling
    // IAudChannelCompute3D directly.
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, true, &handle));
    AudChannel* channel = ChannelOf(system, handle);
    static const AudRolloffPoint CURVE[] = {{2.0f, 1.0f, 0}, {4.0f, 0.5f, 0}, {8.0f, 0.1f, 0}};
    // Inverse rolloff is min / (min + scale * (distance - min)), with the distance held between
    // min and max: min 2, max 3 at 100 gives 2 / (2 + 1). Linear falls from 1 at min to 0 at max,
    // and equal bounds give 1 instead of a division by zero. The custom curve is interpolated, so
    // distance 3 lies halfway between 1.0 and 0.5, and its end values hold outside it. The last
    // row expects full volume at 1e9, not the 0.1 that holding at max would give.
    struct Case {
        uint32_t rolloff;
        float minDistance, maxDistance, rolloffScale, distance, volume;
    } cases[] = {
        {AUD_MODE_3D_INVERSE_ROLLOFF, 1, 10000, 1, 0.5f, 1.0f},
        {AUD_MODE_3D_INVERSE_ROLLOFF, 1, 10000, 1, 2, 0.5f},
        {AUD_MODE_3D_INVERSE_ROLLOFF, 1, 10000, 1, 4, 0.25f},
        {AUD_MODE_3D_INVERSE_ROLLOFF, 1, 10000, 2, 2, 1.0f / 3.0f},
        {AUD_MODE_3D_INVERSE_ROLLOFF, 2, 3, 1, 100, 2.0f / 3.0f},
        {AUD_MODE_3D_LINEAR_ROLLOFF, 0, 10, 1, 5, 0.5f},
        {AUD_MODE_3D_LINEAR_ROLLOFF, 0, 10, 1, 20, 0.0f},
        {AUD_MODE_3D_LINEAR_ROLLOFF, 5, 5, 1, 100, 1.0f},
        {AUD_MODE_3D_CUSTOM_ROLLOFF, 1, 10, 1, 1, 1.0f},
        {AUD_MODE_3D_CUSTOM_ROLLOFF, 1, 10, 1, 3, 0.75f},
        {AUD_MODE_3D_CUSTOM_ROLLOFF, 1, 10, 1, 100, 0.1f},
        {AUD_MODE_3D_INVERSE_ROLLOFF, 1, 10, 1, 1e9f, 1.0f},
    };
    for (const Case& c : cases) {
        // The rolloff bits are cleared before the row's own are set, so that the choice of the row
        // before does not stay in the mode.
        channel->voices[0]->mode = (channel->voices[0]->mode & ~0x4300000u) | c.rolloff;
        // The channel takes a pointer to the points, not the points themselves, so the array must
        // outlive its use; being static, it does. The count has to match the array.
        channel->rolloff = CURVE;
        channel->rolloffCount = 3;
        channel->minDistance = c.minDistance;
        channel->maxDistance = c.maxDistance;
        system->rolloffScale = c.rolloffScale;
        channel->position3D = {0.0f, c.distance, 0.0f};
        // The position was written without its setter, so the change has to be flagged by hand
        // before the factors are computed.
        channel->flags |= AUD_CHANNEL_3D_CHANGED;
        // No row expects -1, so a computation that was skipped shows up as a failure instead of
        // passing on the value of the row before.
        channel->distanceVolume = -1.0f;
        ASSERT_EQ(AudResOk, IAudChannelCompute3D(channel, 16));
        EXPECT_NEAR(c.volume, channel->distanceVolume, 1e-6f) << c.rolloff << " at " << c.distance;
    }

    // The source sits at z = 5 and the listener at the origin. Facing the listener is inside the
    // cone, and facing away is 180 degrees off the axis, a full angle of 360, beyond the outer
    // 270. Facing sideways is 90 degrees off, a full angle of 180, halfway between 90 and 270, so
    // the volume is halfway between 1 and 0.5.
    struct Cone {
        AudVector orientation;
        float volume;
    } cones[] = {{{0, 0, -1}, 1.0f}, {{0, 0, 1}, 0.5f}, {{1, 0, 0}, 0.75f}};
    channel->position3D = {0.0f, 0.0f, 5.0f};
    channel->coneInsideAngle = 90.0f;
    channel->coneOutsideAngle = 270.0f;
    channel->coneOutsideVolume = 0.5f;
    for (const Cone& c : cones) {
        channel->coneOrientation = c.orientation;
        channel->flags |= AUD_CHANNEL_3D_CHANGED;
        ASSERT_EQ(AudResOk, IAudChannelCompute3D(channel, 16));
        EXPECT_NEAR(c.volume, channel->coneVolume, 1e-6f);
    }
    // Both angles at 360 leave no outside and no transition. The orientation is still the sideways
    // one from the last row, which gave 0.75 before.
    channel->coneInsideAngle = channel->coneOutsideAngle = 360.0f;
    channel->flags |= AUD_CHANNEL_3D_CHANGED;
    ASSERT_EQ(AudResOk, IAudChannelCompute3D(channel, 16));
    EXPECT_EQ(1.0f, channel->coneVolume);

    // Approaching at 10 m/s raises the pitch by (340 + 10) / 340; outside 1..1000 ms dt is 1 s.
    struct Doppler {
        uint32_t elapsed;
        float factor;
    } dopplers[] = {{0, 350.0f / 340.0f}, {2000, 350.0f / 340.0f}, {500, 350.0f / 340.0f}};
    for (const Doppler& d : dopplers) {
        // Position and velocity are set again for each row, so that every row starts from the same
        // approach towards the listener.
        channel->position3D = {0.0f, 0.0f, 10.0f};
        channel->velocity3D = {0.0f, 0.0f, -10.0f};
        channel->flags |= AUD_CHANNEL_3D_CHANGED;
        ASSERT_EQ(AudResOk, IAudChannelCompute3D(channel, d.elapsed));
        EXPECT_NEAR(d.factor, channel->dopplerFactor, 1e-5f) << d.elapsed;
    }
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudChannel, SettingsRefusedOrClampedAsTabled) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    // The speaker mode is set between create and init, which is why this test builds its system
    // step by step. Six speakers make indices 0 to 5 valid.
    ASSERT_EQ(AudResOk, AudSystemSetSpeakerMode(system, AUD_SPEAKERMODE_5POINT1));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND_NRT));
    ASSERT_EQ(AudResOk, AudSystemInit(system, 4, 0, nullptr));
    AudSound* flat = AudTestSample(system, AudTestSine(440.0, 48000, 4800), 1, 48000);
    AudSound* spatial = AudTestSample(system, AudTestSine(440.0, 48000, 4800), 1, 48000,
                                      AUD_MODE_SOFTWARE | AUD_MODE_3D | AUD_MODE_LOOP_OFF);
    AudChannelHandle a = 0, b = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, flat, true, &a));
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, spatial, true, &b));
    AudChannel* channel = ChannelOf(system, a);
    // Holds two values, while one of the calls below passes a count of 7. That count has to be
    // refused before the levels are read.
    float levels[2] = {2.0f, 0.5f};
    // Speaker 6 is a position that this six-speaker system does not have, whereas 8 is refused as
    // a bad parameter. Each case has its own result code.
    EXPECT_EQ(AudResInvalidPosition, IAudChannelSetSpeakerLevels(channel, 6, levels, 1, true));
    EXPECT_EQ(AudResInvalidParam, IAudChannelSetSpeakerLevels(channel, 8, levels, 1, true));
    EXPECT_EQ(AudResTooManyChannels, IAudChannelSetSpeakerLevels(channel, 0, levels, 7, true));
    ASSERT_EQ(AudResOk, IAudChannelSetSpeakerLevels(channel, 2, levels, 2, true));
    float back[2] = {};
    ASSERT_EQ(AudResOk, IAudChannelGetSpeakerLevels(channel, 2, back, 2));
    // The level of 2.0 was accepted and held to 1, not refused; 0.5 came through unchanged.
    EXPECT_EQ(1.0f, back[0]);
    EXPECT_EQ(0.5f, back[1]);

    // The kind of channel decides the answer: a 2D channel refuses distances outright, and a 3D
    // one refuses a minimum above the maximum.
    EXPECT_EQ(AudResNeeds3D, AudChannelSet3DMinMaxDistance(a, 1.0f, 2.0f));
    EXPECT_EQ(AudResInvalidParam, AudChannelSet3DMinMaxDistance(b, 2.0f, 1.0f));
    // Too large a volume is clamped to 1 and the call still succeeds, unlike the bad distances
    // above.
    EXPECT_EQ(AudResOk, AudChannelSetVolume(a, 7.0f));
    EXPECT_EQ(1.0f, channel->volume);
    // A 3D channel keeps a pan for later but its voices do not take it.
    AudChannel* spatialChannel = ChannelOf(system, b);
    // Taken before the pan changes, so the check does not depend on what level a 3D source starts
    // with.
    float before = Level(spatialChannel, 0, 0);
    ASSERT_EQ(AudResOk, AudChannelSetPan(b, -1.0f));
    EXPECT_EQ(-1.0f, spatialChannel->pan);
    EXPECT_EQ(before, Level(spatialChannel, 0, 0));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Pan laws of the software voice's group connection, and the 3D placement between the speakers.
TEST(AudVoiceSoftware, PanAndPlacementLevels) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8);
    ASSERT_NE(nullptr, system);
    AudSound* mono = AudTestSample(system, AudTestSine(440.0, 48000, 4800), 1, 48000);
    AudSound* stereo = AudTestSample(system, AudTestSine(440.0, 48000, 4800, 0.5, 2), 2, 48000);
    AudSound* spatial = AudTestSample(system, AudTestSine(440.0, 48000, 4800), 1, 48000,
                                      AUD_MODE_SOFTWARE | AUD_MODE_3D | AUD_MODE_LOOP_OFF);
    AudChannelHandle a = 0, b = 0, c = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, mono, true, &a));
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, stereo, true, &b));
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, spatial, true, &c));
    // A centred mono source goes to both sides at the square root of one half, which keeps the
    // summed power at 0.5 + 0.5 = 1. A stereo source sends left to left and right to right at full
    // level, with nothing crossing over.
    EXPECT_NEAR(0.70710677f, Level(ChannelOf(system, a), 0, 0), 1e-6f);
    EXPECT_NEAR(0.70710677f, Level(ChannelOf(system, a), 1, 0), 1e-6f);
    EXPECT_EQ(1.0f, Level(ChannelOf(system, b), 0, 0));
    EXPECT_EQ(1.0f, Level(ChannelOf(system, b), 1, 1));
    EXPECT_EQ(0.0f, Level(ChannelOf(system, b), 0, 1));

    AudChannel* channel = ChannelOf(system, c);
    // Positive x is to the right and positive z ahead. A panLevel of 1 takes the levels from the
    // position alone and 0 from the pan alone, which is why the last row is heard on the left
    // although its source stands on the right.
    struct Case {
        AudVector position;
        float panLevel;
        float pan;
        float left, right;
    } cases[] = {
        {{0, 0, 5}, 1.0f, 0.0f, 0.70710677f, 0.70710677f},  // straight ahead
        {{5, 0, 0}, 1.0f, 0.0f, 0.0f, 1.0f},                // to the right
        {{0, 0, 0}, 1.0f, 0.0f, 0.70710677f, 0.70710677f},  // at the listener: 1.4142135 / 2
        {{5, 0, 0}, 0.0f, -1.0f, 1.0f, 0.0f},               // pure 2D, panned left
    };
    for (const Case& t : cases) {
        // The fields are set without their setters, so the voice's Update3D has to be called for
        // the group connection's levels to follow.
        channel->position3D = t.position;
        channel->panLevel3D = t.panLevel;
        channel->pan = t.pan;
        channel->speakerKind = AUD_SPEAKERS_PAN;
        ASSERT_EQ(AudResOk, channel->voices[0]->Update3D());
        EXPECT_NEAR(t.left, Level(channel, 0, 0), 1e-5f) << t.position.x << "," << t.position.z;
        EXPECT_NEAR(t.right, Level(channel, 1, 0), 1e-5f) << t.position.x << "," << t.position.z;
    }
    // With two listeners every source counts as being at the listener.
    system->listenerCount = 2;
    channel->position3D = {5, 0, 0};
    channel->panLevel3D = 1.0f;
    ASSERT_EQ(AudResOk, channel->voices[0]->Update3D());
    EXPECT_NEAR(0.70710677f, Level(channel, 1, 0), 1e-5f);
    system->listenerCount = 1;
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The emulated voice's clock: frames advanced per tick, ends, loops and a start in the future.
TEST(AudVoiceEmulated, TicksMoveThePositionInRealTime) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 4);
    ASSERT_NE(nullptr, system);
    // This channel and the sound below live on the stack, outside the system's own lists. At 44100
    // Hz a tick of 10 ms is exactly 441 frames, which keeps the expected positions whole.
    AudChannel parent;
    IAudChannelConstruct(&parent, system, 0);
    parent.frequency = 44100.0f;
    AudSound sound;
    sound.length = 44100;
    AudVoice* voice = nullptr;
    int32_t got = 0;
    // Asks the emulated pool for one voice at any index. It is ticked by hand below, so no update
    // is needed to move it.
    ASSERT_EQ(AudResOk, AudChannelPoolAllocate(system->emulatedOutput->pool2D, &voice, -1, 1, &got, false));
    voice->parent = &parent;
    voice->sound = &sound;
    // Resets the voice's own playback state and nothing more. Loop points and the parent's start
    // time carry over from one case to the next, so a case that depends on them must set them
    // itself.
    auto restart = [&](uint32_t mode, uint32_t position, int32_t direction) {
        voice->mode = mode;
        voice->position = position;
        voice->direction = direction;
        voice->state = AUD_VOICE_PLAYING;
    };

    restart(AUD_MODE_LOOP_OFF, 0, 0);
    ASSERT_EQ(AudResOk, voice->Tick(10));
    EXPECT_EQ(441u, voice->position);
    // Direction 1 plays backwards: 441 frames back from position 441 is 0.
    restart(AUD_MODE_LOOP_OFF, 441, 1);
    voice->Tick(10);
    EXPECT_EQ(0u, voice->position);

    restart(AUD_MODE_LOOP_OFF, 0, 0);
    // 99 ticks reach 43659 of 44100 frames, so the voice is still playing. The next one lands
    // exactly on the length, which already counts as the end, and the position stays there.
    for (int i = 0; i < 99; i++)
        voice->Tick(10);
    EXPECT_TRUE(voice->state & AUD_VOICE_PLAYING);
    voice->Tick(10);
    EXPECT_FALSE(voice->state & AUD_VOICE_PLAYING);
    EXPECT_EQ(44100u, voice->position);

    restart(AUD_MODE_LOOP_NORMAL, 0, 0);
    voice->loopStart = 0;
    voice->loopLength = 1000;
    // A count of 2 means two jumps back after the first pass, so three passes in all. Positions
    // run 441, 882, 1323 wrapped to 323, 764, 1205 wrapped to 205, 646, and then 1087, which is
    // cut to the loop's end at 1000.
    voice->loopCount = 2;
    int ticks = 0;
    // The limit of 100 ticks keeps a voice that fails to end from hanging the test.
    while ((voice->state & AUD_VOICE_PLAYING) && ticks < 100) {
        voice->Tick(10);
        ticks++;
    }
    EXPECT_EQ(0, voice->loopCount);
    EXPECT_EQ(1000u, voice->position);
    EXPECT_EQ(7, ticks);  // 441 frames a tick: wraps at ticks 3 and 5, the end at tick 7

    restart(AUD_MODE_LOOP_OFF, 0, 0);
    // The start time is compared with the output clock, which ticking a voice does not move. The
    // start therefore stays ahead however often the voice is ticked. Since restart does not clear
    // the start time, this case comes last.
    parent.startTime = IAudSystemOutputClock(system) + 48000;
    for (int i = 0; i < 100; i++)
        voice->Tick(10);
    EXPECT_EQ(0u, voice->position);
    // The sound and the parent are locals of this test while the voice belongs to the system's
    // pool, so both pointers are cleared before the voice goes back.
    voice->sound = nullptr;
    voice->parent = nullptr;
    AudChannelPoolGiveBack(voice);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// The voice base turns a speaker mix into a volume and a pan for voices that carry one channel.
TEST(AudVoice, SpeakerMixBecomesVolumeAndPan) {
    // Catches the two calls that the base class makes while turning a mix into volume and pan. The
    // starting values lie outside what any row expects, so a call that never came would show.
    struct Recorder : AudVoice {
        AudResult SetVolume(float v) override {
            volume = v;
            return AudResOk;
        }
        AudResult SetPan(float p, float fb) override {
            pan = p;
            frontBack = fb;
            return AudResOk;
        }
        float volume = -1, pan = -2, frontBack = -2;
    };
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 1);
    ASSERT_NE(nullptr, system);
    AudChannel parent;
    IAudChannelConstruct(&parent, system, 0);
    parent.volume = 0.8f;
    AudSound mono;
    AudSound stereo;
    stereo.channels = 2;
    AudSound right;
    // Makes this sound a part of the stereo one. Together with subchannel 1 below it stands for
    // the right-hand half of a stereo pair, played by a voice of its own.
    right.parent = &stereo;
    Recorder voice;
    voice.parent = &parent;

    // In the third row the levels add up to 0.5, which times the channel's volume of 0.8 gives
    // 0.4, and front-back is -0.5 because both speakers lie behind. In the second row the sum of 3
    // is held to 1, so the volume stays 0.8. The last row expects the right half of a pair fully
    // right, although its mix also has 0.3 on the left.
    struct Case {
        AudSound* sound;
        int32_t subchannel;
        float levels[8];
        float volume, pan, frontBack;
    } cases[] = {
        {&mono, 0, {1, 0, 0, 0, 0, 0, 0, 0}, 0.8f, -1.0f, 1.0f},
        {&mono, 0, {1, 1, 1, 0, 0, 0, 0, 0}, 0.8f, 0.0f, 1.0f},
        {&mono, 0, {0, 0, 0, 0, 0.25f, 0.25f, 0, 0}, 0.4f, 0.0f, -0.5f},
        {&right, 1, {0.3f, 0.6f, 0, 0, 0, 0, 0, 0}, 0.6f, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        voice.sound = c.sound;
        voice.subchannel = c.subchannel;
        // The qualified name runs the base version whatever the class overrides; from there the
        // virtual calls come back to the recorder.
        ASSERT_EQ(AudResOk, voice.AudVoice::SetSpeakerMix(c.levels));
        EXPECT_NEAR(c.volume, voice.volume, 1e-6f);
        EXPECT_NEAR(c.pan, voice.pan, 1e-6f);
        EXPECT_NEAR(c.frontBack, voice.frontBack, 1e-6f);
    }

    AudSound clip;
    clip.length = 100;
    voice.sound = &clip;
    // A loop over the whole 100 frames is allowed, and one frame more is refused.
    EXPECT_EQ(AudResOk, voice.SetLoopPoints(0, 100));
    EXPECT_EQ(AudResInvalidParam, voice.SetLoopPoints(0, 101));
    EXPECT_EQ(AudResInvalidParam, voice.SetLoopPoints(100, 0));
    // A hardware voice keeps its dimension; the loop bit still changes.
    voice.mode = AUD_MODE_HARDWARE | AUD_MODE_3D | AUD_MODE_LOOP_NORMAL;
    // Asks for both loop settings at once: looping off wins over normal looping.
    ASSERT_EQ(AudResOk, voice.SetMode(AUD_MODE_2D | AUD_MODE_LOOP_OFF | AUD_MODE_LOOP_NORMAL));
    EXPECT_EQ(AUD_MODE_HARDWARE | AUD_MODE_3D | AUD_MODE_LOOP_OFF, voice.mode);
    // The clip is declared after the voice and so is destroyed before it. Clearing the pointer
    // keeps the voice from pointing at a dead sound.
    voice.sound = nullptr;
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// An allocation is all or nothing. Asking for five of four voices reports how many were to be had,
// but must leave none of them allocated or reserved, or the full request that follows would fail.
TEST(AudChannelPool, ShortAllocationsTakeNothing) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 4);
    ASSERT_NE(nullptr, system);
    AudChannelPool* pool = system->emulatedOutput->pool2D;
    ASSERT_EQ(4, pool->count);
    AudVoice* voices[5] = {};
    int32_t got = -1;
    EXPECT_EQ(AudResNoFreeChannel, AudChannelPoolAllocate(pool, voices, -1, 5, &got, false));
    EXPECT_EQ(4, got);
    for (int32_t i = 0; i < 4; i++)
        EXPECT_FALSE(pool->voices[i]->state & (AUD_VOICE_ALLOCATED | AUD_VOICE_RESERVED)) << i;
    EXPECT_EQ(AudResOk, AudChannelPoolAllocate(pool, voices, -1, 4, &got, false));
    // The pool is now fully taken. Index 9 lies beyond its four voices, and a run of two from
    // index 2 meets voices already in use; both give the same result as a full pool.
    EXPECT_EQ(AudResNoFreeChannel, AudChannelPoolAllocate(pool, voices, 9, 1, &got, false));
    EXPECT_EQ(AudResNoFreeChannel, AudChannelPoolAllocate(pool, voices, 2, 2, &got, false));
    for (AudVoice* voice : {voices[0], voices[1], voices[2], voices[3]})
        AudChannelPoolGiveBack(voice);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

TEST(AudGroups, ReverbClampsAndGroupUnitNames) {
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 2);
    ASSERT_NE(nullptr, system);
    // Starts from a complete preset and spoils four fields, so what comes back differs from the
    // request only where a limit was applied. Values out of range are moved to the nearest limit
    // and the call succeeds.
    AudReverbProperties properties = AudReverbOffPreset();
    properties.decayTime = 0.0f;
    properties.environment = 30;
    properties.hfReference = 500.0f;
    properties.reflections = 5000;
    ASSERT_EQ(AudResOk, IAudReverbSetProperties(&system->globalReverb, &properties, false));
    AudReverbProperties back = {};
    ASSERT_EQ(AudResOk, IAudReverbGetProperties(&system->globalReverb, &back));
    EXPECT_EQ(0.1f, back.decayTime);
    EXPECT_EQ(25, back.environment);
    EXPECT_EQ(1000.0f, back.hfReference);
    EXPECT_EQ(1000, back.reflections);
    // The instance is not clamped like the other fields: one out of range makes the whole call
    // fail.
    properties.instance = 4;
    EXPECT_EQ(AudResReverbInstance, IAudReverbSetProperties(&system->globalReverb, &properties, false));
    // The instance is an input even when reading. It selects what is fetched and must come back
    // unchanged.
    back.instance = 2;
    ASSERT_EQ(AudResOk, IAudReverbGetProperties(&system->globalReverb, &back));
    EXPECT_EQ(2, back.instance);
    EXPECT_EQ(AudResReverbInstance, IAudReverbGetChannelGain(&system->globalReverb, 1, 0, nullptr));
    EXPECT_EQ(AudResInvalidParam, IAudReverbGetChannelGain(&system->globalReverb, 0, 2, nullptr));

    AudChannelGroup* group = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelGroupCreate(system, "abcdefghijklmnopqrstuvwxyz0123", &group));
    // The prefix takes 13 characters and 18 letters of the name follow, 31 in all, or 32 bytes
    // with the terminator. The rest of the name is cut off without an error.
    EXPECT_STREQ("ChannelGroup:abcdefghijklmnopqr", group->dsp->description.desc.name);
    // The master group belongs to the system and cannot be released on its own, unlike the group
    // created above.
    EXPECT_EQ(AudResInvalidHandle, IAudChannelGroupRelease(system->masterGroup, false));
    ASSERT_EQ(AudResOk, IAudChannelGroupRelease(group, false));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// On a real-time output the mixer thread reads the graph while channels start, change, stop and
// their sounds go: every change reaches the graph whole.
TEST(AudChannel, RealTimeMixerRunsWhileChannelsChange) {
    AudSystem* system = nullptr;
    ASSERT_EQ(AudResOk, AudSystemCreate(&system));
    ASSERT_EQ(AudResOk, AudSystemSetOutput(system, AUD_OUTPUT_NOSOUND));
    // Set before init, like the output. Blocks of 256 frames are short, so the mixer gets to run
    // between and during the changes below.
    ASSERT_EQ(AudResOk, AudSystemSetDspBufferSize(system, 256, 4));
    ASSERT_EQ(AudResOk, AudSystemInit(system, 16, AUD_INIT_VOL0_BECOMES_VIRTUAL, nullptr));
    uint64_t clock = system->mixClock;
    for (int round = 0; round < 40; round++) {
        AudSound* tone = AudTestSample(system, AudTestSine(300.0 + round, 22050, 2000), 1, 22050);
        ASSERT_NE(nullptr, tone);
        AudChannelHandle handles[6];
        for (AudChannelHandle& handle : handles)
            ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &handle));
        // Five of the six channels get a different change each. The sixth is left alone, so that
        // it is still playing when its sound is released.
        AudChannelSetFrequency(handles[0], 30000.0f);
        AudChannelSetPan(handles[1], -0.5f);
        AudChannelSetVolume(handles[2], 0.0f);
        AudChannelSetPaused(handles[3], true);
        AudChannelStop(handles[4]);
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        // Gives the mixer thread time to run with the changes in place. 2000 frames at 22050 Hz
        // last about 90 ms, so the tone has not run out by then.
        AudOsSleep(5);
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
        // Releasing a sound ends the channels that still play it, which is why the untouched sixth
        // handle is invalid afterwards.
        ASSERT_EQ(AudResOk, AudSoundRelease(tone));
        bool playing = true;
        EXPECT_EQ(AudResInvalidHandle, AudChannelIsPlaying(handles[5], &playing));
    }
    // Shows that the mixer thread really ran. Without this the test could pass with nothing
    // reading the graph.
    EXPECT_GT(system->mixClock, clock);
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
}

// Everything a system made goes with it: the engine's byte count returns to where it was.
TEST(AudChannel, ReleasingTheSystemFreesAllItMade) {
    // Must be read before the system exists, as everything allocated from here on has to be gone
    // at the end.
    int32_t before = AudMemCurrent();
    AudSystem* system = AudTestSystem(AUD_OUTPUT_NOSOUND_NRT, 8, AUD_INIT_VOL0_BECOMES_VIRTUAL, nullptr, 2);
    ASSERT_NE(nullptr, system);
    // Neither this sound, the four channels nor the group below is released by the test. That
    // leaves them all to the system's release, which is the point being checked.
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 22050, 22050), 1, 22050);
    AudChannelHandle handles[4];
    for (AudChannelHandle& handle : handles)
        ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, false, &handle));
    // With two real voices for four channels, silencing one that holds a real voice makes the
    // updates below move channels between real and emulated voices, so memory used by such moves
    // is counted too.
    AudChannelSetVolume(handles[0], 0.0f);
    for (int i = 0; i < 5; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    AudChannelGroup* group = nullptr;
    ASSERT_EQ(AudResOk, IAudChannelGroupCreate(system, "effects", &group));
    ASSERT_EQ(AudResOk, IAudChannelSetChannelGroup(ChannelOf(system, handles[1]), group, true));
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    EXPECT_EQ(before, AudMemCurrent());
}

namespace {

const float ROLLOFF_DISTANCE = 5.0f;
float s_rolloffHeard = -1.0f;  // the distance the rolloff callback was last given

// Leaves the level alone whatever the distance, but still records the distance it was asked with.
float RolloffOne(AudChannelHandle, float distance) {
    s_rolloffHeard = distance;
    return 1.0f;
}

// At ROLLOFF_DISTANCE this is 1 / (1 + 5), about 0.1667.
float RolloffInverse(AudChannelHandle, float distance) {
    s_rolloffHeard = distance;
    return 1.0f / (1.0f + distance);
}

// The samples the wave writer writes for a 3D tone ROLLOFF_DISTANCE ahead of the listener, played
// at `volume` with the system's rolloff callback `rolloff`, as a file of raw 16-bit samples.
void RenderRolloff(const char* name, float volume, AudRolloffCallback rolloff) {
    std::string wav = std::string(name) + ".wav";
    // The file name is handed over as a plain pointer. The string is declared first and outlives
    // the system, which is released before this function ends.
    AudSystem* system = AudTestSystem(AUD_OUTPUT_WAVWRITER_NRT, 4, 0, const_cast<char*>(wav.c_str()));
    ASSERT_NE(nullptr, system);
    IAudSystemSetRolloffCallback(system, rolloff);
    AudSound* tone = AudTestSample(system, AudTestSine(440.0, 48000, 48000, 0.9), 1, 48000,
                                   AUD_MODE_SOFTWARE | AUD_MODE_3D | AUD_MODE_LOOP_OFF);
    // Started paused, so that position and volume are in place before the first sample is mixed.
    // Otherwise the start of the file would be at another level.
    AudChannelHandle handle = 0;
    ASSERT_EQ(AudResOk, AudSystemPlaySound(system, -1, tone, true, &handle));
    AudVector ahead = {0.0f, 0.0f, ROLLOFF_DISTANCE};
    AudVector still = {0.0f, 0.0f, 0.0f};
    ASSERT_EQ(AudResOk, AudChannelSet3DAttributes(handle, &ahead, &still));
    ASSERT_EQ(AudResOk, AudChannelSetVolume(handle, volume));
    ASSERT_EQ(AudResOk, AudChannelSetPaused(handle, false));
    for (int i = 0; i < 20; i++)
        ASSERT_EQ(AudResOk, AudSystemUpdate(system));
    // The system goes before the file is read back, as the output is still writing it until then.
    ASSERT_EQ(AudResOk, AudSystemRelease(system));
    std::string samples = AudTestWavData(AudTestReadFile(wav.c_str()));
    // Guards the comparison that follows: files that are nearly empty would agree with each other
    // and prove nothing.
    ASSERT_GT(samples.size(), 48000u);
    FILE* file = fopen(name, "wb");
    ASSERT_NE(nullptr, file);
    fwrite(samples.data(), 1, samples.size(), file);
    fclose(file);
    remove(wav.c_str());
}

}  // namespace

// The system's rolloff callback is asked with the channel's distance, and its result is the
// channel's distance volume: numpy finds the wave writer's output the same, within one step, as
// that of the channel at the callback's volume with a callback of 1, and its level the callback's
// part of the level with a callback of 1.
TEST(AudChannel, RolloffCallbackGivesTheDistanceVolume) {
    // The same formula as in RolloffInverse, so that the second and third renders should reach the
    // same level by two routes, the channel's volume and the callback.
    const float gain = 1.0f / (1.0f + ROLLOFF_DISTANCE);
    RenderRolloff("aud_rolloff_one.raw", 1.0f, RolloffOne);
    RenderRolloff("aud_rolloff_volume.raw", gain, RolloffOne);
    // The renders before also recorded the distance, so it is reset to make sure the value checked
    // came from the third one.
    s_rolloffHeard = -1.0f;
    RenderRolloff("aud_rolloff_callback.raw", 1.0f, RolloffInverse);
    EXPECT_FLOAT_EQ(ROLLOFF_DISTANCE, s_rolloffHeard);
    // Prints two lines: the largest difference between the volume and callback renders, and the
    // ratio of the callback render's RMS level to that of the plain one. The samples become 64-bit
    // floats first, since differences and squares would overflow in 16 bits. Cutting to the
    // shortest length lets files of unequal length be compared.
    const char* script =
        "import numpy as np, sys\n"
        "one, volume, callback = (np.fromfile(p, dtype='<i2').astype(np.float64) for p in sys.argv[1:4])\n"
        "n = min(len(one), len(volume), len(callback))\n"
        "print(int(np.max(np.abs(callback[:n] - volume[:n]))))\n"
        "print('%.4f' % (np.sqrt(np.mean(callback[:n] ** 2) / np.mean(one[:n] ** 2))))\n";
    // The order of the three paths matters, as the script takes them as one, volume and callback.
    LinuxResult check = LinuxRun({"python3-numpy"},
                                 "python3 -c " + LinuxQuote(script) + " " + AudTestLinuxPath("aud_rolloff_one.raw") +
                                     " " + AudTestLinuxPath("aud_rolloff_volume.raw") + " " +
                                     AudTestLinuxPath("aud_rolloff_callback.raw"));
    ASSERT_EQ(0, check.exitCode) << check.err;
    int worst = -1;
    float ratio = 0.0f;
    // Both numbers must be read; a result of 2 rules out output that was cut short or is not
    // numeric.
    ASSERT_EQ(2, sscanf(check.out.c_str(), "%d %f", &worst, &ratio)) << check.out;
    // One step allows for rounding to 16 bits, since the two renders may multiply their gains in a
    // different order.
    EXPECT_LE(worst, 1);
    EXPECT_NEAR(gain, ratio, 0.001f);
    // The raw files are kept when a check has failed, so that they can be looked at.
    if (!HasFailure()) {
        for (const char* name : {"aud_rolloff_one.raw", "aud_rolloff_volume.raw", "aud_rolloff_callback.raw"})
            remove(name);
    }
}
