// The options dialog's pages over preferences from outside: the blocks the login and game servers
// send and the local preference file, each mutated, then every page built and laid out on them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/rtl/array.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "client/pref/pref.h"
#include "client/pref/prefint.h"
#include "engine/const/constkey.h"
#include "engine/frame/frameint.h"
#include "engine/text/text.h"
#include "testkit/archive.h"
#include "testkit/fuzz.h"
#include "ui/uioptcustomize.h"
#include "ui/uioptgeneral.h"
#include "ui/uioptgraphics.h"
#include "ui/uioptions.h"
#include "ui/uioptkeys.h"
#include "ui/uioptsound.h"

namespace {

const uint32_t LOCAL_FILE_ID = 3;

std::string Block(uint32_t location) {
    TArray<uint8_t> block;
    PrefBuildBlock(location, &block);
    return std::string(block.begin(), block.end());
}

void WriteLocalFile(const std::string& bytes) {
    HFile file = FileOpenId(LOCAL_FILE_ID, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.data(), uint32_t(bytes.size()));
    HandleClose(file);
}

std::string ReadLocalFile() {
    HFile file = FileOpenId(LOCAL_FILE_ID, FILE_OPEN_READ, nullptr);
    return file ? TestReadOpenFile(file) : std::string();
}

// Every page on its own, then the dialog, each laid out once.
void BuildEveryPage() {
    for (FrameProc page : {DlgOptGeneralProc, DlgOptGrProc, DlgOptSoundProc, DlgKeyProc, DlgCustomizeProc}) {
        uint32_t frame = FrameCreate(0, 0, 0, page, nullptr, nullptr);
        FrameSetRect(frame, Vec2{0, 0}, Vec2{640, 480});
        IFrameLayoutPass();
        FrameDestroy(frame);
    }
    uint32_t dialog = FrameCreate(0, 0, 0, DlgOptionsProc, nullptr, L"Options");
    IFrameLayoutPass();
    FrameDestroy(dialog);
    TextFlushTempBuffers();
}

class UiOptPrefsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The local file as it stands names every local preference: written back, it restores them.
        PrefWriteLocal();
        m_local = ReadLocalFile();
    }
    void TearDown() override {
        WriteLocalFile(m_local);
        IPrefReadLocal();
        PrefResetServerPrefs();
        PrefSetKeyMap(KEYS, ConstKeyGetDefaultMap());
    }
    std::string m_local;
};

// The server blocks as the client writes them, with window records, flags and a key map whose
// entries reach past the key and action ranges.
TEST_F(UiOptPrefsTest, FuzzServerBlocksThroughEveryPage) {
    PrefSetWindow(UI_OPTIONS_WINDOW_PREF, PrefWindow{PREF_WINDOW_LEFT | PREF_WINDOW_UPPER, 10, 20, 600, 500});
    uint32_t keys[KEYS];
    for (uint32_t key = 0; key < KEYS; ++key)
        keys[key] = key;
    keys[KEY_A] = CONST_KEY_TERM - 1;
    keys[KEY_Q] = CONST_KEY_FIRST;
    PrefSetKeyMap(KEYS, keys);
    const std::vector<std::string> account = {Block(PREF_LOCATION_ACCT), std::string("\x01\x00"
                                                                                     "f\x28\x00"
                                                                                     "k\x02\x0A\xC8\x74\x80",
                                                                                     11)};
    TestFuzz(account, 76, 2, [](const uint8_t* data, size_t bytes) {
        PrefLoadAccountData(uint32_t(bytes), bytes ? data : nullptr);
        BuildEveryPage();
    });
    const std::vector<std::string> character = {Block(PREF_LOCATION_CHAR)};
    TestFuzz(character, 77, 1, [](const uint8_t* data, size_t bytes) {
        PrefLoadCharacterData(uint32_t(bytes), bytes ? data : nullptr);
        BuildEveryPage();
    });
}

// The local file with the graphics and sound settings at and past their ends.
TEST_F(UiOptPrefsTest, FuzzLocalFilesThroughEveryPage) {
    const std::vector<std::string> samples = {
        m_local,
        "[Prefs]\r\nTerrainQuality=4\r\nFullscreenGamma=0\r\nShadowQuality=9\r\nReflections=7\r\nTextureLod=9\r\n"
        "ScreenBorderless=3\r\nRefresh=1\r\nMultiSample=9\r\nUiScale=9\r\nVolMaster=4294967295\r\n"
        "CameraFov=0\r\nCameraRotationSpeed=4294967295\r\nPostProcess=1\r\nFpsLimit=3\r\n",
    };
    TestFuzz(samples, 78, 2, [](const uint8_t* data, size_t bytes) {
        WriteLocalFile(std::string(reinterpret_cast<const char*>(data), bytes));
        IPrefReadLocal();
        BuildEveryPage();
    });
}

}  // namespace
