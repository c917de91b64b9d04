// Dialog windows: focus moving with the keys, commands from keys and clicks, the pointer resting
// on a control, and the painting of the control kinds into a pixel buffer.
#include "client/download/dndlg.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/os/win32/oskeys.h"
#include "base/rtl/mem.h"
#include "client/download/dnctl.h"

namespace {

const uint32_t CANVAS_W = 64;
// Both sides are multiples of 4, so the dialog's rounded height stays 48 and matches the buffer
// that Paint allocates.
const uint32_t CANVAS_H = 48;
const uint32_t FACE = 0xFFD4D0C8;
const uint32_t INK = 0xFF000000;

// Feeds messages straight to OnInput and paints into its own buffer, so no test depends on real
// input or on the window being shown. Commands and arrivals are only recorded.
class RecordingDialog : public DownloadDialog {
public:
    RecordingDialog() : DownloadDialog("Dialog test", CANVAS_W, CANVAS_H, true) {}
    void OnCommand(uint32_t key) override { m_commands.push_back(key); }
    void OnDeviceArrival() override { ++m_arrivals; }

    void Send(uint32_t type, uint32_t code, int32_t x = 0, int32_t y = 0) {
        OsMsg msg = {};
        msg.type = type;
        msg.code = code;
        msg.x = x;
        msg.y = y;
        OnInput(msg);
    }

    // The key of the focused control, or 0.
    uint32_t Focused() const {
        DialogControl* control = FindByFlags(DLG_FLAG_FOCUSED);
        return control ? control->m_key : 0;
    }

    // The background shows what was left alone: a pixel that still has its value was not painted.
    std::vector<uint8_t> Paint(uint8_t background = 0x80) {
        std::vector<uint8_t> pixels(CANVAS_W * CANVAS_H * 3, background);
        PaintInto(pixels.data(), int(CANVAS_W));
        return pixels;
    }

