// The objectives text: the lines its markers open, open or completed, and what becomes of text
// without a marker or a brace that opens none.
#include "ui/game/quest/questobjectives.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed {
    std::wstring text;
    bool completed;
    bool operator==(const Parsed& other) const { return text == other.text && completed == other.completed; }
};

std::vector<Parsed> Parse(const std::wstring& text) {
    std::vector<Parsed> lines;
    QuestObjectivesParse(
        text.c_str(),
        [](const QuestObjectiveLine& line, void* user) {
            static_cast<std::vector<Parsed>*>(user)->push_back({std::wstring(line.text, line.length), line.completed});
        },
        &lines);
    return lines;
}

}  // namespace

TEST(QuestObjectivesTest, MarkersOpenOpenAndCompletedLines) {
    const struct {
        const wchar_t* text;
        std::vector<Parsed> lines;
    } cases[] = {
        {L"{s}Find the key{sc}Open the door", {{L"Find the key", false}, {L"Open the door", true}}},
        {L"{S}Find the key{SC}Open the door", {{L"Find the key", false}, {L"Open the door", true}}},
        {L"{sC}Done{Sc}Also done", {{L"Done", true}, {L"Also done", true}}},
        {L"Before{s}After", {{L"Before", false}, {L"After", false}}},
        {L"{s}Pay 5 {gold}{sc}Leave", {{L"Pay 5 ", false}, {L"{gold}", false}, {L"Leave", true}}},
        {L"{s}", {}},
        {L"{sc}", {}},
        {L"", {}},
        {L"{", {{L"{", false}}},
        {L"{s", {{L"{s", false}}},
        {L"{s}{", {{L"{", false}}},
        {L"{{s}x", {{L"{", false}, {L"x", false}}},
        // A marker right after another is the next line's first character, so it stays in it.
        {L"{s}{sc}x", {{L"{sc}x", false}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Parse(c.text), c.lines) << std::wstring(c.text).c_str();
}
