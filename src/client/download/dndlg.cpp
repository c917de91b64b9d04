/*
 * Draws dialogs in software into a window's 24-bit pixel buffer and turns input messages into
 * commands. Shapes end in FillSpan, which clips, and DlgBlendPixel, which blends, while text goes
 * to the window's own text drawing. Input works on flags kept in the controls: a key or button
 * going down marks a control pressed, its release clears the mark and may call OnCommand, and
 * MoveFocus leaves at most one control focused. Changes set m_dirty, which OnIdle turns into one
 * repaint. The canvas has a pixel buffer only while PaintInto runs.
 */
#include "client/download/dndlg.h"

#include <algorithm>
#include <cstring>

#include "base/os/win32/osinput.h"
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"

namespace {

const uint32_t CONTROL_CHUNK = 64;
const uint32_t HOVER_FOCUS_MS = 500;
const int32_t FONT_HEIGHTS[3] = {-15, -18, -22};

uint32_t Channel(uint32_t argb, int shift) {
    return (argb >> shift) & 0xFF;
}

// Adding 128 before the division rounds to the nearest value. The ends are exact: alpha 255 gives
// the colour itself and alpha 0 gives the old value back.
uint8_t BlendChannel(uint32_t colour, uint32_t alpha, uint32_t old) {
    return uint8_t((colour * alpha + old * (255 - alpha) + 128) / 255);
}

uint32_t ClampChannel(int32_t value) {
    return uint32_t(std::clamp(value, 0, 255));
}

// The colour's channels moved by `offset`, each kept within a byte; the alpha stays.
uint32_t Offset(uint32_t argb, int32_t offset) {
    // Each channel is moved as a signed number of its own, so a negative offset stops at 0 instead
    // of borrowing from the channel above: 0x20 moved by -64 gives 0.
    return (argb & 0xFF000000) | ClampChannel(int32_t(Channel(argb, 16)) + offset) << 16 |
           ClampChannel(int32_t(Channel(argb, 8)) + offset) << 8 | ClampChannel(int32_t(Channel(argb, 0)) + offset);
}

uint32_t Halve(uint32_t argb) {
    // One shift halves all three channels; the mask drops the low bit that each channel would hand
    // to the one below it. 0x404040 becomes 0x202020.
    return (argb & 0xFF000000) | (argb >> 1 & 0x7F7F7F);
}

// Blends the pixels (x, y) of `rect` with left <= x < right, top <= y < bottom, in rect-relative
// ranges; what lies outside the canvas is skipped.
void FillSpan(const DlgCanvas& canvas, uint32_t argb, int32_t left, int32_t top, int32_t right, int32_t bottom) {
    // The bounds are canvas coordinates. After clipping, a span that is outside the canvas or
    // reversed has left >= right or top >= bottom, and the loops do nothing.
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, canvas.width);
    bottom = std::min(bottom, canvas.height);
    for (int32_t y = top; y < bottom; ++y)
        for (int32_t x = left; x < right; ++x)
            DlgBlendPixel(canvas.bits + (int64_t(y) * canvas.width + x) * 3, argb);
}

void BlendAt(const DlgCanvas& canvas, uint32_t argb, int32_t x, int32_t y) {
    FillSpan(canvas, argb, x, y, x + 1, y + 1);
}

// Large wins over medium and underline over bold when both are set. Medium bold is 1 * 3 + 1 =
// slot 4. The NativeDialog constructor must register its fonts in this same order.
uint32_t FontSlot(uint32_t style) {
    uint32_t size = style & DLG_TEXT_LARGE ? 2 : style & DLG_TEXT_MEDIUM ? 1 : 0;
    uint32_t kind = style & DLG_TEXT_UNDERLINE ? 2 : style & DLG_TEXT_BOLD ? 1 : 0;
    return size * 3 + kind;
}

}  // namespace

uint32_t DlgFont(const DlgCanvas& canvas, uint32_t style) {
    return canvas.fonts[FontSlot(style)];
}

void DlgBlendPixel(uint8_t* pixel, uint32_t argb) {
    uint32_t alpha = argb >> 24;
    pixel[0] = BlendChannel(Channel(argb, 0), alpha, pixel[0]);
    pixel[1] = BlendChannel(Channel(argb, 8), alpha, pixel[1]);
    pixel[2] = BlendChannel(Channel(argb, 16), alpha, pixel[2]);
}

void DlgFill(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect) {
    FillSpan(canvas, argb, rect.left, rect.top, rect.right, rect.bottom);
}

