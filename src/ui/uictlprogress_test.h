// The product bars' tests: one bar of a class on a frame of its own, driven as the frame toolkit
// drives it, and the models it leaves on its layers.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/controls/ctlprogress.h"
#include "engine/frame/frameint.h"
#include "engine/gr/grmodelint.h"

class UiCtlProgressBarTestBase : public ::testing::Test {
protected:
    // The bar of `proc` in `style`, `size` large.
    void MakeBar(FrameProc proc, uint32_t style, Vec2 size) {
        m_bar = FrameCreate(0, style, 0, proc, nullptr, nullptr);
        FrameSetRect(m_bar, Vec2{0, 0}, size);
    }
    void TearDown() override { FrameDestroy(m_bar); }
    void Send(uint32_t msgId, uintptr_t value = 0) {
        FrameSendMessage(m_bar, msgId, reinterpret_cast<void*>(value), nullptr);
    }
    void Draw() {
        IFrameLayoutPass();
        IFrameContentPass(0);
    }
    void Tick(float seconds) {
        FrameMsgTime time = {seconds, seconds};
        IFrameSend(IFrameGet(m_bar), FRAME_MSG_TIME, &time, nullptr);
    }
    TArray<HGrModel> Layer(uint32_t layer) {
        TArray<HGrModel> models;
        IFrameContentAppendLayer(IFrameGet(m_bar), layer, &models);
        return models;
    }
    // The layer's only model.
    CIGrModel* Model(uint32_t layer) {
        TArray<HGrModel> models = Layer(layer);
        EXPECT_EQ(models.Count(), 1u) << layer;
        return models.Count() ? IGrModelGet(models[0]) : nullptr;
    }

    // The colour of the layer's only model, per part.
    std::vector<uint32_t> Colors(uint32_t layer) {
        std::vector<uint32_t> colors;
        if (CIGrModel* model = Model(layer))
            for (const GrSubmodel& part : model->m_submodel)
                colors.push_back(part.color);
        return colors;
    }
    uint32_t Alpha(uint32_t layer) {
        std::vector<uint32_t> colors = Colors(layer);
        return colors.empty() ? 0 : colors[0] >> 24;
    }

    uint32_t m_bar = 0;
};
