// The vendor's small filter buttons: a 32 x 32 push button that stands for one value (a
// profession here, an item type on the item unlock page) and shows it as an image, with a check
// mark while it is checked and a highlight while the mouse is over it. The trader's stock and the
// skill unlock page filter by profession with a row of them, one of the row checked at a time.
#pragma once

#include <cstdint>

#include "base/rtl/handle.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frame.h"
#include "engine/frame/frimglist.h"

// Messages of a filter button: the value it stands for (result: uint32_t); sets the value (data:
// the value), which also sets its tooltip.
const uint32_t VN_FILTER_BUTTON_MSG_GET = 81;
const uint32_t VN_FILTER_BUTTON_MSG_SET = 82;

// The art a filter button class shares among its buttons: the backgrounds (each followed by its
// pressed look), the check mark and the highlight.
struct VnFilterButtonArt {
    HFrameImageList background;
    HFrameImageList check;
    HFrameImageList highlight;
};
// Makes the lists of a class from the archive's art files; closes them again.
void VnFilterButtonArtCreate(VnFilterButtonArt* art, uint32_t backgroundFile);
void VnFilterButtonArtClose(VnFilterButtonArt* art);

// A filter button's object: the drawing, the size and the value messages. A class derives from
// it with its art, the background image of a value and the tooltip of a value.
class VnFilterButton : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

protected:
    explicit VnFilterButton(uint32_t value) : m_value(value) {}
    virtual const VnFilterButtonArt& Art() const = 0;
    virtual uint32_t BackgroundImage(uint32_t value) const = 0;
    // Whether the class has a value `value`; a message naming another is our own mistake.
    virtual bool IsValue(uint32_t value) const = 0;
    virtual void SetTooltip(uint32_t value) const = 0;

private:
    void Draw(const void* data) const;

    uint32_t m_value;
};

// The profession button: a profession from 0 to 11, 11 (none) until it is told one.
uint32_t VnProfessionButtonProc(const FrameMsgHdr* hdr, void* data, void* result);
// The background image of `profession`'s button (below 12); its pressed look is the next one.
uint32_t VnProfessionButtonImage(uint32_t profession);

// A row of filter buttons of class `proc`, one radio group: children `firstChild` to `firstChild` +
// `count` - 1 of `parent` of frame style `style`, the i-th standing for `values[i]` and named
// `namePrefix` and i (unnamed with null). The buttons are created from the last to the first,
// which begins the group.
void VnFilterButtonsCreate(uint32_t parent, FrameProc proc, uint32_t style, uint32_t firstChild, const uint32_t* values,
                           uint32_t count, const wchar_t* namePrefix);
// The button of `value` in such a row, 0 when it has none.
uint32_t VnFilterButtonFind(uint32_t parent, uint32_t firstChild, uint32_t count, uint32_t value);
// The style of a row of profession buttons.
const uint32_t VN_PROFESSION_BUTTON_ROW_STYLE = CTLBTN_STYLE_RADIO | FRAME_STYLE_PARENT_RELAYOUT;

// Asks a filter button its value; tells it a value.
inline uint32_t VnFilterButtonGet(uint32_t button) {
    uint32_t value = 0;
    FrameSendMessage(button, VN_FILTER_BUTTON_MSG_GET, nullptr, &value);
    return value;
}
inline void VnFilterButtonSet(uint32_t button, uint32_t value) {
    FrameSendMessage(button, VN_FILTER_BUTTON_MSG_SET, reinterpret_cast<void*>(uintptr_t(value)), nullptr);
}
