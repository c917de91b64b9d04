// Dialog windows that work before the game's own interface exists or when it cannot draw: the
// start-up, install, disc and repair windows, the download error window and the graphics-driver
// alerts. A dialog keeps a list of controls, paints them in order into its window's pixel buffer
// and turns keys and the mouse into focus, pressed looks and commands. The alert variant is
// NativeDialog itself; the download variant also hears that a medium (a disc) arrived.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "base/os/win32/oswindow.h"
#include "base/rtl/array.h"

// Control flags.
const uint32_t DLG_FLAG_BUTTON = 0x01;          // pressed by Enter and Space; may take the default look
const uint32_t DLG_FLAG_DEFAULT = 0x04;         // pressed by Enter when no button has the focus
const uint32_t DLG_FLAG_HOVER = 0x08;           // hot look under the pointer, focus after resting on it
const uint32_t DLG_FLAG_TAB_STOP = 0x10;
const uint32_t DLG_FLAG_DEFAULT_LOOK = 0x20;
const uint32_t DLG_FLAG_PRESSED = 0x40;
const uint32_t DLG_FLAG_FOCUSED = 0x80;
const uint32_t DLG_FLAG_HOT = 0x100;

// Text styles: placement (the OS_TEXT_ flags), then the font.
const uint32_t DLG_TEXT_CENTER = 0x01;
const uint32_t DLG_TEXT_RIGHT = 0x02;
const uint32_t DLG_TEXT_VCENTER = 0x04;
const uint32_t DLG_TEXT_BOTTOM = 0x08;
const uint32_t DLG_TEXT_WRAP = 0x10;
const uint32_t DLG_TEXT_BOLD = 0x20;
const uint32_t DLG_TEXT_UNDERLINE = 0x40;
const uint32_t DLG_TEXT_MEDIUM = 0x80;
const uint32_t DLG_TEXT_LARGE = 0x100;

const uint32_t DLG_FONTS = 9;

typedef OsWindowRect DlgRect;

// Where controls paint: valid during a paint only.
struct DlgCanvas {
    uint8_t* bits;  // rows of blue, green, red bytes
    uint32_t fonts[DLG_FONTS];
    OsWindow* owner;
    int32_t width;
    int32_t height;
};

// Painting primitives; colours are ARGB and blend by their alpha. Each clips to the canvas.
void DlgFill(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect);
void DlgFrame(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, int32_t lineWidth);
void DlgDottedBox(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect);
void DlgBevel(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, int32_t lightWidth, int32_t darkWidth,
              int32_t lightOffset, int32_t darkOffset);
void DlgText(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, uint32_t style, const char* text);
// The canvas's font for text of `style`.
uint32_t DlgFont(const DlgCanvas& canvas, uint32_t style);
// One blended pixel.
void DlgBlendPixel(uint8_t* pixel, uint32_t argb);

class DialogControl {
public:
    DialogControl(uint32_t key, const DlgRect& rect, uint32_t flags);
    virtual ~DialogControl();
    DialogControl(const DialogControl&) = delete;
    DialogControl& operator=(const DialogControl&) = delete;

    virtual void Paint(const DlgCanvas& canvas) = 0;

    // The control's value bytes, or its text with its terminator.
    void SetData(const void* bytes, uint32_t size);
    void SetText(const char* text);
    const char* Text() const;
    uint32_t Value() const;
    bool Contains(int32_t x, int32_t y) const;

    TArray<uint8_t> m_data;
    uint32_t m_flags;
    uint32_t m_key;
    DlgRect m_rect;
    int32_t m_width;
    int32_t m_height;
};

class NativeDialog : public OsWindow {
public:
    NativeDialog(const char* title, uint32_t width, uint32_t height, bool closable);
    ~NativeDialog() override;

    // Appends the controls, which the dialog then owns, in painting order and gives the focus.
    void AddControls(std::initializer_list<DialogControl*> controls);
    void RemoveAllControls();
    // The first control of `key` gets the bytes or the text; a missing key is a programming error.
    void SetControlData(uint32_t key, const void* bytes, uint32_t size);
    void SetControlText(uint32_t key, const char* text);
    void SetControlValue(uint32_t key, uint32_t value);
    // The first control holding every flag of `mask`; the topmost control at a point.
    DialogControl* FindByFlags(uint32_t mask) const;
    DialogControl* FindAtPoint(int32_t x, int32_t y) const;
    uint32_t ControlCount() const { return m_controls.Count(); }
    DialogControl* Control(uint32_t index) const { return m_controls[index]; }
    // The address of pixel (x, y) while painting, with the row stride in pixels.
    uint8_t* PixelAddress(int32_t x, int32_t y, int32_t* stride) const;
    bool IsDirty() const { return m_dirty; }

    // Paints the controls into `pixels` (`width` pixels a row) as a paint of the window does.
    void PaintInto(uint8_t* pixels, int width);

    void OnIdle() override;
    void OnInput(const OsMsg& msg) override;
    void OnPaint(uint8_t* pixels, int width) override;
    // A control of `key` was clicked or pressed by a key.
    virtual void OnCommand(uint32_t key) = 0;

protected:
    // A medium arrived; only the download dialogs listen.
    virtual void OnMediaArrived();

private:
    void MoveFocus(bool move, bool backwards);
    void Press(DialogControl* control);
    void Release(DialogControl* control);
    void OnKeyDown(uint32_t key);
    void OnMouseMove(int32_t x, int32_t y);
    void OnTimer();

    DlgCanvas m_canvas;
    TArray<DialogControl*> m_controls;
    int32_t m_windowHeight;
    bool m_dirty = true;
};

// The download variant: a medium arriving (a disc) calls OnDeviceArrival.
class DownloadDialog : public NativeDialog {
public:
    using NativeDialog::NativeDialog;
    virtual void OnDeviceArrival();

protected:
    void OnMediaArrived() override;
};
