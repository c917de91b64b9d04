// The upkeep tooltip's lines: the skill, the agent the effect lies on or the text of an agent that
// is no character, and the hint.
#include "ui/game/gmupkeepinfo.h"

#include <gtest/gtest.h>

#include <string>

#include "client/char/cli/chcliapi.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/gmcam_test.h"

namespace {

// Creates the tooltip once for a character and once for an agent of another kind, and compares the
// coded text of its lines with what the skill, name and text lookups return. SetUp adds a view for
// both agents, since the tooltip asks for the agent's kind to choose its second line. The skill
// and hint expectations are the same in both passes; only the second line differs.
class GmUpkeepInfoTest : public GmCamTest {
protected:
    static constexpr AgentId CHARACTER = 9;
    static constexpr AgentId GADGET = 12;

    void SetUp() override {
        GmCamTest::SetUp();
        AddView(CHARACTER, 50, 50, AV_KIND_CHAR);
        AddView(GADGET, 60, 50);
    }
    static std::wstring Line(uint32_t tip, uint32_t code) {
        TArray<wchar_t> text;
        CtlTextGetCodedText(FrameGetChild(tip, code), &text);
        return text.Ptr();
    }
};

TEST_F(GmUpkeepInfoTest, LinesNameTheSkillTheCharacterOrAnAgentThatIsNoneAndTheHint) {
    const struct {
        AgentId target;
        std::wstring (*second)(AgentId);
    } cases[] = {{CHARACTER, [](AgentId agent) { return std::wstring(CharCliAgentGetName(agent)); }},
                 {GADGET, [](AgentId) { return std::wstring(TextEncode(704)); }}};
    for (const auto& c : cases) {
        // Only the skill, 5, and the target reach the lines; the buff id 77 is not read by the
        // tooltip's code.
        GmUpkeepInfoCreate create = {77, 5, c.target};
        uint32_t tip = FrameCreate(0, 0, 0, GmUpkeepInfoProc, &create, nullptr);
        EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_SKILL), std::wstring(TextEncode(ConstSkillGet(5)->name)));
        EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_TARGET), c.second(c.target)) << c.target;
        EXPECT_EQ(Line(tip, GM_UPKEEP_INFO_CHILD_HINT), std::wstring(TextEncode(1114)));
        FrameDestroy(tip);
    }
}

}  // namespace