void DlgFrame(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, int32_t lineWidth) {
    // The bottom strip starts no higher than the top strip ends, so a translucent colour is not
    // blended twice in a low rectangle: with height 3 and line width 2, the top takes rows 0 and 1
    // and the bottom row 2.
    FillSpan(canvas, argb, rect.left, rect.top, rect.right, std::min(rect.top + lineWidth, rect.bottom));
    FillSpan(canvas, argb, rect.left, std::max(rect.bottom - lineWidth, rect.top + lineWidth), rect.right,
             rect.bottom);
    int32_t innerTop = rect.top + lineWidth;
    int32_t innerBottom = rect.bottom - lineWidth;
    // The sides run only between the two strips, which already cover the corners.
    FillSpan(canvas, argb, rect.left, innerTop, std::min(rect.left + lineWidth, rect.right), innerBottom);
    FillSpan(canvas, argb, std::max(rect.right - lineWidth, rect.left + lineWidth), innerTop, rect.right,
             innerBottom);
}

void DlgDottedBox(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect) {
    int32_t width = rect.right - rect.left;
    int32_t height = rect.bottom - rect.top;
    if (width <= 0 || height <= 0)
        return;
    // Dots sit on odd offsets from the left edge. In a rectangle one row high the top and bottom
    // rows are the same, and the height check keeps its dots from being blended twice.
    for (int32_t x = 1; x < width; x += 2) {
        BlendAt(canvas, argb, rect.left + x, rect.top);
        if (height > 1)
            BlendAt(canvas, argb, rect.left + x, rect.bottom - 1);
    }
    for (int32_t y = 1; y < height - 1; y += 2) {
        BlendAt(canvas, argb, rect.left, rect.top + y);
        if (width > 1)
            BlendAt(canvas, argb, rect.right - 1, rect.top + y);
    }
}

void DlgBevel(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, int32_t lightWidth, int32_t darkWidth,
              int32_t lightOffset, int32_t darkOffset) {
    // For w 18, h 10, lightWidth 1 and darkWidth 2, the light edge is column 0 in rows 0 to 8 and
    // row 0 up to column 15, and the face fills columns 1 to 15 of rows 1 to 7. Column 16 and row
    // 8 are dark, column 17 and row 9 half dark.
    const int32_t w = rect.right - rect.left;
    const int32_t h = rect.bottom - rect.top;
    const int32_t a = lightWidth;
    const int32_t b = darkWidth;
    const uint32_t light = Offset(argb, lightOffset);
    const uint32_t dark = Offset(argb, darkOffset);
    const uint32_t halfDark = Halve(dark);
    // The half-dark outer line is one pixel of the dark width. With a dark width of 0 or 1 this is
    // 0, and the half-dark bands below become empty ranges that paint nothing.
    const int32_t f = b > 1 ? 1 : 0;
    // Inclusive ranges relative to the rectangle, as the bands are described.
    auto band = [&](uint32_t colour, int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        FillSpan(canvas, colour, rect.left + x0, rect.top + y0, rect.left + x1 + 1, rect.top + y1 + 1);
    };
    // Ranges include their last row, so without a dark edge the last one is h - 1; h - b would
    // reach one row below the rectangle.
    band(light, 0, a - 1, 0, b ? h - b : h - 1);
    if (a + b < w) {
        band(light, a, w - b - 1, 0, a - 1);
        band(argb, a, w - b - 1, a, h - b - 1);
        band(dark, a, w - b - 1, h - b, h - f - 1);
        band(halfDark, a, w - b - 1, h - f, h - 1);
    }
    if (a < w) {
        // The dark right edge starts on the last light row; with no light edge, a - 1 would be a
        // row above the rectangle.
        int32_t firstRow = a ? a - 1 : 0;
        band(dark, w - b, w - f - 1, firstRow, h - f - 1);
        band(halfDark, w - f, w - 1, firstRow, h - f - 1);
        band(halfDark, w - b, w - 1, h - f, h - 1);
    }
}

