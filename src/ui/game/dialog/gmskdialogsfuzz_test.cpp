// Seeded mutations of the skill capture, placement and tome offers handed to the in-game view as
// the client modules post them; every dialog opened is laid out and drawn. Nothing may crash, hang
// or assert.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "client/item/itemcli.h"
#include "client/item/itemcliui.h"
#include "engine/frame/frameint.h"
#include "testkit/fuzz.h"
#include "ui/game/dialog/gmskcapture.h"
#include "ui/game/dialog/gmskdialogs_test.h"
#include "ui/game/dialog/gmskplace.h"
#include "ui/game/dialog/gmsktome.h"
#include "ui/game/gmitem_test.h"

namespace {

const uint32_t FUZZ_CAPTURE_OFFER = 0x10000052;
const uint32_t FUZZ_PLACE_OFFER = 0x100000A3;
const uint32_t FUZZ_TOME = 61;
// The most bosses and skills one offer carries here.
const uint32_t FUZZ_OFFER_MAX = 12;

class SkDialogsFuzzTest : public SkDialogTest {
protected:
    void SetUp() override {
        SkDialogTest::SetUp();
        GmItemTestAdd(FUZZ_TOME, 2, 1);
        Unlock({SK_TEST_PLAIN, SK_TEST_ELITE, SK_TEST_OTHER, SK_TEST_PLAIN_2});
        Know({SK_TEST_PLAIN_2});
        SetProfessions(SK_TEST_MESMER, SK_TEST_MONK);
    }
    void TearDown() override {
        ItemCliReset();
        SkDialogTest::TearDown();
    }
    // The frames drawn as a frame of the interface draws them, on the view's device.
    void Draw() const {
        IFrameLayoutPass();
        IFrameContentPass(0);
        IFrameCacheRender(0);
        GrDeviceEndFrame(m_device);
    }
};

// The words of a mutated sample, at least `count` of them (zeros past its end).
std::vector<uint32_t> FuzzWords(const uint8_t* bytes, size_t size, size_t count) {
    std::vector<uint32_t> words(std::max(count, size / 4 + 1), 0);
    std::memcpy(words.data(), bytes, size);
    return words;
}

}  // namespace

TEST_F(SkDialogsFuzzTest, OffersOpenDialogsThatLayOutAndDraw) {
    // Kind, then the kind's words: capture {boss count, skill count, bosses and skills},
    // placement {skill, word, owned}, tome {item, profession, elite}.
    const std::string capture = TestFuzzWords({0, 2, 3, 40, 41, SK_TEST_PLAIN, SK_TEST_ELITE, 12});
    const std::string place = TestFuzzWords({1, SK_TEST_PLAIN, 0, 1});
    const std::string tome = TestFuzzWords({2, FUZZ_TOME, SK_TEST_MESMER, 0});
    TestFuzz({capture, place, tome}, 0x5C1D, 60, [this](const uint8_t* bytes, size_t size) {
        const std::vector<uint32_t> words = FuzzWords(bytes, size, 4 + 2 * FUZZ_OFFER_MAX);
        switch (words[0] % 3) {
        case 0: {
            const uint32_t bosses = std::min(words[1], FUZZ_OFFER_MAX), skills = std::min(words[2], FUZZ_OFFER_MAX);
            const GmSkillCaptureCreate offer = {bosses, &words[3], skills, &words[3 + bosses]};
            FrameBroadcast(FUZZ_CAPTURE_OFFER, const_cast<GmSkillCaptureCreate*>(&offer), 0);
            break;
        }
        case 1: FrameBroadcast(FUZZ_PLACE_OFFER, const_cast<uint32_t*>(&words[1]), 0); break;
        default: FrameBroadcast(UI_MSG_ITEM_OFFER, const_cast<uint32_t*>(&words[1]), 0); break;
        }
        for (uint32_t row : {DLG_SKILL_CAPTURE, DLG_SKILL_PLACE, DLG_SKILL_TOME}) {
            if (const uint32_t dialog = Dialog(row))
                FrameSetRect(dialog, Vec2{20, 20}, Vec2{float(200 + words[1] % 600), float(150 + words[2] % 500)});
        }
        Draw();
        for (uint32_t row : {DLG_SKILL_CAPTURE, DLG_SKILL_PLACE, DLG_SKILL_TOME}) {
            if (Dialog(row))
                GmDialogShow(m_view, row, false, nullptr);
        }
    });
}
