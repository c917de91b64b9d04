// The alert windows' own controls: a bevelled button and a web link that lights up under the
// pointer and shows a dotted box while focused.
#pragma once

#include <cstdint>

#include "client/download/dnctl.h"

DlgButton* AlertNewButton(uint32_t key, const DlgRect& rect, uint32_t faceColour, uint32_t textColour,
                          uint32_t extraFlags, const char* text);

class AlertLink : public DialogControl {
public:
    AlertLink(uint32_t key, const DlgRect& rect, uint32_t colour, uint32_t hotColour, uint32_t style, const char* text);
    void Paint(const DlgCanvas& canvas) override;

private:
    uint32_t m_colour;
    uint32_t m_hotColour;
    uint32_t m_style;
};
