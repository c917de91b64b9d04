// The cut-scene at run time: scenes, timed events and their repeats, and the camera's tracks with
// their turns, eases and clamps, seen through the UI messages and the camera the script gives.
#include <gtest/gtest.h>

#include <cmath>

#include "client/cinematic/cine_test.h"
#include "client/cinematic/cinescript.h"
#include "engine/services/postproc/postproc.h"
#include "engine/text/text.h"
#include "sound/sound.h"
#include "testkit/logcapture.h"

namespace {

// Plays small hand-built scripts and checks what they do over time. A test loads the bytes, which
// also starts the script, then starts a scene and advances the clock in chosen steps. Results are
// read from the camera, from the UI messages heard, from the log or from the script's own fields.
// Event times are given in milliseconds, while the clock and the steps are in seconds.
const float PLAY_PI = 3.1415927f;

class CinePlay : public CineTest {
protected:
    void TearDown() override {
        // A test that destroys its script early must load another or set the pointer to null, or
        // this would destroy the same script twice. Null is accepted.
        CineScriptDestroy(m_script);
        CineTest::TearDown();
    }
    // Overwrites the pointer without freeing the old script, so a second load needs a destroy
    // first.
    void Load(const CCineBytes& bytes) {
        m_script = CineScriptCreate(bytes.Size(), bytes.Data());
        CineScriptStart(m_script);
    }
    // The camera after advancing `dt` seconds.
    void Camera(float dt, Vec3* position, float* fov = nullptr) {
        CineScriptAdvance(m_script, dt);
        Vec3 lookAt;
        float fieldOfView;
        uint32_t flags = 0;
        CineCameraGet(m_script, position, &lookAt, &fieldOfView, &flags);
        // Kept so that tests can measure the camera's offset from the point it looks at.
        m_lookAt = lookAt;
        if (fov)
            *fov = fieldOfView;
    }
    // The yaw of the camera around its look-at point.
    float Yaw(float dt) {
        Vec3 position;
        Camera(dt, &position);
        // The result lies between -pi and pi, so a camera at half a turn may read as either sign.
        return std::atan2(position.y - m_lookAt.y, position.x - m_lookAt.x);
    }

    CineScript* m_script = nullptr;
    Vec3 m_lookAt = {};
};

// Angle events at 0 and 2 s of 170 and -170 degrees (as a u16), distance 100, pitch 0, blending;
// `secondFlags` the flag byte of the second.
CCineBytes TurningScript(uint8_t secondFlags) {
    CCineBytes bytes;
    // The fields are distance, yaw, pitch and flags; 0x20 asks for blending.
    bytes.Timed(23, 0, 0).U16(100).U16(170).U8(0).U8(0x20);
    // As a u16, -170 is stored as 65366, and the script has to read it back as a signed angle.
    bytes.Timed(23, 0, 2000).U16(100).U16(uint16_t(-170)).U8(0).U8(secondFlags);
    return bytes;
}

}  // namespace

TEST_F(CinePlay, AYawFrom170ToMinus170TurnsThroughPiUnlessToldToTurnDown) {
    Load(TurningScript(0x20));
    CineScriptStartScene(m_script, 0);
    float yaw = Yaw(1.0f);
    // The short way from 170 to -170 degrees goes up through 190, so halfway lies at 180 degrees;
    // its sign is open, hence the absolute value.
    EXPECT_NEAR(std::fabs(yaw), PLAY_PI, 1e-3f);
    CineScriptDestroy(m_script);

    // With flag 0x02 the yaw falls from 170 to -170 degrees instead, which puts halfway at 0.
    Load(TurningScript(0x20 | 0x02));
    CineScriptStartScene(m_script, 0);
    EXPECT_NEAR(Yaw(1.0f), 0.0f, 1e-3f);
}

TEST_F(CinePlay, EasesBendTheBlendAtHalfTime) {
    const struct {
        uint8_t flags;
        float fraction;
    } cases[] = {{0x20, 0.5f}, {0x20 | 0x08, 0.125f}, {0x20 | 0x10, std::pow(0.5f, 0.333f)}};
    for (const auto& c : cases) {
        CCineBytes bytes;
        bytes.Timed(23, 0, 0).U16(100).U16(0).U8(0).U8(0x20);
        bytes.Timed(23, 0, 2000).U16(300).U16(0).U8(0).U8(c.flags);
        Load(bytes);
        CineScriptStartScene(m_script, 0);
        Vec3 position;
        Camera(1.0f, &position);
        EXPECT_NEAR(position.x - m_lookAt.x, 100.0f + 200.0f * c.fraction, 1e-2f) << int(c.flags);
        CineScriptDestroy(m_script);
        // The fixture's TearDown destroys m_script again after the last case, so it must be null
        // by then.
        m_script = nullptr;
    }
}

