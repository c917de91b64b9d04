// The order of template rows.
#include "ui/game/templates/templatesrow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Sorts eight mixed rows and compares the names that come out. The comparator swaps its arguments,
// because the sort asks whether a goes before b, which is whether b goes after a. The row a1 ends
// last although its name is low, because it is refused.
TEST(TemplatesRowTest, FoldersComeFirstRefusedTemplatesLastNamesInNaturalOrder) {
    std::vector<TemplatesRowKey> rows = {
        {true, false, true, L"a1"},     {true, false, false, L"item10"}, {false, false, false, L"zeta"},
        {true, false, false, L"a9c"},   {false, true, false, L".."},     {true, false, false, L"item2"},
        {false, false, false, L"beta"}, {true, false, false, L"a10b"},
    };
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TemplatesRowKey& a, const TemplatesRowKey& b) { return TemplatesRowGoesAfter(b, a); });
    std::vector<std::wstring> names;
    for (const TemplatesRowKey& row : rows)
        names.push_back(row.name);
    EXPECT_EQ(names, (std::vector<std::wstring>{L"..", L"beta", L"zeta", L"a10b", L"a9c", L"item2", L"item10", L"a1"}));
}
