// The composites answer the item client from their start on: a composite item placed in a bag asks
// them for its model files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/prop.h"
#include "client/composite/composite.h"
#include "client/composite/data/cpsdata.h"
#include "client/item/itemmsg.h"
#include "engine/frame/frame.h"
#include "engine/frame/frameint.h"
#include "testkit/child.h"
#include "testkit/logcapture.h"

namespace {

// The words are padded with zeros to 512, so a handler may read past those a test spells out.
// words[0] then selects the receive table entry whose first field equals it, and a number that no
// entry has fails the test instead of passing unnoticed.
void ReceiveItemMessage(std::vector<uint32_t> words) {
    words.resize(512);
    const MsgTables* tables = ItemMsgGetTables();
    for (uint32_t i = 0; i < tables->recvCount; ++i) {
        if (tables->recvDefs[i].fields[0] == words[0]) {
            tables->recvDefs[i].dispatch(words.data(), nullptr);
            return;
        }
    }
    ADD_FAILURE() << "no item message " << words[0];
}

// The space after the number keeps a search for 55 from matching a line about 550.
bool ManifestAsked(const CTestLogCapture& log, uint32_t composite) {
    const std::wstring text = L"Manifest composite " + std::to_wstring(composite) + L" ";
    for (const std::wstring& line : log.Lines()) {
        if (line.find(text) != std::wstring::npos)
            return true;
    }
    return false;
}

}  // namespace

TEST(CpsItemClient, OnceStartedTheCompositesListTheModelFilesOfAPlacedCompositeItem) {
    // An archive whose composite data lists no composites: the composites start with none.
    HArchive archive = ArchiveOpen((TestScratchFolder() + L"Kv.dat").c_str(), FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    ArchiveSetDefault(archive);
    HFile data = FileOpenArchiveId(nullptr, COMPOSITE_DATA_FILE_ID, 0, FILE_OPEN_WRITE, nullptr);
    const uint8_t noRaces = 0;
    ASSERT_TRUE(data && FileWrite(data, &noRaces, sizeof(noRaces)));
    HandleClose(data);
    PropContext* context = PropContextCreate(PROP_CONTEXT_INTERACTIVE);
    PropContextSet(context);
    IFrameUiScaleUpdate(1024, 768);
    IFrameRootCreate();

    const uint32_t owner = 7, backpackKind = 1, bag = 101, item = 5, composite = 55;
    // Both rounds send the same three messages with the same ids, so the CompositeStartup()
    // between them is what changes the log.
    auto place = [&] {
        ReceiveItemMessage({349, item, composite, 2, 1, 2, 0, 3, ITEM_FLAG_COMPOSITE, 10});
        ReceiveItemMessage({317, owner, item, bag, 1});
        ReceiveItemMessage({332, owner, item});
    };
    ReceiveItemMessage({323, owner, 0});
    ReceiveItemMessage({318, owner, backpackKind, 0, bag, 4, 0});
    {
        CTestLogCapture log;
        place();
        // Without this round, a line logged whether or not the composites run would also satisfy
        // the check after the startup.
        EXPECT_FALSE(ManifestAsked(log, composite));
    }
    CompositeStartup();
    {
        CTestLogCapture log;
        place();
        EXPECT_TRUE(ManifestAsked(log, composite));
    }

    // The item client's sink is cleared before the composites shut down, so later item messages no
    // longer go to them; the archive, the default one since the start, closes last.
    ItemCliSetCompositeSink(nullptr);
    CompositeShutdown();
    IFrameRootDestroy();
    IFrameReleaseParkedIds();
    PropContextSet(nullptr);
    PropContextDestroy(context);
    HandleClose(archive);
}