TEST_F(CinePlay, AFieldOfViewOutsideItsRangeBecomes75Degrees) {
    CCineBytes bytes;
    // 20 degrees is out of range and gives the default, while 100 is accepted. Without the blend
    // flag the second value holds from 1 s on, and the last check reads it at 1.5 s.
    bytes.Timed(25, 0, 0).U8(20).U8(0).Timed(25, 0, 1000).U8(100).U8(0);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    Vec3 position;
    float fov = 0;
    Camera(0.5f, &position, &fov);
    EXPECT_EQ(fov, CINE_DEFAULT_FOV);
    Camera(1.0f, &position, &fov);
    EXPECT_FLOAT_EQ(fov, 100.0f * PLAY_PI / 180.0f);
}

TEST_F(CinePlay, TheStartAngleBlendsTheCameraBackToWhereItStood) {
    // The game camera stands 100 east of its look-at point.
    CCineBytes bytes;
    // Yaw 90 at distance 500 puts the camera 500 along y. The second event then blends back to the
    // start over two seconds.
    bytes.Timed(23, 1, 0).U16(500).U16(90).U8(0).U8(0).Timed(24, 1, 2000).U8(0x20);
    Load(bytes);
    CineScriptStartScene(m_script, 1);
    Vec3 position;
    // One millisecond in, the blend has barely begun, so the offset is still 500 within the
    // tolerance of 1.
    Camera(0.001f, &position);
    EXPECT_NEAR(position.y - m_lookAt.y, 500.0f, 1.0f);
    Camera(1.0f, &position);
    // Halfway between yaw 90 and the start's yaw 0, the offset along x has become positive.
    EXPECT_GT(position.x - m_lookAt.x, 1.0f);  // on its way back
    Camera(1.0f, &position);
    EXPECT_NEAR(position.x, s_cineCamera.position.x, 1e-2f);
    EXPECT_NEAR(position.y, s_cineCamera.position.y, 1e-2f);
}

TEST_F(CinePlay, ACameraOnItsLookAtPointStaysWhereItWas) {
    CCineBytes bytes;
    // At distance 0 the camera would sit on its look-at point and have no direction to look in.
    bytes.Timed(23, 0, 0).U16(100).U16(0).U8(0).U8(0).Timed(23, 0, 1000).U16(0).U16(0).U8(0).U8(0);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    Vec3 before, after;
    Camera(0.5f, &before);
    CTestLogCapture log;
    Camera(1.0f, &after);
    // The clock is at 1.5 s, past the second event; the position of the frame before is kept and
    // the log tells of it.
    EXPECT_EQ(after.x, before.x);
    EXPECT_EQ(after.y, before.y);
    EXPECT_FALSE(log.Lines().empty());
}

TEST_F(CinePlay, ScenesScheduleTheirRecordsEachTimeTheyStart) {
    CCineBytes bytes;
    bytes.Timed(10, 0, 0).U16(100).Timed(10, 1, 500).U16(200).Timed(10, 2, 0).U16(300);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    CineScriptStartScene(m_script, 0);
    CineScriptStartScene(m_script, 9);  // no such scene
    CineScriptAdvance(m_script, 0.1f);
    // Scene 0 was started twice and its fade is scheduled twice; scene 9 adds nothing.
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN).size(), 2u);
    // Scene 2 without scene 1 keeps the clock; scene 1 sets it back to 0.
    CineScriptStartScene(m_script, 2);
    EXPECT_FLOAT_EQ(m_script->clock, 0.1f);
    CineScriptStartScene(m_script, 1);
    EXPECT_EQ(m_script->clock, 0.0f);
    CineScriptAdvance(m_script, 0.4f);
    // The third fade is scene 2's. Scene 1's event waits for 0.5 s on the clock that was set back
    // to 0.
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN).size(), 3u);
    CineScriptAdvance(m_script, 0.1f);
    ASSERT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN).size(), 4u);
    // The clock has reached 0.5 s, and scene 1's 200 ms arrive as 0.2 s.
    EXPECT_FLOAT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN)[3].f[0], 0.2f);
}

