// The root frame under every screen, whose clear begins each rendered frame.
#include <gtest/gtest.h>

#include <vector>

#include "base/rtl/handle.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grdevice.h"
#include "engine/gr/grdeviceint.h"
#include "ui/uiapi.h"

namespace {

// Whether the default device stood in a sub-frame each time a renderer after the root was called.
std::vector<bool> s_inSubFrame;

uint32_t RendererProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (hdr->msgId == FRAME_MSG_RENDER)
        s_inSubFrame.push_back(IGrDeviceResolve(nullptr)->InSubFrame());
    return FrameDefProc(hdr, data, result);
}

}  // namespace

// The renderers after the root validate materials, which the device refuses inside a sub-frame
// (the world's map does on its first render): the root's clear leaves none open.
TEST(UiRootTest, TheClearOfARenderedFrameLeavesNoSubFrameOpen) {
    HGrDevice device = GrDeviceCreate(0, 0, nullptr);
    ASSERT_TRUE(device);
    UiCreateRoot();
    Frame* root = IFrameChildByName(IFrameRoot(), L"Root");
    ASSERT_TRUE(root);
    // In the world the screens before it, which render on their own, are gone.
    const Frame* game = IFrameChildByName(root, L"Game");
    ASSERT_TRUE(game);
    FrameDestroy(game->msg.id);
    const uint32_t renderer = FrameCreate(root->msg.id, 0, 0, RendererProc, nullptr, nullptr);
    FrameSubscribe(renderer, FRAME_MSG_RENDER);
    float elapsed = 0.02f;
    IFramePublish(FRAME_MSG_RENDER, &elapsed, 0);
    ASSERT_EQ(s_inSubFrame.size(), 1u);
    EXPECT_FALSE(s_inSubFrame[0]);
    FrameDestroy(root->msg.id);
    GrDeviceEndFrame(nullptr);
    HandleClose(device);
}