void DlgText(const DlgCanvas& canvas, uint32_t argb, const DlgRect& rect, uint32_t style, const char* text) {
    const uint8_t colour[3] = {uint8_t(Channel(argb, 0)), uint8_t(Channel(argb, 8)), uint8_t(Channel(argb, 16))};
    uint32_t font = DlgFont(canvas, style);
    // Only the placement bits go on to the window; the size, bold and underline bits have done
    // their work in choosing the font.
    uint32_t placement = style & (DLG_TEXT_CENTER | DLG_TEXT_RIGHT | DLG_TEXT_VCENTER | DLG_TEXT_BOTTOM | DLG_TEXT_WRAP);
    if (!(style & DLG_TEXT_WRAP)) {
        OsWindowDrawText(canvas.owner, font, colour, rect, placement, text, nullptr);
        return;
    }
    int32_t step = int32_t(OsWindowGetFontHeight(canvas.owner, font) + OsWindowGetFontSizeClass(canvas.owner, font));
    DlgRect line = rect;
    const char* rest = text;
    // Each call draws from the start of the rest and hands back where the next line begins. The
    // loop ends with the text or when the next line would start at or below the bottom.
    while (*rest && line.top < line.bottom) {
        const char* next = nullptr;
        OsWindowDrawText(canvas.owner, font, colour, line, placement, rest, &next);
        // Outside a paint nothing is cut: the text is over.
        if (!next)
            return;
        rest = next;
        line.top += step;
    }
}

DialogControl::DialogControl(uint32_t key, const DlgRect& rect, uint32_t flags)
    : m_flags(flags),
      m_key(key),
      m_rect(rect),
      m_width(rect.right - rect.left),
      m_height(rect.bottom - rect.top) {}

DialogControl::~DialogControl() = default;

void DialogControl::SetData(const void* bytes, uint32_t size) {
    m_data.Set(static_cast<const uint8_t*>(bytes), size);
}

// The terminator is stored with the text because Text returns the stored bytes as a C string.
// Bytes given to SetData need their own terminator if they are to be read that way.
void DialogControl::SetText(const char* text) {
    SetData(text, uint32_t(strlen(text) + 1));
}

const char* DialogControl::Text() const {
    return m_data.Count() ? reinterpret_cast<const char*>(m_data.Ptr()) : "";
}

// Reads at most four bytes into a zeroed number, so data that was never set counts as 0 and longer
// data gives its first four bytes.
uint32_t DialogControl::Value() const {
    uint32_t value = 0;
    memcpy(&value, m_data.Ptr(), std::min<uint32_t>(m_data.Count(), sizeof(value)));
    return value;
}

// The right and bottom edges are outside, so two controls that share an edge never both claim a
// point on it.
bool DialogControl::Contains(int32_t x, int32_t y) const {
    return x >= m_rect.left && y >= m_rect.top && x < m_rect.right && y < m_rect.bottom;
}

NativeDialog::NativeDialog(const char* title, uint32_t width, uint32_t height, bool closable)
    : OsWindow(title, width, height, closable), m_canvas(), m_controls(CONTROL_CHUNK) {
    // Fills the slots as FontSlot counts them: regular, bold and underlined for each of the three
    // heights.
    for (uint32_t size = 0; size < 3; ++size) {
        m_canvas.fonts[size * 3] = OsWindowAddFont(this, FONT_HEIGHTS[size], false, false);
        m_canvas.fonts[size * 3 + 1] = OsWindowAddFont(this, FONT_HEIGHTS[size], true, false);
        m_canvas.fonts[size * 3 + 2] = OsWindowAddFont(this, FONT_HEIGHTS[size], false, true);
    }
    m_canvas.owner = this;
    // The platform rounds the sides up to multiples of 4.
    m_windowHeight = int32_t((height + 3) & ~3u);
}

NativeDialog::~NativeDialog() {
    RemoveAllControls();
}

void NativeDialog::AddControls(std::initializer_list<DialogControl*> controls) {
    for (DialogControl* control : controls)
        m_controls.Add(control);
    MoveFocus(false, false);
    m_dirty = true;
}

// MemDeleteObject frees the controls, so they must come from the matching allocation, not from the
// stack. Pointers to them kept elsewhere dangle afterwards.
void NativeDialog::RemoveAllControls() {
    while (m_controls.Count())
        MemDeleteObject(m_controls.Pop());
}

void NativeDialog::SetControlData(uint32_t key, const void* bytes, uint32_t size) {
    DialogControl* control = nullptr;
    for (DialogControl* candidate : m_controls) {
        if (candidate->m_key == key) {
            control = candidate;
            break;
        }
    }
    ASSERT_MSG(control, "control");
    control->SetData(bytes, size);
    m_dirty = true;
}

void NativeDialog::SetControlText(uint32_t key, const char* text) {
    SetControlData(key, text, uint32_t(strlen(text) + 1));
}

void NativeDialog::SetControlValue(uint32_t key, uint32_t value) {
    SetControlData(key, &value, sizeof(value));
}