TEST_F(CinePlay, ARepeatRunsItsGroupAgainEachRunAfterThePrevious) {
    CCineBytes bytes(1);
    // The last argument of Timed is the group. Statement 90 repeats group 5 three times, while the
    // fade of group 6 must stay out of the repeats.
    bytes.Timed(10, 0, 0, 5).U16(1).Timed(90, 0, 1000, 5).U8(3).Timed(10, 0, 0, 6).U16(2);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    std::vector<float> times;
    // Sixty steps cover 6 s, well past the last run at about 3 s, so a run too many would be
    // counted.
    for (int step = 0; step < 60; ++step) {
        size_t before = Heard(UI_MSG_CINEMATIC_FADE_IN).size();
        CineScriptAdvance(m_script, 0.1f);
        for (size_t i = before; i < Heard(UI_MSG_CINEMATIC_FADE_IN).size(); ++i) {
            // Group 5 fades for 1 ms and group 6 for 2 ms, so the duration tells them apart.
            if (Heard(UI_MSG_CINEMATIC_FADE_IN)[i].f[0] == 0.001f)
                times.push_back(m_script->clock);
        }
    }
    // The first run and three more, each one second after the previous repeat's time.
    ASSERT_EQ(times.size(), 4u);
    for (size_t i = 0; i < times.size(); ++i)
        EXPECT_NEAR(times[i], 0.1f + float(i), 0.11f) << i;
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_FADE_IN).size(), 5u);  // group 6's once
}

TEST_F(CinePlay, FadeColoursComeFromTheirTableAndBlackPastIt) {
    CCineBytes bytes;
    // Colour 3 is in the table, 12 is past its end, and statement 11 carries no colour at all; the
    // last two must give opaque black.
    bytes.Timed(12, 0, 0).U16(1500).U8(3).Timed(12, 0, 0).U16(100).U8(12).Timed(11, 0, 0).U16(7);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    CineScriptAdvance(m_script, 0.0f);
    std::vector<CineHeard> fades = Heard(UI_MSG_CINEMATIC_FADE_OUT);
    ASSERT_EQ(fades.size(), 3u);
    EXPECT_FLOAT_EQ(fades[0].f[0], 1.5f);
    EXPECT_EQ(fades[0].w[1], 0x23288CFFu);
    EXPECT_EQ(fades[0].w[2], 4u);
    EXPECT_EQ(fades[1].w[1], 0xFF000000u);
    EXPECT_EQ(fades[1].w[2], 7u);
    EXPECT_EQ(fades[2].w[1], 0xFF000000u);
}

TEST_F(CinePlay, TheScreenEffectsFirstValueIsItsBloomAndItsLevelsTheZoomTrail) {
    CCineBytes bytes;
    bytes.Timed(82, 0, 0).U16(100).Timed(83, 0, 0).U8(40).Timed(84, 0, 0).U8(60).U8(105);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    CineScriptAdvance(m_script, 0.0f);
    // The effects move towards their targets over time, so twenty seconds of updates let them
    // settle before the check.
    for (int second = 0; second < 20; ++second)
        PostProcEffectUpdate(1.0f);
    const PostProcOutputs& outputs = PostProcGetOutputs();
    EXPECT_EQ(outputs.latched, POSTPROC_LATCH_BLOOM | POSTPROC_LATCH_MOTION);
    // The levels are percentages: 40 becomes 0.4, 60 becomes 0.6 and 105 becomes 1.05, so a level
    // may pass 1.
    EXPECT_NEAR(outputs.bloom, 0.4f, 1e-3f);
    EXPECT_NEAR(outputs.motion[0], 0.6f, 1e-3f);
    EXPECT_NEAR(outputs.motion[1], 1.05f, 1e-3f);
    // These outputs belong to the post-processing service, not to the script, so destroying the
    // script is not relied on to reset them.
    PostProcResetBase();
}

TEST_F(CinePlay, ASkipDropsTheEventsAndPutsTheStartCameraBack) {
    CCineBytes bytes;
    bytes.Timed(23, 0, 0).U16(700).U16(45).U8(10).U8(0).Timed(10, 0, 5000).U16(1);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    Vec3 position;
    Camera(0.1f, &position);
    // The fade at 5 s is still to come, which keeps the script from being done.
    EXPECT_FALSE(CineScriptIsDone(m_script));
    CineScriptSkip(m_script);
    // Done at once, before another advance, because the skip dropped the waiting fade.
    EXPECT_TRUE(CineScriptIsDone(m_script));
    Camera(0.1f, &position);
    EXPECT_NEAR(position.x, s_cineCamera.position.x, 1e-2f);
    EXPECT_NEAR(position.z, s_cineCamera.position.z, 1e-2f);
}

TEST_F(CinePlay, ASoundCategoryPastTheTableIsIgnoredAndAVolumePastFullIsFull) {
    CCineBytes bytes;
    bytes.Timed(13, 0, 0).U8(4).U8(10).U16(0).Timed(13, 0, 0).U8(1).U8(250).U16(100);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    CTestLogCapture log;
    CineScriptAdvance(m_script, 0.0f);
    EXPECT_TRUE(m_script->flags & CINE_SCRIPT_SOUND_SCALED);
    bool ignored = false;
    for (const std::wstring& line : log.Lines())
        ignored |= line.find(L"Cinematic sound category 4 ignored") != std::wstring::npos;
    EXPECT_TRUE(ignored);
}

