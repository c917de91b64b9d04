// The vendor's filter buttons and the profession button of vnprofbutton.h.
#include "ui/game/vendor/vnprofbutton.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/str.h"
#include "engine/const/constchar.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/vendor/vnint.h"
#include "ui/uictlbtn.h"
#include "ui/uictltip.h"

namespace vnprofbutton {

// Runs picture buttons that each stand for one value, meant to sit in a row as a filter. A
// button's value arrives by message after creation; setting it also renews the tooltip and asks
// for a redraw, and drawing turns it into an image through the derived class's virtual methods.
// The image lists belong to the class, not to a button: class init makes them and class shutdown
// closes them. The row helpers work through the get and set messages alone, so they serve a button
// class of another kind of value just as well.
const float SIDE = 32;
const uint32_t LAYER_BACKGROUND = 0, LAYER_CHECK = 1, LAYER_HIGHLIGHT = 2;
// The tooltip stands on the button's upper edge.
const uint32_t TIP_ANCHOR = FRAME_TIP_UPPER, TIP_ALIGN = FRAME_TIP_LOWER;
// Art: the backgrounds are 32 x 32 images on a 256 x 128 page; the check and the highlight one each.
const uint32_t ART_FORMAT = 0, ART_TEX_OP = 7, ART_LAYER_FLAGS = 18;
const Coord2u IMAGE_DIMS = {32, 32}, BACKGROUND_DIMS = {256, 128};
// Eight columns (256 / 32) by four rows (128 / 32).
const uint32_t BACKGROUND_IMAGES = 32;
const uint32_t ART_CHECK = 144545, ART_PROFESSIONS = 144547;

// Also the last index of PROFESSION_IMAGES, so the table and this value must change together.
const uint32_t PROFESSION_NONE = 11;
// Indexed by profession. The entries are even because the odd image after each is its pushed look;
// 0 and 11 share image 20.
const uint32_t PROFESSION_IMAGES[] = {20, 0, 2, 10, 8, 4, 6, 12, 14, 18, 16, 20};

HFrameImageList CreateList(uint32_t file, Coord2u dims, uint32_t count) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(file, name);
    return FrameImageListCreate(ART_FORMAT, ART_TEX_OP, ART_LAYER_FLAGS, IMAGE_DIMS, dims, name, count);
}

// The null left behind makes Draw skip that layer if it is called later.
void CloseList(HFrameImageList* list) {
    HandleCloseSafe(*list);
    *list = nullptr;
}

VnFilterButtonArt s_professionArt;

class ProfessionButton : public VnFilterButton {
public:
    // The starting value passes IsValue, so a button can draw image 20 before it is told a
    // profession.
    ProfessionButton() : VnFilterButton(PROFESSION_NONE) {}

private:
    const VnFilterButtonArt& Art() const override { return s_professionArt; }
    uint32_t BackgroundImage(uint32_t profession) const override { return VnProfessionButtonImage(profession); }
    bool IsValue(uint32_t profession) const override { return profession < std::size(PROFESSION_IMAGES); }
    void SetTooltip(uint32_t profession) const override {
        const wchar_t* tip = TextEncode(ConstCharGetProfessionName(profession));
        // The size is in bytes and includes the terminating null: a tip of 6 characters passes 7 *
        // sizeof(wchar_t).
        FrameSetTooltip(m_frameId, 0, UiTipProc, tip, uint32_t((StrLen(tip) + 1) * sizeof(wchar_t)));
    }
};

}  // namespace vnprofbutton

// Classes differ in the background file alone. Each call makes its own three lists, so each art
// needs its own VnFilterButtonArtClose.
void VnFilterButtonArtCreate(VnFilterButtonArt* art, uint32_t backgroundFile) {
    using namespace vnprofbutton;
    art->background = CreateList(backgroundFile, BACKGROUND_DIMS, BACKGROUND_IMAGES);
    art->check = CreateList(ART_CHECK, IMAGE_DIMS, 1);
    art->highlight = CreateList(VN_BUTTON_ART_HIGHLIGHT, IMAGE_DIMS, 1);
}

void VnFilterButtonArtClose(VnFilterButtonArt* art) {
    vnprofbutton::CloseList(&art->background);
    vnprofbutton::CloseList(&art->check);
    vnprofbutton::CloseList(&art->highlight);
}

// Sets just the tooltip's place; its text follows with the set message.
void VnFilterButton::OnCreate(void*) {
    FrameUpdateTooltip(m_frameId, vnprofbutton::TIP_ANCHOR, vnprofbutton::TIP_ALIGN, Vec2{0, 0});
}

