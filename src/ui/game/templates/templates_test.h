// For the template dialogs' tests: the item window world with a device on the graphics core's
// recording back end, which the summary's skill images draw through.
#pragma once

#include "base/rtl/handle.h"
#include "engine/gr/grtestddi_test.h"
#include "ui/game/gmitem_test.h"

class TemplatesDeviceTest : public GmItemWindowTest {
protected:
    void SetUp() override {
        GmItemWindowTest::SetUp();
        m_device = m_ddi.CreateDevice();
    }
    void TearDown() override {
        GmItemWindowTest::TearDown();
        HandleClose(m_device);
    }

    CGrTestDdi m_ddi;
    HGrDevice m_device = nullptr;
};
