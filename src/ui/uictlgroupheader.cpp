// The group header and the bullet of uictlgroupheader.h.
#include "ui/uictlgroupheader.h"

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltextbtn.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "ui/uictlbase.h"
#include "ui/uictlbtnexpand.h"
#include "ui/uiforms.h"

namespace {

const uint32_t GROUP_HEADER_NAME_STYLE = 0xA0000;
const uint32_t GROUP_HEADER_NAME_COLOR = 0xFFFFEAB8;
const uint32_t GROUP_HEADER_NAME_HOVER_COLOR = 0xFFFFF5DF;
const uint32_t GROUP_HEADER_NAME_TEXT_FLAGS = 16;
const int32_t GROUP_HEADER_NAME_TEXT_STYLE = 8;
// The check's closed notification and the name's passed one are both 8, so OnChildNotify must look
// at the child code before the id.
const uint32_t GROUP_HEADER_CHECK_NOTIFY_OPENED = 7;
const uint32_t GROUP_HEADER_CHECK_NOTIFY_CLOSED = 8;
const uint32_t GROUP_HEADER_NAME_NOTIFY_PASSED = 8;

const uint32_t BULLET_ART = 108147;
const uint32_t BULLET_IMAGES = 2;
// The set image comes first in the list, so a flag cannot serve directly as the index: nonzero has
// to become 0, and zero 1.
const uint32_t BULLET_IMAGE_SET = 0;
const uint32_t BULLET_IMAGE_UNSET = 1;
const float BULLET_SIZE = 10;

// One list serves all bullets. It exists from class init to class shutdown.
HFrameImageList s_bulletImageList;

// Holds no state of its own: whether the group is open lives in the check, and the name in the
// text button. Messages therefore read and change the children directly.
class UiCtlGroupHeader : public UiCtlBase {
public:
    void OnCreate(void* data) override;
    void OnChildNotify(void* data) override;
};

// Creates the check and the name first, then loads the form that lays them out, and applies the
// fixed style last so that it has the final word on what is shown and enabled.
void UiCtlGroupHeader::OnCreate(void* data) {
    uint32_t frame = ThisFrame();
    FrameCreate(frame, 0, UI_CTL_GROUP_HEADER_CHILD_CHECK, UiCtlBtnExpandProc, nullptr, L"CheckOpen");
    // The create parameter points to a slot that holds the coded name, not to the name itself.
    // Without one the text button is created with a null name.
    void* codedName = data ? *static_cast<void**>(data) : nullptr;
    uint32_t name =
        FrameCreate(frame, GROUP_HEADER_NAME_STYLE, UI_CTL_GROUP_HEADER_CHILD_NAME, CtlTextBtnProc, codedName, L"TxtName");
    uint32_t color = GROUP_HEADER_NAME_COLOR;
    FrameSendMessage(name, CTLTEXTBTN_MSG_SET_COLOR, &color, nullptr);
    uint32_t hoverColor = GROUP_HEADER_NAME_HOVER_COLOR;
    FrameSendMessage(name, CTLTEXTBTN_MSG_SET_HOVER_COLOR, &hoverColor, nullptr);
    CtlTextBtnSetTextFlags(name, GROUP_HEADER_NAME_TEXT_FLAGS);
    FrameSetTextStyle(name, GROUP_HEADER_NAME_TEXT_STYLE);
    // An inert name only loses its mouse input and stays enabled, whereas the fixed style below
    // disables it.
    if (FrameTestStyles(frame, UI_CTL_GROUP_HEADER_STYLE_NAME_INERT))
        FrameSetMouseFlags(name, 0, ~0u);
    FrameLoadForm(frame, UI_FORM_UI_CTL_GROUP_HEADER);
    if (FrameTestStyles(frame, UI_CTL_GROUP_HEADER_STYLE_FIXED)) {
        FrameShow(FrameGetChild(frame, UI_CTL_GROUP_HEADER_CHILD_CHECK), false);
        FrameEnable(name, false);
    }
}

// Turns the children's notifications into the header's own, so the parent never deals with the
// check or the text button. The check's two ids become one notification with value 1 or 0; ids not
// handled here are dropped.
void UiCtlGroupHeader::OnChildNotify(void* data) {
    const auto& note = *static_cast<const FrameNotifyRecord*>(data);
    if (note.childCode == UI_CTL_GROUP_HEADER_CHILD_CHECK) {
        if (note.notifyId == GROUP_HEADER_CHECK_NOTIFY_OPENED)
            FrameNotify(ThisFrame(), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 1, nullptr);
        else if (note.notifyId == GROUP_HEADER_CHECK_NOTIFY_CLOSED)
            FrameNotify(ThisFrame(), UI_CTL_GROUP_HEADER_NOTIFY_OPEN, 0, nullptr);
    } else if (note.childCode == UI_CTL_GROUP_HEADER_CHILD_NAME && note.notifyId == GROUP_HEADER_NAME_NOTIFY_PASSED) {
        // The value is passed on unchanged.
        FrameNotify(ThisFrame(), UI_CTL_GROUP_HEADER_NOTIFY_NAME, note.value, nullptr);
    }
}

// Finds both children by their codes on each call, so it relies on OnCreate having run. The two
// queries write their answer through data, which must not be null.
uint32_t GroupHeaderOwnMessage(const FrameMsgHdr* hdr, void* data) {
    uint32_t check = FrameGetChild(hdr->frameId, UI_CTL_GROUP_HEADER_CHILD_CHECK);
    uint32_t name = FrameGetChild(hdr->frameId, UI_CTL_GROUP_HEADER_CHILD_NAME);
    switch (hdr->msgId) {
    case UI_CTL_GROUP_HEADER_MSG_IS_OPEN:
        ASSERT_MSG(data, "isOpen");
        *static_cast<uint32_t*>(data) = CtlBtnIsChecked(check) ? 1 : 0;
        return 0;
    case UI_CTL_GROUP_HEADER_MSG_GET_NAME:
        ASSERT_MSG(data, "decodedName");
        // The capacity is passed as a constant, so the caller's buffer must hold at least 256
        // characters.
        CtlTextBtnGetText(name, static_cast<wchar_t*>(data), UI_CTL_GROUP_HEADER_NAME_CHARS);
        return 0;
    // The pointer itself is the flag and is not read through: null closes, any other value opens.
    case UI_CTL_GROUP_HEADER_MSG_SET_OPEN: CtlBtnSetChecked(check, data != nullptr); return 0;
    case UI_CTL_GROUP_HEADER_MSG_SET_NAME:
        ASSERT_MSG(data, "codedName");
        CtlTextBtnSetCodedText(name, static_cast<const wchar_t*>(data));
        return 0;
    default: return 0;
    }
}

}  // namespace