    std::vector<uint32_t> m_commands;
    int m_arrivals = 0;
};

// Buttons cover rows 30 to 43 and 14 columns, so those at 0 and 20 in the tests leave a gap of 6
// columns between them.
DlgButton* Button(uint32_t key, int32_t left, uint32_t extra = 0) {
    return DlgNewDownloadButton(key, {left, 30, left + 14, 44}, FACE, INK, extra, "B");
}

DlgLinkButton* Link(uint32_t key, int32_t top) {
    return MemNewObject<DlgLinkButton>(__FILE__, __LINE__, key, DlgRect{0, top, 40, top + 8}, 0xFF464646u,
                                       0xFFE0E0E0u, 0u, 0u, "link");
}

// Counts, because FindByFlags stops at the first match and would not reveal a second focused
// control.
uint32_t ControlsWithFlag(const NativeDialog& dialog, uint32_t flag) {
    uint32_t count = 0;
    for (uint32_t i = 0; i < dialog.ControlCount(); ++i)
        count += (dialog.Control(i)->m_flags & flag) ? 1 : 0;
    return count;
}

// Puts the stored blue, green, red bytes together as 0xRRGGBB.
uint32_t PixelAt(const std::vector<uint8_t>& pixels, uint32_t x, uint32_t y) {
    const uint8_t* p = &pixels[(y * CANVAS_W + x) * 3];
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
}

TEST(NativeDialogFocus, FirstTabStopTakesTheFocusAndKeysWrapAround) {
    RecordingDialog dialog;
    dialog.AddControls({Link(1, 0), Button(2, 0, DLG_FLAG_DEFAULT), Button(3, 20)});
    EXPECT_EQ(1u, dialog.Focused());
    // The link carries the button flag too, so it takes the default look although button 2 is the
    // default.
    EXPECT_EQ(1u, dialog.FindByFlags(DLG_FLAG_DEFAULT_LOOK)->m_key);
    // The order is 1, 2, 3. KEY_RIGHT on 3 wraps to 1, and KEY_LEFT and the last KEY_UP on 1 wrap
    // to 3.
    const struct {
        uint32_t key;
        uint32_t focused;
    } steps[] = {{KEY_TAB, 2}, {KEY_DOWN, 3}, {KEY_RIGHT, 1}, {KEY_LEFT, 3}, {KEY_UP, 2}, {KEY_UP, 1}, {KEY_UP, 3}};
    for (const auto& step : steps) {
        dialog.Send(OS_MSG_KEY_DOWN, step.key);
        EXPECT_EQ(step.focused, dialog.Focused()) << step.key;
        EXPECT_EQ(1u, ControlsWithFlag(dialog, DLG_FLAG_FOCUSED));
    }
    // A focused button takes the default look from the default button.
    EXPECT_EQ(3u, dialog.FindByFlags(DLG_FLAG_DEFAULT_LOOK)->m_key);
}

TEST(NativeDialogFocus, EnterPressesTheFocusedButtonAndReleaseSendsItsCommand) {
    RecordingDialog dialog;
    dialog.AddControls({Button(2, 0, DLG_FLAG_DEFAULT), Button(3, 20)});
    // The focus starts on button 2, the first tab stop, and this moves it to 3. Both commands must
    // therefore be 3, although 2 is the default button.
    dialog.Send(OS_MSG_KEY_DOWN, KEY_TAB);
    dialog.Send(OS_MSG_KEY_DOWN, KEY_ENTER);
    EXPECT_TRUE(dialog.FindByFlags(DLG_FLAG_PRESSED));
    // While a control is pressed the focus stays.
    dialog.Send(OS_MSG_KEY_DOWN, KEY_TAB);
    EXPECT_EQ(3u, dialog.Focused());
    dialog.Send(OS_MSG_KEY_UP, KEY_ENTER);
    // Space goes through the same press and release as Enter, so the command arrives only with the
    // key up.
    dialog.Send(OS_MSG_KEY_DOWN, KEY_SPACE);
    dialog.Send(OS_MSG_KEY_UP, KEY_SPACE);
    EXPECT_EQ((std::vector<uint32_t>{3, 3}), dialog.m_commands);
    EXPECT_FALSE(dialog.FindByFlags(DLG_FLAG_PRESSED));
}

TEST(NativeDialogMouse, PressReleasedElsewhereSendsNothingAndClearsThePress) {
    RecordingDialog dialog;
    dialog.AddControls({Button(2, 0), Button(3, 20)});
    // Column 5 of row 35 is in button 2 (columns 0 to 13), column 25 in button 3 (columns 20 to
    // 33).
    dialog.Send(OS_MSG_BUTTON_DOWN, 0, 5, 35);
    EXPECT_EQ(2u, dialog.FindByFlags(DLG_FLAG_PRESSED)->m_key);
    dialog.Send(OS_MSG_BUTTON_UP, 0, 25, 35);
    EXPECT_TRUE(dialog.m_commands.empty());
    EXPECT_FALSE(dialog.FindByFlags(DLG_FLAG_PRESSED));
    dialog.Send(OS_MSG_BUTTON_DOWN, 0, 25, 35);
    // One pixel away from the press but still inside button 3: the control has to match, not the
    // point.
    dialog.Send(OS_MSG_BUTTON_UP, 0, 26, 36);
    EXPECT_EQ((std::vector<uint32_t>{3}), dialog.m_commands);
}

TEST(NativeDialogMouse, RestingOnAHoverControlMovesTheFocusToIt) {
    RecordingDialog dialog;
    dialog.AddControls({Button(2, 0), Link(4, 10)});
    EXPECT_EQ(2u, dialog.Focused());
    // Inside the link, which covers columns 0 to 39 of rows 10 to 17. The hot look comes at once,
    // the focus only with the timer.
    dialog.Send(OS_MSG_MOUSE_MOVE, 0, 5, 12);
    EXPECT_EQ(4u, dialog.FindByFlags(DLG_FLAG_HOT)->m_key);
    // The timer message is sent by hand, so the test does not wait out the 500 milliseconds.
    dialog.Send(OS_MSG_TIMER, 1);
    EXPECT_EQ(4u, dialog.Focused());
    // Right of the link and over no control: the hot look goes, while OnMouseMove leaves the focus
    // alone.
    dialog.Send(OS_MSG_MOUSE_MOVE, 0, 60, 2);
    EXPECT_FALSE(dialog.FindByFlags(DLG_FLAG_HOT));
}

TEST(NativeDialogMouse, OnlyAnArrivingMediumReachesTheDownloadVariant) {
    RecordingDialog dialog;
    // A device change with code 0 is dropped by OnInput, so only the second message counts.
    dialog.Send(OS_MSG_DEVICE_CHANGE, 0);
    dialog.Send(OS_MSG_DEVICE_CHANGE, 1);
    EXPECT_EQ(1, dialog.m_arrivals);
}

TEST(NativeDialogPaint, FillsBlendByAlphaAndFramesLeaveTheirInside) {
    RecordingDialog dialog;
    dialog.AddControls({MemNewObject<DlgFillControl>(__FILE__, __LINE__, 0u, DlgRect{0, 0, 8, 8}, 0x80FF0000u),
                        MemNewObject<DlgFrameControl>(__FILE__, __LINE__, 0u, DlgRect{10, 0, 20, 10}, 0xFF00FF00u)});
    std::vector<uint8_t> pixels = dialog.Paint(0x40);
    // (255 x 128 + 64 x 127 + 128) / 255 = 160, (64 x 127 + 128) / 255 = 32.
    EXPECT_EQ(0xA02020u, PixelAt(pixels, 3, 3));
    // Column 8 is the first one outside, because a rectangle's right edge is not part of it.
    EXPECT_EQ(0x404040u, PixelAt(pixels, 8, 3));
    // The frame is 2 pixels wide: columns 10 and 11 on the left, 18 and 19 on the right. Column 12
    // of row 2 is the first pixel inside and keeps the background.
    for (uint32_t x : {10u, 11u, 18u, 19u})
        EXPECT_EQ(0x00FF00u, PixelAt(pixels, x, 5)) << x;
    EXPECT_EQ(0x00FF00u, PixelAt(pixels, 15, 1));
    EXPECT_EQ(0x00FF00u, PixelAt(pixels, 15, 8));
    EXPECT_EQ(0x404040u, PixelAt(pixels, 12, 2));
}

TEST(NativeDialogPaint, PercentBarAndProgressFillFollowTheirValues) {
    RecordingDialog dialog;
    dialog.AddControls({MemNewObject<DlgPercentBar>(__FILE__, __LINE__, 2u, DlgRect{0, 0, 54, 10}, 0xFF464646u,
                                                    0xFFE0E0E0u, 0u),
                        MemNewObject<DlgProgressFill>(__FILE__, __LINE__, 5u, DlgRect{0, 20, 64, 24}, 0xFF464646u,
                                                      0u)});
    std::vector<uint8_t> pixels = dialog.Paint(0);
    EXPECT_EQ(0x464646u, PixelAt(pixels, 0, 5));
    EXPECT_EQ(0u, PixelAt(pixels, 2, 5)) << "at 0 only the frame";
    // The progress fill has no frame, so at 0 even its first column stays unpainted.
    EXPECT_EQ(0u, PixelAt(pixels, 0, 21));
    dialog.SetControlValue(2, 50);
    dialog.SetControlValue(5, 1024);
    pixels = dialog.Paint(0);
    // (50 x 50 + 50) / 100 + 2 = 27: columns 2 to 26 filled.
    EXPECT_EQ(0x464646u, PixelAt(pixels, 26, 5));
    EXPECT_EQ(0u, PixelAt(pixels, 27, 5));
    // 1024 fills 16 of the 64 columns, a quarter of the width, so column 15 is the last one
    // painted.
    EXPECT_EQ(0x464646u, PixelAt(pixels, 15, 21));
    EXPECT_EQ(0u, PixelAt(pixels, 16, 21));
    // Held at 100, the bar ends at (100 x 50 + 50) / 100 + 2 = 52, so column 51 is the last one
    // filled and the frame follows.
    dialog.SetControlValue(2, 250);
    pixels = dialog.Paint(0);
    EXPECT_EQ(0x464646u, PixelAt(pixels, 51, 5)) << "limited to 100";
}

TEST(NativeDialogPaint, PatternRepeatsItsEntriesFromEachRowsStart) {
    const uint32_t entries[4] = {0xFF737373, 0xFF737373, 0xFF7D7D7D, 0xFF7D7D7D};
    RecordingDialog dialog;
    dialog.AddControls({MemNewObject<DlgPattern>(__FILE__, __LINE__, 0u, DlgRect{3, 0, 64, 48}, 4u, entries)});
    std::vector<uint8_t> pixels = dialog.Paint(0);
    // The rows are 61 pixels wide, not a multiple of 4. A pattern running on from row to row would
    // begin row 47 at entry 3 (47 x 61 = 2867), so checking that row shows that each starts over.
    for (uint32_t y : {0u, 47u})
        for (uint32_t x = 3; x < 12; ++x)
            EXPECT_EQ(((x - 3) & 2) ? 0x7D7D7Du : 0x737373u, PixelAt(pixels, x, y)) << x;
    EXPECT_EQ(0u, PixelAt(pixels, 2, 0));
}

TEST(NativeDialogPaint, ButtonBevelAndFocusBox) {
    RecordingDialog dialog;
    dialog.AddControls({DlgNewDownloadButton(1, {0, 0, 20, 12}, 0xFF808080u, INK, 0, "")});
    std::vector<uint8_t> pixels = dialog.Paint(0x11);
    // Focused with the default look: a black frame, a light top-left edge, a dark right edge.
    EXPECT_EQ(0u, PixelAt(pixels, 0, 0));
    EXPECT_EQ(0u, PixelAt(pixels, 19, 11));
    // The face 0x80 moved up and down by 0x40 gives the light 0xC0 and the dark 0x40; half of the
    // dark is the 0x20 of the outer edge. All of it lies inside the one-pixel frame, so the outer
    // edge is column 18 and row 10.
    EXPECT_EQ(0xC0C0C0u, PixelAt(pixels, 1, 5));
    EXPECT_EQ(0xC0C0C0u, PixelAt(pixels, 10, 1));
    EXPECT_EQ(0x404040u, PixelAt(pixels, 17, 5));
    EXPECT_EQ(0x202020u, PixelAt(pixels, 18, 5));
    EXPECT_EQ(0x202020u, PixelAt(pixels, 10, 10));
    EXPECT_EQ(0x808080u, PixelAt(pixels, 10, 6));
    // The dotted focus box 4 pixels inside: odd offsets of its top row.
    EXPECT_EQ(0u, PixelAt(pixels, 5, 4));
    EXPECT_EQ(0x808080u, PixelAt(pixels, 4, 4));
    // The button stays pressed because no release follows, and the next paint shows that look.
    dialog.Send(OS_MSG_BUTTON_DOWN, 0, 5, 5);
    pixels = dialog.Paint(0x11);
    EXPECT_EQ(0x404040u, PixelAt(pixels, 1, 5)) << "pressed: the light edge darkens";
}

}  // namespace
