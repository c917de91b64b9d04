// What the servers feed the skill list, mutated: the skills a character knows (ids the character
// client let through, below the table's size), the heroes that join a party (0x1000011C, agents
// activated or not), attribute changes of any agent and attribute, and the lists' agents; each
// case is run through the list and its group memory and drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "client/party/partycli.h"
#include "client/pref/pref.h"
#include "engine/const/constskill.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/fuzz.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/controls/gmctlsklist.h"
#include "ui/game/controls/gmctlsklist_test.h"
#include "ui/game/controls/gmctltexturecache_test.h"

namespace {

const uint32_t SK_FUZZ_HERO_AGENT = 60;
// Every sort change makes every entry again, each with its icon's children: in the guard-page
// heap a case of a few hundred steps outgrows the heap; a window shows a few dozen skills.
const size_t SK_FUZZ_STEPS_MAX = 48;

// One step of a case: an operation and two words the server chose.
struct SkFuzzStep {
    uint32_t op;
    uint32_t a;
    uint32_t b;
};

enum SkFuzzOp : uint32_t {
    SK_FUZZ_ADD,
    SK_FUZZ_REMOVE,
    SK_FUZZ_PARTY_HERO,
    SK_FUZZ_ATTRIBUTE,
    SK_FUZZ_AGENT,
    SK_FUZZ_TOGGLE,
    SK_FUZZ_SORT,
    SK_FUZZ_VIEW,
    SK_FUZZ_PREF_TYPE,
    SK_FUZZ_OPS
};

// The list's owner passes on what the character client accepted: a known skill is below the
// table's size and not 0, and it removes only what it added.
void SkFuzzRun(uint32_t list, const SkFuzzStep& step) {
    GmCtlSkListEntry entry = {1 + step.a % (CONST_SKILLS - 1), step.b & 7};
    switch (step.op % SK_FUZZ_OPS) {
    case SK_FUZZ_ADD: FrameSendMessage(list, GM_CTL_SK_LIST_MSG_ADD, &entry, nullptr); break;
    case SK_FUZZ_REMOVE: {
        uint32_t copies = 0;
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_GET_COPY_COUNT, &entry, &copies);
        if (copies)
            FrameSendMessage(list, GM_CTL_SK_LIST_MSG_REMOVE, &entry, nullptr);
        break;
    }
    case SK_FUZZ_PARTY_HERO: {
        const PartyCliHero hero = {step.a, step.b % 2 ? SK_LIST_TEST_PLAYER : step.b, step.b % 40, {0, 0}, 0};
        const PartyCliUiEntry added = {1, &hero};
        SkillListContextOnPartyChange(&added);
        break;
    }
    case SK_FUZZ_ATTRIBUTE: SkillListContextUpdateAttribute(step.a % 3 ? SK_FUZZ_HERO_AGENT : step.a, step.b); break;
    case SK_FUZZ_AGENT:
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SET_AGENT,
                         reinterpret_cast<void*>(uintptr_t(step.b % 2 ? SK_LIST_TEST_AGENT : step.a)), nullptr);
        break;
    case SK_FUZZ_TOGGLE:
        SkillListContextToggleGroup(step.a % 2 ? SK_FUZZ_HERO_AGENT : step.a, step.b % GM_CTL_SKILL_LIST_PREF_TYPES,
                                    step.b % SKILL_LIST_SORT_METHODS, step.a);
        break;
    case SK_FUZZ_SORT: PrefSetValue(PREF_VALUE_SKILL_LIST_SORT_METHOD, step.a % SKILL_LIST_SORT_METHODS); break;
    case SK_FUZZ_VIEW: PrefSetValue(PREF_VALUE_SKILL_LIST_VIEW_MODE, step.a % SKILL_LIST_VIEW_MODES); break;
    case SK_FUZZ_PREF_TYPE:
        FrameSendMessage(list, GM_CTL_SK_LIST_MSG_SET_PREF_TYPE,
                         reinterpret_cast<void*>(uintptr_t(step.a % (GM_CTL_SKILL_LIST_PREF_TYPES + 1))), nullptr);
        break;
    default: break;
    }
}

std::string SkFuzzSample(std::initializer_list<SkFuzzStep> steps) {
    std::string sample;
    for (const SkFuzzStep& step : steps)
        sample.append(reinterpret_cast<const char*>(&step), sizeof(step));
    return sample;
}

TEST(GmCtlSkListFuzz, ServerFedSkillsHeroesAndAttributesNeitherCrashNorAssert) {
    SkListTestChoices choices;
    SkListTestCharacters characters;
    characters.AddHero(CHAR_HEROES, SK_FUZZ_HERO_AGENT);
    GmCtlTextureCacheCountingLoader loader;
    const std::string samples[] = {
        SkFuzzSample({{SK_FUZZ_ADD, 10, 0}, {SK_FUZZ_ADD, 10, 3}, {SK_FUZZ_ADD, 400, 1}, {SK_FUZZ_SORT, 3, 0},
                      {SK_FUZZ_REMOVE, 10, 0}, {SK_FUZZ_VIEW, 2, 0}, {SK_FUZZ_TOGGLE, 1, 2}}),
        SkFuzzSample({{SK_FUZZ_AGENT, 0, 0}, {SK_FUZZ_PARTY_HERO, 0x1234, 1}, {SK_FUZZ_PARTY_HERO, SK_FUZZ_HERO_AGENT, 1},
                      {SK_FUZZ_ATTRIBUTE, 1, 7}, {SK_FUZZ_PREF_TYPE, 1, 0}, {SK_FUZZ_ADD, 77, 0}, {SK_FUZZ_SORT, 4, 0}}),
    };
    uint32_t parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    FrameSetRect(parent, Vec2{0, 0}, Vec2{320, 480});
    TestFuzz({samples[0], samples[1]}, 0x5C17, 40, [parent](const uint8_t* data, size_t bytes) {
        uint32_t list = FrameCreate(parent, FRAME_STYLE_FILL_PARENT, 0, GmCtlSkListProc, nullptr, nullptr);
        bytes = std::min(bytes, SK_FUZZ_STEPS_MAX * sizeof(SkFuzzStep));
        for (size_t at = 0; at + sizeof(SkFuzzStep) <= bytes; at += sizeof(SkFuzzStep)) {
            SkFuzzStep step;
            std::memcpy(&step, data + at, sizeof(step));
            SkFuzzRun(list, step);
        }
        IFrameLayoutPass();
        IFrameContentPass(0);
        FrameDestroy(list);
        SkillListContextReset();
        // As the program does after each frame, respectively when the world is left: the
        // temporary texts and the icons of the skills shown go.
        TextFlushTempBuffers();
        GmCtlSkImageCacheTrim();
    });
    FrameDestroy(parent);
}

}  // namespace
