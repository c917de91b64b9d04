// A seeded, bounded stream of what the server and the player drive the character views' skills,
// bars, shadows and transformations with, values out of range among them (non-finite and huge
// durations, unknown skills, classes and teams, shadow modes past 4), frame after frame on a
// device that renders into textures: nothing may crash, hang or assert.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "client/agentview/avapi.h"
#include "client/agentview/avcharview.h"
#include "client/agentview/avmanager.h"
#include "client/agentview/avshadow.h"
#include "client/agentview/avview_test.h"
#include "client/char/cli/chcliapi.h"
#include "engine/const/constskill.h"
#include "engine/gr/grtestddi_test.h"
#include "engine/model/mdltest_test.h"
#include "testkit/logcapture.h"

namespace {

// Each step makes one random call on one of four characters, then updates and renders a whole
// frame, so that bad values are also carried through the code that uses them later. The fixture
// supplies the device, a small model file and two creature classes to turn into. Inside the loop
// no result is checked: the test passes by reaching the end.
const uint32_t SHOW_FUZZ_MODEL_ID = 0x5A81;
const AgentId SHOW_FUZZ_FIRST = 40;
const uint32_t SHOW_FUZZ_CHARS = 4;
const uint32_t SHOW_FUZZ_STEPS = 1500;

// The model file and both classes must exist before the test body runs, since it loads the model
// by file id and transforms into the classes by number.
class AvShowFuzzTest : public AvTest {
protected:
    void SetUp() override {
        AvTest::SetUp();
        m_device = m_ddi.CreateDevice();
        GrDeviceSetModeMetric(m_device, 0, 19, 0x80000);
        GrDeviceSetMode(m_device, 0);
        std::string model = MdlTestWrite(
            R"({"geometry": {"layered": [{"render": 2, "blend": 0, "shader": 1, "layers": [{"flags": 1, "ref": 0}]}],
                 "geosets": [{"material": 0, "positions": [[0, 0, 0], [10, 0, 0], [0, 10, 0]], "indices": [0, 1, 2]}]},
                 "textures": ["t.tex"], "skeleton": {"cylinders": [[0, 20, 60, 0], [0, 20, 60, 0], [0, 20, 60, 0]],
                 "events": [[50000, 1]], "sequences": [{"key": 1, "end": 100000, "first": 0, "endEvent": 1}]}})");
        HFile file = FileOpenArchiveId(nullptr, SHOW_FUZZ_MODEL_ID, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        ASSERT_TRUE(FileWrite(file, model.data(), uint32_t(model.size())));
        HandleClose(file);
        // Creatures to turn into: one of the test model, one without a model file.
        CharCliClassInfo info = {};
        // Class 3 has a model file and class 5 has file 0. The transform step draws numbers from 0
        // to 7, so it meets both of them as well as numbers not set here.
        info.word[CHAR_CLASS_WORD_MODEL_FILE] = SHOW_FUZZ_MODEL_ID;
        CharCliMonsterClassSet(3, &info, L"Shown");
        info.word[CHAR_CLASS_WORD_MODEL_FILE] = 0;
        CharCliMonsterClassSet(5, &info, L"Empty");
    }
    void TearDown() override {
        // The stream may stop in any shadow mode, so the mode is reset while the device is still
        // there.
        AvShadowSetMode(0);
        GrDeviceEndFrame(m_device);
        HandleClose(m_device);
        m_ddi.Take();
        AvTest::TearDown();
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};

// One draw in three gives one of the eight odd values; the others give 0 to 3.999 seconds in steps
// of a millisecond.
float ShowFuzzDuration(std::mt19937& random) {
    const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(), -1.0f, 0.0f, 1e-30f, 1e30f, 3.0e38f};
    if (random() % 3 == 0)
        return odd[random() % (sizeof(odd) / sizeof(odd[0]))];
    return float(random() % 4000) / 1000.0f;
}

}  // namespace

