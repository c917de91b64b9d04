// Skins of the engine controls: thin procedures that keep the engine control's behaviour and add
// the product's art, margins and the procedures of the control's sub-frames.
#pragma once

#include <cstdint>

#include "engine/frame/frame.h"

// Message boxes: product buttons and a product view for the text.
uint32_t UiCtlMsgBoxProc(const FrameMsgHdr* hdr, void* data, void* result);
// Scroll views: product scroll bars.
uint32_t UiCtlViewProc(const FrameMsgHdr* hdr, void* data, void* result);
// Scroll bars and spinners: arrows, thumb and track art, vertical or horizontal.
uint32_t UiCtlSpinnerProc(const FrameMsgHdr* hdr, void* data, void* result);
// Sliders: track and thumb art by enabled state.
uint32_t UiCtlSliderProc(const FrameMsgHdr* hdr, void* data, void* result);

// The arrow image of a scroll bar's forward (part 1) or back (part 2) arrow, pressed or not.
uint32_t UiCtlSpinnerArrowImage(uint32_t part, bool pressed);

// Dialog titles: white text in style 8 on the title bar art.
uint32_t UiCtlTitleProc(const FrameMsgHdr* hdr, void* data, void* result);
// Headers in style 8; with CTLTEXT_STYLE_VCENTER half a line above and below.
uint32_t UiCtlHeaderTextProc(const FrameMsgHdr* hdr, void* data, void* result);
// Small text in style 3.
uint32_t UiCtlSmallTextProc(const FrameMsgHdr* hdr, void* data, void* result);
// Panels with a title bar of art above their content and the frame's title on it.
uint32_t UiCtlTitledPanelProc(const FrameMsgHdr* hdr, void* data, void* result);
// A compact product button reading "+", a little wider than its caption.
uint32_t UiCtlPlusBtnProc(const FrameMsgHdr* hdr, void* data, void* result);

// Drop lists: background art by state, the hover glow and a product popup list.
uint32_t UiCtlDropListProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlDropListPopupProc(const FrameMsgHdr* hdr, void* data, void* result);
// The closed drop list's art: open (while its popup exists), else enabled, else disabled.
uint32_t UiCtlDropListArt(bool open, bool enabled);
// Lists: the product highlight on the selection, product scroll bars, item text colours by state.
uint32_t UiCtlListProc(const FrameMsgHdr* hdr, void* data, void* result);

// Tabbed panels: product pages and tab buttons.
uint32_t UiCtlPagesProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlTabPageProc(const FrameMsgHdr* hdr, void* data, void* result);
uint32_t UiCtlTabBtnProc(const FrameMsgHdr* hdr, void* data, void* result);
