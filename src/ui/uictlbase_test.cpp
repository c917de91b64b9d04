/*
 * Runs a recording panel through real frame calls and checks which operations reach it and in what
 * order. CountingPanelProc forwards to UiCtlInstance, the overrides append to the shared
 * s_panelCalls, and the test compares the whole list after the panel is destroyed. The list has to
 * be cleared before the panel is created, or calls from another run would be counted.
 */
#include "ui/uictlbase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/frame/frameint.h"

namespace {

// What the panels and the default handling saw, in order.
std::vector<std::string> s_panelCalls;

class CountingPanel : public UiCtlBase {
public:
    void OnCreate(void*) override { s_panelCalls.push_back("create " + std::to_string(ThisFrame() != 0)); }
    void OnDestroy() override { s_panelCalls.push_back("destroy"); }
    void OnNcMargins(void* result) override {
        s_panelCalls.push_back("margins");
        static_cast<MathRect*>(result)->x1 = 5;
    }
    // The panel's own notification, past the toolkit's of its creation and end.
    void OnNotify(void* data, void* result) override {
        if (static_cast<const FrameNotifyRecord*>(data)->notifyId >= 6)
            s_panelCalls.push_back(std::string("notify ") + (result ? "with result" : "-"));
    }
};

uint32_t CountingPanelProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return UiCtlInstance<CountingPanel>(hdr, data, result);
}

TEST(UiCtlBase, ObjectLivesFromCreateToDestroy) {
    s_panelCalls.clear();
    uint32_t parent = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
    uint32_t panel = FrameCreate(parent, 0, 0, CountingPanelProc, nullptr, nullptr);
    // The 5 written by OnNcMargins comes back here, so the default handling that follows the
    // operation left it alone.
    EXPECT_EQ(IFrameNonClientMargins(IFrameGet(panel)).x1, 5);
    FrameNotify(panel, 6, 0, nullptr);
    FrameDestroy(panel);
    EXPECT_EQ(s_panelCalls, (std::vector<std::string>{"create 1", "margins", "notify with result", "destroy"}));
    FrameDestroy(parent);
}

}  // namespace