TEST_F(CinePlay, TheLookAtBlendsBetweenPositionTokensAndSaysSoWhileItMoves) {
    CCineBytes bytes;
    // Two position tokens: 3 at the origin and 5 at x = 100.
    bytes.U8(8).U8(3).U32(0).U32(0).U32(0).U8(8).U8(5).U32(100).U32(0).U32(0);
    // Look at token 3, blend to token 5 by 2 s, and return to the game camera's look-at at 3 s.
    bytes.Timed(30, 0, 0).U8(3).U8(0).Timed(30, 0, 2000).U8(5).U8(0x01).Timed(32, 0, 3000).U8(0);
    bytes.Timed(30, 0, 4000).U8(9).U8(0);
    Load(bytes);
    CineScriptStartScene(m_script, 0);
    Vec3 position, lookAt;
    float fov;
    uint32_t flags = 0;
    CineScriptAdvance(m_script, 1.0f);
    CineCameraGet(m_script, &position, &lookAt, &fov, &flags);
    // At 1 s the blend is halfway from 0 to 100.
    EXPECT_FLOAT_EQ(lookAt.x, 50.0f);
    EXPECT_EQ(flags, CINE_CAMERA_LOOK_AT_MOVING);
    // Cleared by hand, so that the 0 expected next means the call did not report movement at 2.5
    // s, after the blend.
    flags = 0;
    CineScriptAdvance(m_script, 1.5f);
    CineCameraGet(m_script, &position, &lookAt, &fov, &flags);
    EXPECT_FLOAT_EQ(lookAt.x, 100.0f);
    EXPECT_EQ(flags, 0u);
    CineScriptAdvance(m_script, 1.0f);  // back to where the game camera looked
    CineCameraGet(m_script, &position, &lookAt, &fov, &flags);
    EXPECT_EQ(lookAt.x, s_cineCamera.lookAt.x);
    CTestLogCapture log;
    CineScriptAdvance(m_script, 1.0f);  // a missing token keeps the look-at
    CineCameraGet(m_script, &position, &lookAt, &fov, &flags);
    // At 4.5 s the event for token 9 has run. No such token was defined, so the look-at stays
    // where it was at 3.5 s.
    EXPECT_EQ(lookAt.x, s_cineCamera.lookAt.x);
    bool logged = false;
    for (const std::wstring& line : log.Lines())
        logged |= line.find(L"Position token 9 unavailable for resolution") != std::wstring::npos;
    EXPECT_TRUE(logged);
}

TEST_F(CinePlay, SpeakerLinesNameTheirCharacterAndTheSecondWaitsForTheSound) {
    // Coded texts: text 5 as the speaker's name, texts 6 and 7 as the lines.
    std::wstring name = TextEncode(5);
    std::wstring first = TextEncode(6);
    std::wstring second = TextEncode(7);
    CCineBytes bytes;
    // Statement 41 has two lines for token 3, statement 40 one line for token 4.
    bytes.Timed(41, 0, 0).U32(3).Text(first).Text(second).Timed(40, 0, 0).U32(4).Text(first);
    Load(bytes);
    CineScriptAddCharToken(m_script, 3, 7, name.c_str());
    CineScriptAddCharToken(m_script, 4, 8, L"Plain");  // no coded text: nothing shown
    CineScriptStartScene(m_script, 0);
    CTestLogCapture log;
    CineScriptAdvance(m_script, 0.0f);
    std::vector<CineHeard> texts = Heard(UI_MSG_CINEMATIC_TEXT);
    // One text and not two: token 4's name is no coded text, and the second line of token 3 is
    // still waiting.
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].w[0], 10000u);
    EXPECT_EQ(texts[0].text, std::wstring(TextEncodeArgs(754, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_SEG2,
                                                         first.c_str(), TEXT_PARAM_END)));
    // Runs the sound hook that the second line waits for; the line then appears under the same
    // speaker's name.
    SndCallScriptFunc(0x9F04894D);
    texts = Heard(UI_MSG_CINEMATIC_TEXT);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1].text, std::wstring(TextEncodeArgs(754, TEXT_PARAM_SEG1, name.c_str(), TEXT_PARAM_SEG2,
                                                         second.c_str(), TEXT_PARAM_END)));
    // The script's end takes the second line and the hook away.
    CineScriptDestroy(m_script);
    m_script = nullptr;
    // The same call after the script's end must add no text, so the count stays at 2.
    SndCallScriptFunc(0x9F04894D);
    EXPECT_EQ(Heard(UI_MSG_CINEMATIC_TEXT).size(), 2u);
}
