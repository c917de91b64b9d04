// The agent-text tests' fixture: the agent views' test world, the frame toolkit with a parent
// frame of the in-game view's size standing in for the view, identity view and projection (so an
// agent at (x, y, z) projects to x / z, y / z) and the layer started.
#pragma once

#include <gtest/gtest.h>

#include "client/agentview/avview_test.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grtransform.h"
#include "ui/game/agenttext/atbase.h"
#include "ui/game/gmviewint.h"

class AtTest : public AvTest {
protected:
    static constexpr float VIEW_WIDTH = 1000;
    static constexpr float VIEW_HEIGHT = 800;

    void SetUp() override {
        AvTest::SetUp();
        IFrameUiScaleUpdate(uint32_t(VIEW_WIDTH), uint32_t(VIEW_HEIGHT));
        IFrameRootCreate();
        m_view = FrameCreate(0, 0, 0, FrameDefProc, nullptr, nullptr);
        FrameSetRect(m_view, {0, 0}, {VIEW_WIDTH, VIEW_HEIGHT});
        IFrameLayoutPass();
        IGmViewGet()->size = {VIEW_WIDTH, VIEW_HEIGHT};
        GrTransformIdentity(GR_TRANSFORM_VIEW);
        GrTransformIdentity(GR_TRANSFORM_PROJECTION);
        AtInitialize();
    }
    void TearDown() override {
        FrameDestroy(m_view);
        AtShutdown();
        IGmViewGet()->size = {0, 0};
        IFrameRootDestroy();
        IFrameReleaseParkedIds();
        AvTest::TearDown();
    }

    // An agent whose rendered position is `position`.
    static AvTestView* AddAgentAt(AgentId agent, Vec3 position) {
        AvTestView* view = AddView(agent, 50, 50);
        view->m_position = position;
        return view;
    }

    uint32_t m_view = 0;
};