// Returns true with *answer set to 0 for a message settled here. Drawing and state changes return
// false and leave *answer alone, although work was done for them.
bool VnFilterButton::OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN:
        Draw(data);
        return false;
    // Draw reads the mouse-over state afresh, so without this request the highlight would lag
    // behind the mouse.
    case FRAME_MSG_ENABLE:
    case FRAME_MSG_MOUSE_OVER:
        FrameInvalidate(m_frameId);
        return false;
    case FRAME_MSG_NC_MARGINS:
        break;
    case FRAME_MSG_MEASURE:
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{vnprofbutton::SIDE, vnprofbutton::SIDE};
        break;
    case CTLBTN_MSG_GET_GLYPH:
        *static_cast<CtlBtnGlyph*>(data) = CtlBtnGlyph{};
        break;
    case VN_FILTER_BUTTON_MSG_GET:
        ASSERT_MSG(result, "profession");
        *static_cast<uint32_t*>(result) = m_value;
        break;
    case VN_FILTER_BUTTON_MSG_SET: {
        // The value is the pointer's own bits, as VnFilterButtonSet packs it, and must not be
        // dereferenced. It is checked before it is stored because the tooltip and the image are
        // looked up by it.
        const uint32_t value = uint32_t(reinterpret_cast<uintptr_t>(data));
        ASSERT_MSG(IsValue(value), "No valid case for switch variable 'm_profession'");
        m_value = value;
        SetTooltip(value);
        FrameInvalidate(m_frameId);
        break;
    }
    default:
        return false;
    }
    *answer = 0;
    return true;
}

// Each layer is redrawn on its own bit of invalidLayers: a mask of 5 redraws the background and
// the highlight and leaves the check alone. A null list leaves its layer empty.
void VnFilterButton::Draw(const void* data) const {
    using namespace vnprofbutton;
    const auto& draw = *static_cast<const FrameMsgDraw*>(data);
    const VnFilterButtonArt& art = Art();
    if ((draw.invalidLayers & (1u << LAYER_BACKGROUND)) && art.background && IsValue(m_value)) {
        // Profession 3 has image 10 and shows 11 while pushed.
        const uint32_t image = BackgroundImage(m_value) + (CtlBtnIsPushed(m_frameId) ? 1 : 0);
        FrameContentAddImageListImage(m_frameId, draw.client, art.background, image, LAYER_BACKGROUND, nullptr);
    }
    if ((draw.invalidLayers & (1u << LAYER_CHECK)) && art.check && CtlBtnIsChecked(m_frameId))
        FrameContentAddImageListImage(m_frameId, draw.client, art.check, 0, LAYER_CHECK, nullptr);
    if ((draw.invalidLayers & (1u << LAYER_HIGHLIGHT)) && art.highlight && FrameIsMouseOver(m_frameId))
        FrameContentAddImageListImage(m_frameId, draw.client, art.highlight, 0, LAYER_HIGHLIGHT, nullptr);
}

uint32_t VnProfessionButtonImage(uint32_t profession) {
    ASSERT_MSG(profession < std::size(vnprofbutton::PROFESSION_IMAGES),
               "No valid case for switch variable 'm_profession'");
    return vnprofbutton::PROFESSION_IMAGES[profession];
}

void VnFilterButtonsCreate(uint32_t parent, FrameProc proc, uint32_t style, uint32_t firstChild, const uint32_t* values,
                           uint32_t count, const wchar_t* namePrefix) {
    // Testing before decrementing lets the unsigned index stop after 0, and a count of 0 creates
    // nothing. With a count of 3 the children are made in the order firstChild + 2, + 1, + 0, and
    // the first one made carries the group style.
    for (uint32_t i = count; i-- > 0;) {
        wchar_t name[32] = {};
        if (namePrefix)
            StrPrintf(name, std::size(name), L"%s%u", namePrefix, i);
        const uint32_t button = FrameCreate(parent, i == count - 1 ? style | CTLBTN_STYLE_GROUP : style, firstChild + i,
                                            proc, nullptr, namePrefix ? name : nullptr);
        // The button gets no create parameter, so it holds its class's starting value until this
        // message.
        VnFilterButtonSet(button, values[i]);
    }
}

// Child codes without a frame are skipped. If two buttons hold the same value, the one with the
// lower code is returned.
uint32_t VnFilterButtonFind(uint32_t parent, uint32_t firstChild, uint32_t count, uint32_t value) {
    for (uint32_t code = firstChild; code < firstChild + count; ++code) {
        const uint32_t button = FrameGetChild(parent, code);
        if (button && VnFilterButtonGet(button) == value)
            return button;
    }
    return 0;
}

// The class messages concern the shared art rather than one button, so they are answered before
// the instance dispatch.
uint32_t VnProfessionButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT:
        VnFilterButtonArtCreate(&vnprofbutton::s_professionArt, vnprofbutton::ART_PROFESSIONS);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        VnFilterButtonArtClose(&vnprofbutton::s_professionArt);
        return 0;
    default:
        return CtlInstanceProc<vnprofbutton::ProfessionButton, CtlBtnProc>(hdr, data, result);
    }
}