TEST_F(AvShowFuzzTest, SkillsBarsShadowsAndTransformationsTakeAnyStream) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(SHOW_FUZZ_MODEL_ID, name);
    for (uint32_t i = 0; i < SHOW_FUZZ_CHARS; ++i) {
        CreateArgs args;
        args.agent = SHOW_FUZZ_FIRST + i;
        // The characters stand at x 40, 100, 160 and 220.
        args.x = 40.0f + 60.0f * float(i);
        args.y = 50;
        Create(args);
        AvCharCreate(args.agent, 0);
        CCharView* view = AvCharFind(args.agent);
        ASSERT_NE(nullptr, view);
        const float origin[3] = {args.x, args.y, 0};
        HModel model = ModelCreate(name, origin, 0, nullptr);
        view->SetModel(model);
        HandleClose(model);
    }
    CTestLogCapture log;
    // The fixed seed repeats the same stream on each run. Adding or removing a single draw shifts
    // everything after it.
    std::mt19937 random(4711);
    TArray<HGrModel> models;
    for (uint32_t step = 0; step < SHOW_FUZZ_STEPS; ++step) {
        AgentId agent = SHOW_FUZZ_FIRST + random() % SHOW_FUZZ_CHARS;
        // The range is one wider than the characters, so agent 44, for whom none is created here,
        // turns up as a target too.
        AgentId other = SHOW_FUZZ_FIRST + random() % (SHOW_FUZZ_CHARS + 1);
        // Half the words are any 32-bit value; the rest stay near the skill table and run up to
        // nine past its last index.
        uint32_t word = random() % 2 ? uint32_t(random()) : uint32_t(random() % (CONST_SKILLS + 10));
        CCharView* view = AvCharFind(agent);
        switch (random() % 12) {
        case 0:
            AvCharSkill(agent, other, word);
            break;
        case 1:
            AvCharSkillActivate(agent, other, word);
            break;
        case 2:
            AvCharSkillDuration(agent, ShowFuzzDuration(random));
            break;
        case 3:
            AvCharPlayBodySequence(agent, word, uint32_t(random() % 5));
            break;
        case 4:
            // Gives 0 to 6, so 5 and 6 lie past the last mode.
            AvPrefSet(AV_PREF_SHADOWS, random() % 7);
            break;
        case 5:
            view->Transform(random() % 2 ? CHAR_CLASS_MONSTER_BASE | (word % 8) : word);
            break;
        case 6:
            view->Untransform();
            break;
        case 7:
            // Ordinary draws become -1 to 2.999, which covers negative health as well as values
            // above 1.
            AvCharSetStatValue2(agent, AV_CHAR_STAT_HEALTH, ShowFuzzDuration(random) - 1.0f);
            break;
        case 8:
            AvSetControlledAgent(random() % 3 ? agent : 0);
            break;
        case 9:
            AvSelectSetTarget(random() % 3 ? other : 0);
            break;
        case 10: {
            // Up to 4999 units away, so the camera crosses the 1500 limit for shadows in both
            // directions.
            float distance = float(random() % 5000);
            AvSetCamera({50, 50 - distance, -float(random() % 900)}, {50, 50, 0});
            break;
        }
        default:
            // Toggles the status bit that removes a character's shadow, so shadows come and go
            // during the stream.
            view->m_dataVisible.status ^= 0x1000;
            break;
        }
        float elapsed = random() % 8 ? float(random() % 100) / 1000.0f : ShowFuzzDuration(random);
        // Frame times that are not finite, negative or at least 10 seconds are replaced by 0.016.
        // The odd values are meant for the calls above, while 1e-30 and 0 still pass as very short
        // frames.
        AvUpdate(std::isfinite(elapsed) && elapsed >= 0 && elapsed < 10 ? elapsed : 0.016f);
        uint32_t first = 0, count = 0;
        AvRender(0.016f, &models, &first, &count);
        // The views' manager keeps what it hands out for the frame.
        models.SetCount(0);
        m_ddi.Take();
        // Emptied every step, so the captured log does not grow over the 1500 frames.
        log.Clear();
    }
    // Releases the controlled agent and the target before the fixture is torn down.
    AvSetControlledAgent(0);
    AvSelectSetTarget(0);
}
