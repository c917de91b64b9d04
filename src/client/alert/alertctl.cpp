/*
 * Makes the alert windows' button and paints their link. Both controls always carry the button,
 * hover and tab stop flags, whatever the caller passes. The link's Paint keeps no state of its
 * own: it reads the hot and focused bits from m_flags on each call to choose the colour and decide
 * on the focus box.
 */
#include "client/alert/alertctl.h"

#include "base/rtl/mem.h"

namespace {

const uint32_t ALERT_BUTTON_FLAGS = DLG_FLAG_BUTTON | DLG_FLAG_HOVER | DLG_FLAG_TAB_STOP;
const uint32_t ALERT_LINK_FLAGS = DLG_FLAG_BUTTON | DLG_FLAG_HOVER | DLG_FLAG_TAB_STOP;
const uint32_t FOCUS_BOX_COLOUR = 0xFF000000;

}  // namespace

DlgButton* AlertNewButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour,
                          uint32_t extraFlags, const char* text) {
    return MemNewObject<DlgButton>(__FILE__, __LINE__, key, rect, faceColour, textColour,
                                   extraFlags | ALERT_BUTTON_FLAGS, text);
}

AlertLink::AlertLink(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t hotColour, uint32_t style,
                     const char* text)
    : DialogControl(key, rect, ALERT_LINK_FLAGS), m_colour(colour), m_hotColour(hotColour),
      m_style(style | DLG_TEXT_UNDERLINE) {
    SetText(text);
}

void AlertLink::Paint(const DlgCanvas& canvas) {
    DlgText(canvas, m_flags & DLG_FLAG_HOT ? m_hotColour : m_colour, m_rect, m_style, Text());
    if (!(m_flags & DLG_FLAG_FOCUSED))
        return;
    // The box takes its size from the measured text, so it fits the words even where m_rect is
    // wider or taller.
    uint32_t font = DlgFont(canvas, m_style);
    int32_t width = OsWindowMeasureText(canvas.owner, font, Text());
    int32_t height = int32_t(OsWindowGetFontHeight(canvas.owner, font));
    DlgDottedBox(canvas, FOCUS_BOX_COLOUR, {m_rect.left, m_rect.top, m_rect.left + width, m_rect.top + height});
}
