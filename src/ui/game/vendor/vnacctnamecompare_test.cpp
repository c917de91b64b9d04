// The account names' sort rule, checked against Python's sorted(): ascending by character code,
// a name that starts another first, capitals before small letters.
#include "ui/game/vendor/vnacctname.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/str.h"
#include "engine/controls/ctlframelist.h"
#include "engine/frame/frameint.h"
#include "testkit/linux.h"

namespace {

const uint32_t ROW_MSG_GET_NAME = 72;

// Python's order of the names, each given as a line of its character codes.
const char SORT_SCRIPT[] = R"(
import sys
names = [''.join(chr(int(c)) for c in line.split()) for line in sys.stdin.read().splitlines()]
for name in sorted(names):
    print(' '.join(str(ord(c)) for c in name))
)";

// A row that answers its name as the name pages' rows do: the characters and the terminator.
uint32_t NameRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_CREATE) {
        *hdr->param = *static_cast<void* const*>(data);
    } else if (hdr->msgId == ROW_MSG_GET_NAME) {
        const auto* name = static_cast<const wchar_t*>(*hdr->param);
        auto* out = static_cast<TArray<wchar_t>*>(result);
        out->Clear();
        out->AddRange(name, uint32_t(StrLen(name)) + 1);
        return 0;
    } else if (hdr->msgId == FRAME_MSG_DESTROY) {
        *hdr->param = nullptr;
    }
    return FrameDefProc(hdr, data, result);
}

std::string AsCodeLines(const std::vector<std::wstring>& names) {
    std::string lines;
    for (const std::wstring& name : names) {
        for (size_t i = 0; i < name.size(); ++i)
            lines += (i ? " " : "") + std::to_string(uint32_t(name[i]));
        lines += "\n";
    }
    return lines;
}

// The names in the order a sorted frame list holds them.
std::vector<std::wstring> SortedByList(const std::vector<std::wstring>& names) {
    uint32_t list = FrameCreate(0, 0, 0, CtlFrameListSelectProc, nullptr, nullptr);
    for (uint32_t i = 0; i < names.size(); ++i)
        CtlFrameListAddItem(list, 0, i, NameRowProc, const_cast<wchar_t*>(names[i].c_str()));
    CtlFrameListSetSortHandler(list, VnAcctNameCompare);
    std::vector<std::wstring> sorted;
    uint32_t row = 0, code = 0;
    CtlFrameListGetItemRelative(list, CTL_FRAMELIST_FIRST, 0, &row, &code);
    while (row) {
        TArray<wchar_t> name;
        FrameSendMessage(row, ROW_MSG_GET_NAME, nullptr, &name);
        sorted.emplace_back(name.Ptr());
        CtlFrameListGetItemRelative(list, CTL_FRAMELIST_NEXT, code, &row, &code);
    }
    FrameDestroy(list);
    return sorted;
}

// The frame root the lists stand under.
class VnAcctNameCompareTest : public ::testing::Test {
protected:
    void SetUp() override {
        IFrameUiScaleUpdate(1024, 768);
        IFrameRootCreate();
    }
    void TearDown() override {
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
    }
};

}  // namespace

TEST_F(VnAcctNameCompareTest, NamesSortAsPythonSortsThem) {
    const std::vector<std::wstring> names = {
        L"ann", L"Anna", L"Ann", L"anna", L"Bo", L"Ann Marie", L"Ann-Marie", L"Zo\u00EB",
        L"\u00C9mile", L"Emile", L"B", L"a", L"Kest Ravel", L"Kest",
    };
    const std::vector<std::wstring> ours = SortedByList(names);
    EXPECT_EQ(ours.size(), names.size());
    LinuxResult python = LinuxRun({"python3"}, "/usr/bin/python3 -c " + LinuxQuote(SORT_SCRIPT), AsCodeLines(names));
    ASSERT_EQ(python.exitCode, 0) << python.err;
    EXPECT_EQ(AsCodeLines(ours), python.out);
    // The order the name page promises, spelled out.
    EXPECT_EQ(std::vector<std::wstring>(ours.begin(), ours.begin() + 4),
              (std::vector<std::wstring>{L"Ann", L"Ann Marie", L"Ann-Marie", L"Anna"}));
}
