// The item image's tooltip: there while the image shows an item, off with the styles that say so.
#include <gtest/gtest.h>

#include "client/item/itemcli.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlitemimage.h"
#include "ui/game/gmitem_test.h"
#include "ui/uipixels_test.h"

namespace {

// Creates item images over an item client that holds one test item and asks the frame toolkit
// whether each has a tooltip. Make replaces the current image, so the fixture owns at most one,
// and TearDown destroys the last.
const uint32_t IMAGE_TIP_ITEM = 21;

class GmItemImageTipTest : public UiPixelTest {
protected:
    void SetUp() override {
        UiPixelTest::SetUp();
        ItemCliReset();
        GmItemTestAdd(IMAGE_TIP_ITEM, 2, 40);
    }
    void TearDown() override {
        if (m_image)
            FrameDestroy(m_image);
        // Runs after the image is destroyed, so no live image is left showing an item that the
        // client has dropped.
        ItemCliReset();
        UiPixelTest::TearDown();
    }
    void Make(uint32_t style, uint32_t item) {
        if (m_image)
            FrameDestroy(m_image);
        const GmItemImageCreate create = {style, 0, item, GM_CTL_ITEM_TYPE_ITEM};
        m_image = FrameCreate(0, 0, 0, GmItemImageProc, const_cast<GmItemImageCreate*>(&create), nullptr);
    }
    uint32_t m_image = 0;
};

}  // namespace

TEST_F(GmItemImageTipTest, NoItemAndTheQuietStylesHaveNoTooltip) {
    // The two quiet styles are paired with a valid item, so only the style can be what keeps the
    // tooltip away.
    const struct {
        uint32_t style;
        uint32_t item;
    } cases[] = {{0, 0}, {GM_ITEM_IMAGE_STYLE_NO_TIP, IMAGE_TIP_ITEM}, {GM_ITEM_IMAGE_STYLE_FADED, IMAGE_TIP_ITEM}};
    for (const auto& c : cases) {
        Make(c.style, c.item);
        EXPECT_FALSE(FrameHasTooltip(m_image)) << c.style << " " << c.item;
    }
    // An item taken away takes its tooltip along.
    Make(0, IMAGE_TIP_ITEM);
    // Shows that a plain image does get a tooltip; without this, the checks for none would also
    // pass if tooltips never worked.
    EXPECT_TRUE(FrameHasTooltip(m_image));
    const GmItemImageItem none = {0, 0, GM_CTL_ITEM_TYPE_ITEM};
    FrameSendMessage(m_image, GM_ITEM_IMAGE_MSG_SET_ITEM, const_cast<GmItemImageItem*>(&none), nullptr);
    EXPECT_FALSE(FrameHasTooltip(m_image));
}
