#include <gtest/gtest.h>

#include "engine/event/event.h"
#include "engine/frame/fr_test.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frinput.h"
#include "ui/uictldlg_test.h"
#include "ui/uiroot.h"

namespace {

const float BUTTON_SIDE = 21;

// The image of the window buttons' art (six of 21 pixels side by side on a page 128 wide) that the
// last content pass drew as `button`; ~0 when it drew none.
uint32_t WindowButtonImageDrawn(uint32_t button) {
    TArray<HGrModel> models;
    IFrameContentAppendLayer(IFrameGet(button), 0, &models);
    if (models.Count() != 1)
        return ~0u;
    return uint32_t(FrameTestVertex(models[0], 0)[3] * 128 / BUTTON_SIDE + 0.5f);
}

// Each window button shows its own image, lit while the pointer is over that button and unlit
// again once the pointer leaves it for a neighbour or for the screen around them.
TEST(UiRootWindowButtons, EachButtonLightsItsOwnImageUnderThePointer) {
    const uint32_t root = FrameCreate(0, FRAME_STYLE_FILL_PARENT, 0, FrameDefProc, nullptr, nullptr);
    UiRootCreateWindowButtons(root);
    const struct {
        uint32_t childCode;
        uint32_t unlit, lit;
    } cases[] = {
        {UI_ROOT_CHILD_BTN_EXIT, 0, 1},
        {UI_ROOT_CHILD_BTN_RESTORE, 2, 3},
        {UI_ROOT_CHILD_BTN_MIN, 4, 5},
    };
    const float left = 100, bottom = 100, step = 40;
    for (uint32_t i = 0; i < 3; ++i)
        FrameSetRect(FrameGetChild(root, cases[i].childCode), Vec2{left + step * i, bottom},
                     Vec2{BUTTON_SIDE, BUTTON_SIDE});
    IFrameLayoutPass();
    const Vec2 away = {10, 10};
    UiTestMouseEvent(EVENT_MOUSE_MOVE, IFrameOnMouseMove, away, 0);
    for (uint32_t pointed = 0; pointed < 3; ++pointed) {
        UiTestMouseEvent(EVENT_MOUSE_MOVE, IFrameOnMouseMove,
                         Vec2{left + step * pointed + BUTTON_SIDE / 2, bottom + BUTTON_SIDE / 2}, 0);
        IFrameContentPass(0);
        for (uint32_t i = 0; i < 3; ++i) {
            const uint32_t button = FrameGetChild(root, cases[i].childCode);
            EXPECT_EQ(WindowButtonImageDrawn(button), i == pointed ? cases[i].lit : cases[i].unlit)
                << "button " << cases[i].childCode << ", pointer over " << cases[pointed].childCode;
        }
    }
    UiTestMouseEvent(EVENT_MOUSE_MOVE, IFrameOnMouseMove, away, 0);
    IFrameContentPass(0);
    for (const auto& c : cases)
        EXPECT_EQ(WindowButtonImageDrawn(FrameGetChild(root, c.childCode)), c.unlit) << "away, " << c.childCode;
    UiRootDestroyWindowButtons();
    FrameDestroy(root);
}

}  // namespace