// All bits of the mask must be on the same control. Press and Release accept the null returned
// when there is none.
DialogControl* NativeDialog::FindByFlags(uint32_t mask) const {
    for (DialogControl* control : m_controls)
        if ((control->m_flags & mask) == mask)
            return control;
    return nullptr;
}

DialogControl* NativeDialog::FindAtPoint(int32_t x, int32_t y) const {
    // Searched from the end because later controls paint over earlier ones. Testing i before it is
    // decremented lets the unsigned index stop at 0 and skips an empty list.
    for (uint32_t i = m_controls.Count(); i-- > 0;)
        if (m_controls[i]->Contains(x, y))
            return m_controls[i];
    return nullptr;
}

uint8_t* NativeDialog::PixelAddress(int32_t x, int32_t y, int32_t* stride) const {
    ASSERT_MSG(m_canvas.bits, "m_bits");
    *stride = m_canvas.width;
    return m_canvas.bits + (int64_t(y) * m_canvas.width + x) * 3;
}

void NativeDialog::PaintInto(uint8_t* pixels, int width) {
    m_canvas.bits = pixels;
    m_canvas.width = width;
    // A paint brings the row width but no height. The height is the constructor's rounded one, 50
    // becoming (50 + 3) & ~3 = 52, and it must match the buffer, since FillSpan clips rows by it.
    m_canvas.height = m_windowHeight;
    for (DialogControl* control : m_controls)
        control->Paint(m_canvas);
    // Cleared so that PixelAddress asserts outside a paint.
    m_canvas.bits = nullptr;
}

void NativeDialog::OnPaint(uint8_t* pixels, int width) {
    PaintInto(pixels, width);
}

void NativeDialog::OnIdle() {
    if (!m_dirty)
        return;
    OsWindowRepaint(this);
    m_dirty = false;
}

void NativeDialog::OnInput(const OsMsg& msg) {
    switch (msg.type) {
    case OS_MSG_KEY_DOWN: OnKeyDown(msg.code); break;
    case OS_MSG_KEY_UP:
        // Either key's release ends the press, whichever key began it. With no pressed button,
        // Release gets null and sends nothing.
        if (msg.code == KEY_ENTER || msg.code == KEY_SPACE)
            Release(FindByFlags(DLG_FLAG_BUTTON | DLG_FLAG_PRESSED));
        break;
    case OS_MSG_BUTTON_DOWN:
        // A press stops the hover timer, so the focus does not move while the button is held.
        OsWindowKillTimer(this);
        Press(FindAtPoint(msg.x, msg.y));
        break;
    case OS_MSG_MOUSE_MOVE: OnMouseMove(msg.x, msg.y); break;
    case OS_MSG_BUTTON_UP: Release(FindAtPoint(msg.x, msg.y)); break;
    case OS_MSG_TIMER: OnTimer(); break;
    case OS_MSG_DEVICE_CHANGE:
        if (msg.code)
            OnMediaArrived();
        break;
    default: break;
    }
}

void NativeDialog::OnMediaArrived() {}

void NativeDialog::OnKeyDown(uint32_t key) {
    switch (key) {
    case KEY_ENTER: {
        OsWindowKillTimer(this);
        DialogControl* target = FindByFlags(DLG_FLAG_BUTTON | DLG_FLAG_FOCUSED);
        // The focused button comes first. If the focus is on something else, MoveFocus has given
        // the default look to the default button, and Enter presses that one.
        Press(target ? target : FindByFlags(DLG_FLAG_BUTTON | DLG_FLAG_DEFAULT_LOOK));
        break;
    }
    case KEY_SPACE:
        OsWindowKillTimer(this);
        Press(FindByFlags(DLG_FLAG_BUTTON | DLG_FLAG_FOCUSED));
        break;
    case KEY_TAB:
    case KEY_DOWN:
    case KEY_RIGHT:
    case KEY_LEFT:
    case KEY_UP: {
        OsWindowKillTimer(this);
        if (FindByFlags(DLG_FLAG_PRESSED))
            break;
        // Shift only turns Tab around; the arrow keys have fixed directions.
        bool backwards = key == KEY_LEFT || key == KEY_UP || (key == KEY_TAB && OsInputIsShiftDown(KEY_SHIFT));
        MoveFocus(true, backwards);
        break;
    }
    default: break;
    }
}

