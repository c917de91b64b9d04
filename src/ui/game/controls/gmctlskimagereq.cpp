// The skill image's requirement marks of gmctlskimageeffect.h.
#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "ui/game/controls/gmctlskimageeffect.h"
#include "ui/game/controls/gmctlskimageeffectint.h"

namespace {

// The values index both MARKS_ART and s_marksLists, so a new kind needs its art row at the same
// place, before MARKS_LISTS, which is the count.
enum MarksList : uint32_t { MARKS_PROVIDED, MARKS_REQUIRED, MARKS_WEAPON, MARKS_FAILED, MARKS_LISTS };
const GmCtlSkImageArt MARKS_ART[MARKS_LISTS] = {
    {0, 7, 410, Coord2u(32, 32), Coord2u(128, 64), 164476, 6},
    {0, 7, 410, Coord2u(32, 32), Coord2u(128, 64), 164477, 6},
    {19, 7, 410, Coord2u(21, 64), Coord2u(128, 128), 158160, 9},
    {0, 7, 410, Coord2u(56, 56), Coord2u(64, 64), 158162, 1},
};
// The image of each value on its sheet.
const uint32_t MARKS_PROVIDED_IMAGE[GM_CTL_SK_IMAGE_COMBO_NONE] = {3, 0, 1, 2, 4, 5};
// Five entries against six for the provided combo: MarksSet refuses a required combo of 5, which
// would read past this table. A required combo of 0 shows image 3.
const uint32_t MARKS_REQUIRED_IMAGE[5] = {3, 0, 1, 2, 4};
// Indexed by weapon value: 0 shows image 3, 2 shows image 4 and 8 shows image 1.
const uint32_t MARKS_WEAPON_IMAGE[GM_CTL_SK_IMAGE_WEAPON_NONE] = {3, 0, 4, 2, 5, 7, 8, 6, 1};
// Shares of the window's size. In a 56 by 56 window they give the combo 32 by 32 and the weapon 21
// by 64, the image sizes in MARKS_ART.
const float MARKS_COMBO_SIDE = 0.5714286f;
const float MARKS_WEAPON_HEIGHT = 1.1428572f;
const float MARKS_WEAPON_WIDTH = 0.375f;

// Shared by the frames of the class: made at class init, closed at class shutdown.
HFrameImageList s_marksLists[MARKS_LISTS];

struct Marks {
    uint32_t frameId = 0;
    // With failed at 1, a new frame draws the failed image and no other mark until MarksSet
    // changes it.
    GmCtlSkImageMarks marks = {GM_CTL_SK_IMAGE_COMBO_NONE, GM_CTL_SK_IMAGE_COMBO_NONE, GM_CTL_SK_IMAGE_WEAPON_NONE, 1};
};

void MarksClassInit() {
    for (uint32_t list = 0; list < MARKS_LISTS; ++list) {
        // A list still held here would lose its handle to the assignment below.
        ASSERT_MSG(!s_marksLists[list], "!sm_imageList");
        s_marksLists[list] = IGmCtlSkImageArtList(MARKS_ART[list]);
    }
}

void MarksClassRelease() {
    for (HFrameImageList& list : s_marksLists) {
        ASSERT_MSG(list, "sm_imageList");
        HandleCloseSafe(list);
        // A null entry lets a later class init pass its assertion.
        list = nullptr;
    }
}

// Draws by invalid layer: the failed image lies on layer 0, the three other marks share layer 5.
void MarksDraw(const Marks* marks, const FrameMsgDraw& draw) {
    const MathRect& r = draw.window;
    uint32_t frame = marks->frameId;
    const GmCtlSkImageMarks& m = marks->marks;
    if ((draw.invalidLayers & 0x1) && m.failed)
        FrameContentAddImageListImage(frame, r, s_marksLists[MARKS_FAILED], 0, 0, nullptr);
    // 0x20 is bit 5, the layer number passed with the three images below.
    if (!(draw.invalidLayers & 0x20))
        return;
    ASSERT_MSG(MathRectIsValid(r), "MathRectIsValid(rect)");
    // The weapon mark is higher than the window: at h = 56 it reaches y1 + 64, which is 8 past y2.
    float w = r.x2 - r.x1, h = r.y2 - r.y1;
    // The provided combo in the lower right corner; the required weapon and combo at the left.
    if (m.providedCombo != GM_CTL_SK_IMAGE_COMBO_NONE)
        FrameContentAddImageListImage(frame,
                                      MathRect{r.x2 - MARKS_COMBO_SIDE * w, r.y1, r.x2, r.y1 + MARKS_COMBO_SIDE * h},
                                      s_marksLists[MARKS_PROVIDED], MARKS_PROVIDED_IMAGE[m.providedCombo], 5, nullptr);
    // Weapon and required combo both start at (x1, y1), so they overlap when both are set.
    if (m.requiredWeapon != GM_CTL_SK_IMAGE_WEAPON_NONE)
        FrameContentAddImageListImage(frame,
                                      MathRect{r.x1, r.y1, r.x1 + MARKS_WEAPON_WIDTH * w, r.y1 + MARKS_WEAPON_HEIGHT * h},
                                      s_marksLists[MARKS_WEAPON], MARKS_WEAPON_IMAGE[m.requiredWeapon], 5, nullptr);
    if (m.requiredCombo != GM_CTL_SK_IMAGE_COMBO_NONE)
        FrameContentAddImageListImage(frame,
                                      MathRect{r.x1, r.y1, r.x1 + MARKS_COMBO_SIDE * w, r.y1 + MARKS_COMBO_SIDE * h},
                                      s_marksLists[MARKS_REQUIRED], MARKS_REQUIRED_IMAGE[m.requiredCombo], 5, nullptr);
}

// Stores the marks and returns 1 if anything changed, else 0 without a redraw. The assertions hold
// the values to the range that the image tables of MarksDraw can take.
uint32_t MarksSet(Marks* marks, const GmCtlSkImageMarks& m) {
    ASSERT_MSG(m.requiredWeapon <= GM_CTL_SK_IMAGE_WEAPON_NONE,
               "msg.requiredWeaponType <= SKILL_STIPULATIONS_WEAPON_TYPES");
    ASSERT_MSG(m.providedCombo <= GM_CTL_SK_IMAGE_COMBO_NONE, "No valid case for switch variable providedCombo");
    // NONE needs its own test here, since 5 lies below it but has no image on the required sheet.
    ASSERT_MSG(m.requiredCombo < 5 || m.requiredCombo == GM_CTL_SK_IMAGE_COMBO_NONE,
               "No valid case for switch variable requiredCombo");
    // A reference to the stored marks, not a copy, so the comparison has to come before the
    // assignment.
    const GmCtlSkImageMarks& old = marks->marks;
    if (m.providedCombo == old.providedCombo && m.requiredCombo == old.requiredCombo &&
        m.requiredWeapon == old.requiredWeapon && m.failed == old.failed)
        return 0;
    marks->marks = m;
    FrameInvalidate(marks->frameId);
    return 1;
}

// The frame's object sits in the slot that hdr->param points to; it is there from FRAME_MSG_CREATE
// to FRAME_MSG_DESTROY.
Marks* MarksObject(const FrameMsgHdr* hdr) {
    Marks* marks = hdr->param ? static_cast<Marks*>(*hdr->param) : nullptr;
    ASSERT_MSG(marks, "ptr");
    return marks;
}

}  // namespace