uint32_t UiCtlGroupHeaderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The range test needs the four message ids to stay consecutive, 70 to 73. The param tests
    // keep these messages from the children until the frame's instance slot is filled; before that
    // they take the ordinary class path.
    if (hdr->msgId >= UI_CTL_GROUP_HEADER_MSG_IS_OPEN && hdr->msgId <= UI_CTL_GROUP_HEADER_MSG_SET_NAME &&
        hdr->param && *hdr->param)
        return GroupHeaderOwnMessage(hdr, data);
    return UiCtlInstance<UiCtlGroupHeader>(hdr, data, result);
}

// Adds the two bullet images, a fixed size and a state message to the engine's image-list control.
// Other messages go on to that control.
uint32_t UiCtlBulletProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = CtlImageListProc; return 0;
    case FRAME_MSG_CLASS_INIT: {
        // The list must be empty here, or a repeated init would lose the earlier handle.
        ASSERT_MSG(!s_bulletImageList, "!s_bulletImageList");
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(BULLET_ART, art);
        s_bulletImageList = FrameImageListCreate(2, 7, 18, Coord2u(13, 13), Coord2u(32, 16), art, BULLET_IMAGES);
        ASSERT_MSG(s_bulletImageList, "!s_bulletImageList");
        return 0;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_bulletImageList);
        // Cleared so that the assertion in class init holds if the class is set up again.
        s_bulletImageList = nullptr;
        return 0;
    case FRAME_MSG_CREATED:
        // A new bullet starts with the set image, before any state message arrives.
        CtlImageListSetImage(hdr->frameId, CtlImageListImage{s_bulletImageList, BULLET_IMAGE_SET});
        return FrameDefProc(hdr, data, result);
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = MathRect{0, 0, 2, 0}; return 0;
    // Always asks for 10 x 10, whatever space is offered, though the images are 13 x 13.
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{BULLET_SIZE, BULLET_SIZE};
        return 0;
    case UI_CTL_BULLET_MSG_SET_STATE:
        // As with opening the group, data is a plain flag: any non-null value picks image 0, null
        // picks image 1.
        CtlImageListSetImageIndex(hdr->frameId, data ? BULLET_IMAGE_SET : BULLET_IMAGE_UNSET);
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}