void NativeDialog::OnMouseMove(int32_t x, int32_t y) {
    DialogControl* hot = FindByFlags(DLG_FLAG_HOT);
    DialogControl* under = FindAtPoint(x, y);
    // The topmost control decides: one without the hover flag hides a hover control beneath it.
    if (under && !(under->m_flags & DLG_FLAG_HOVER))
        under = nullptr;
    // Moving within the same control returns before the timer is set again, so the wait counts
    // from entering the control, not from the last movement.
    if (hot == under)
        return;
    if (hot)
        hot->m_flags &= ~DLG_FLAG_HOT;
    if (under) {
        under->m_flags |= DLG_FLAG_HOT;
        OsWindowSetTimer(this, HOVER_FOCUS_MS);
    } else {
        OsWindowKillTimer(this);
    }
    m_dirty = true;
}

void NativeDialog::OnTimer() {
    DialogControl* hot = FindByFlags(DLG_FLAG_HOT);
    // A further tick on the same control ends here, since the first one gave it the focus.
    if (!hot || (hot->m_flags & DLG_FLAG_FOCUSED))
        return;
    for (DialogControl* control : m_controls)
        control->m_flags &= ~DLG_FLAG_FOCUSED;
    hot->m_flags |= DLG_FLAG_FOCUSED;
    // The flag has been moved by hand; this call keeps it where it is and works out the default
    // look again.
    MoveFocus(false, false);
}

void NativeDialog::Press(DialogControl* control) {
    if (!control)
        return;
    control->m_flags |= DLG_FLAG_PRESSED;
    m_dirty = true;
}

void NativeDialog::Release(DialogControl* control) {
    m_dirty = true;
    // A command needs the press and the release on the same control: pressing one and releasing
    // over another gives 0. Key 0 therefore marks a control that never sends a command.
    uint32_t command = control && (control->m_flags & DLG_FLAG_PRESSED) ? control->m_key : 0;
    for (DialogControl* each : m_controls)
        each->m_flags &= ~DLG_FLAG_PRESSED;
    // Last: the command may rebuild the controls.
    if (command)
        OnCommand(command);
}

// With `move` false the focused control keeps the focus and only the default look is refreshed;
// with it true the focus goes to the next tab stop in list order, or the previous one when
// `backwards`.
void NativeDialog::MoveFocus(bool move, bool backwards) {
    DialogControl* defaultButton = nullptr;
    int32_t firstStop = -1, lastStop = -1, focused = -1;
    for (uint32_t i = 0; i < m_controls.Count(); ++i) {
        uint32_t flags = m_controls[i]->m_flags;
        if (!defaultButton && (flags & DLG_FLAG_DEFAULT))
            defaultButton = m_controls[i];
        if (flags & DLG_FLAG_TAB_STOP) {
            if (firstStop < 0)
                firstStop = int32_t(i);
            lastStop = int32_t(i);
        }
        if (focused < 0 && (flags & DLG_FLAG_FOCUSED))
            focused = int32_t(i);
    }
    int32_t target = -1;
    if (focused >= 0) {
        if (!move) {
            target = focused;
        } else if (!backwards) {
            for (int32_t i = focused + 1; i < int32_t(m_controls.Count()) && target < 0; ++i)
                if (m_controls[i]->m_flags & DLG_FLAG_TAB_STOP)
                    target = i;
        } else {
            for (int32_t i = focused - 1; i >= 0 && target < 0; --i)
                if (m_controls[i]->m_flags & DLG_FLAG_TAB_STOP)
                    target = i;
        }
    }
    // Reached with no target when nothing has the focus or the search ran off an end, which makes
    // the focus wrap: from the last tab stop forwards to the first. Without tab stops the target
    // stays -1 and nothing is focused.
    if (target < 0)
        target = backwards ? lastStop : firstStop;
    for (DialogControl* control : m_controls)
        control->m_flags &= ~(DLG_FLAG_FOCUSED | DLG_FLAG_DEFAULT_LOOK);
    if (target >= 0) {
        DialogControl* control = m_controls[target];
        control->m_flags |= DLG_FLAG_FOCUSED;
        // A focused button takes the default look itself; otherwise the default button shows it,
        // as the one Enter will press.
        if (control->m_flags & DLG_FLAG_BUTTON)
            control->m_flags |= DLG_FLAG_DEFAULT_LOOK;
        else if (defaultButton)
            defaultButton->m_flags |= DLG_FLAG_DEFAULT_LOOK;
    }
    m_dirty = true;
}

void DownloadDialog::OnDeviceArrival() {}

// Passes the event on to the public hook; a plain NativeDialog ignores it.
void DownloadDialog::OnMediaArrived() {
    OnDeviceArrival();
}