// Create and destroy go on to FrameDefProc after their own work; the other messages handled here
// end with their return. The class messages work on the shared lists and need no frame object.
uint32_t GmCtlSkImageRequirementsProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_CLASS_INIT: MarksClassInit(); return 0;
    case FRAME_MSG_CLASS_SHUTDOWN: MarksClassRelease(); return 0;
    case FRAME_MSG_CREATE: {
        ASSERT_MSG(!*hdr->param, "!*hdr.param");
        Marks* marks = MemNewObject<Marks>(__FILE__, __LINE__);
        marks->frameId = hdr->frameId;
        *hdr->param = marks;
        break;
    }
    case FRAME_MSG_DESTROY:
        // The slot is cleared after the delete, so that MarksObject cannot hand out the freed
        // object.
        MemDeleteObject(MarksObject(hdr));
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: MarksDraw(MarksObject(hdr), *static_cast<const FrameMsgDraw*>(data)); return 0;
    case GM_CTL_SK_IMAGE_MARKS_MSG_IS_FAILED:
        ASSERT_MSG(result, "requirementsFailed");
        *static_cast<uint32_t*>(result) = MarksObject(hdr)->marks.failed;
        return 0;
    // The marks in data are required, the changed flag in result is optional.
    case GM_CTL_SK_IMAGE_MARKS_MSG_SET: {
        uint32_t changed = MarksSet(MarksObject(hdr), *static_cast<const GmCtlSkImageMarks*>(data));
        if (result)
            *static_cast<uint32_t*>(result) = changed;
        return 0;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
