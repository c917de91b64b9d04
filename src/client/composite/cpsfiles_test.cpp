// The file lists composites give the download: every record's files the archive lacks, without
// the development records.
#include "client/composite/composite.h"

#include <vector>

#include "client/composite/data/cpsdata.h"
#include "client/composite/data/cpsdata_test.h"

namespace {

// Record 1 a body part with three files, record 2 an item marked for development, record 3 an
// item with one file.
const char* const CPSFILES_SAMPLE =
    R"({"races": 1,
        "lists": [],
        "items": [{"word": 0},
                  {"word": 31195136, "files": {"0": 4096, "1": 4100, "5": 4200}},
                  {"word": 58867712, "files": {"0": 5000}},
                  {"word": 58736640, "files": {"10": 6000}}]})";

class CpsFiles : public CpsTestArchive {};

}  // namespace

TEST_F(CpsFiles, DefaultFilesAreThoseTheArchiveLacksOutsideDevelopment) {
    std::string file = CpsTestWrite(CPSFILES_SAMPLE);
    ASSERT_TRUE(CompositeDataLoadBytes(file.data(), uint32_t(file.size())));
    ASSERT_TRUE(CompositeDataGetItem(2)->word & COMPOSITE_ITEM_DEVELOPMENT);
    Put(4100, "present");
    TArray<uint32_t> files;
    files.Add(1);
    CompositeEnumDefaultFiles(&files);
    EXPECT_EQ(std::vector<uint32_t>(files.begin(), files.end()), (std::vector<uint32_t>{1, 4096, 4200, 6000}));
}
