// The answer row of gmnpc.h: an icon or a skill image beside the answer's label, chosen by a click
// or the gamepad.
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/char/cli/chcliui.h"
#include "engine/const/constskill.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "ui/game/controls/gmctlskimage.h"
#include "ui/game/dialog/gmnpc.h"
#include "ui/game/dialog/gmnpcint.h"
#include "ui/game/gmtipskill.h"

namespace {

// Shows one selectable answer and reports it to the parent when it is clicked or entered with the
// gamepad. Creation copies the answer out of the button record and adds a label plus either a
// skill image or an icon, chosen by type. Mouse and pointer messages change the state through
// SetState, which decides whether to lay out again or to redraw. The icons come from image lists
// shared by all rows, which exist from the class's init message to its shutdown message.
const int32_t LABEL_TEXT_STYLE = 3;
const int32_t LABEL_HOVER_TEXT_STYLE = 5;

// Independent bits: a row can be hovered and pressed at once.
const uint32_t STATE_HOVERED = 0x1;
const uint32_t STATE_PRESSED = 0x2;
// The type of a row not set up yet.
const uint32_t TYPE_NONE = 29;

const float MARGIN = 4;
const float GAP = 4;
const float SKILL_SIDE = 32;
// Keeps a row without an icon at least 16 + 2 * 4 = 24 high, however low its label.
const float NO_ICON_HEIGHT = 16;

// The rows' icons: even indices normal, the next odd one highlighted.
enum IconList : uint32_t { ICON_NONE, ICON_LARGE, ICON_SMALL };
struct IconArt {
    uint32_t file;
    uint32_t side;
    Coord2u art;
    uint32_t images;
};
// Indexed by IconList, so the first entry only fills the place of ICON_NONE. Squares of 32 in an
// art of 256 by 128 give 8 * 4 = 32 places, of which 26 are used: the highest large icon is 24 and
// its highlighted form 25.
const IconArt ICON_ART[] = {{0, 0, {0, 0}, 0}, {144536, 32, {256, 128}, 26}, {144537, 16, {128, 64}, 22}};
// Filled and emptied by RowClassIcons; the slot of ICON_NONE stays null.
HFrameImageList s_iconImageLists[3];

struct RowIcon {
    IconList list;
    uint32_t index;
};
// By type, up to the skill type, which shows a skill image instead.
const RowIcon ROW_ICONS[] = {
    {ICON_LARGE, 20}, {ICON_LARGE, 12}, {ICON_LARGE, 14}, {ICON_LARGE, 2},  {ICON_LARGE, 16}, {ICON_LARGE, 8},
    {ICON_LARGE, 10}, {ICON_LARGE, 6},  {ICON_LARGE, 22}, {ICON_LARGE, 18}, {ICON_LARGE, 24}, {ICON_SMALL, 0},
    {ICON_NONE, 0},   {ICON_SMALL, 10}, {ICON_SMALL, 12}, {ICON_SMALL, 2},  {ICON_LARGE, 0},  {ICON_LARGE, 2},
    {ICON_SMALL, 4},  {ICON_SMALL, 20}, {ICON_SMALL, 18}, {ICON_SMALL, 6},  {ICON_SMALL, 8},  {ICON_LARGE, 4},
    {ICON_SMALL, 10}, {ICON_SMALL, 12}, {ICON_SMALL, 14},
};
// IconOf indexes the table with any type below the skill type, so a missing entry would mean a
// read past its end.
static_assert(sizeof(ROW_ICONS) / sizeof(ROW_ICONS[0]) == GM_NPC_TYPE_SKILL, "one icon per type below the skill");
const RowIcon WEB_LINK_ICON = {ICON_SMALL, 16};

// Type 15 gives small icon 2. The skill type and unknown higher ones give no icon, which leaves a
// row with just its label.
RowIcon IconOf(uint32_t type) {
    if (type < GM_NPC_TYPE_SKILL)
        return ROW_ICONS[type];
    return type == GM_NPC_TYPE_WEB_LINK ? WEB_LINK_ICON : RowIcon{ICON_NONE, 0};
}

// The border drawn over a row, hovered and not.
const uint32_t BORDER_HOVERED_ART = 134698;
const uint32_t BORDER_ART = 134696;

// A row knows nothing of what its answer leads to; the parent decides that from the copied type,
// value and extra.
class Row : public CGmNpcPanel {
public:
    void OnCreate(void* createParam) override {
        const CharCliNpcButton* button = static_cast<const CharCliNpcButton*>(createParam);
        ASSERT_MSG(button, "msg.createParam");
        // Copied, because the record belongs to the caller and can be gone once creation ends.
        m_answer = {button->type, button->value, button->extra};
        const uint32_t label = FrameCreate(m_frameId, GM_NPC_SIZED_STYLE, GM_NPC_ROW_CHILD_LABEL, CtlTextMlProc,
                                           const_cast<wchar_t*>(button->label), nullptr);
        FrameSetTextStyle(label, LABEL_TEXT_STYLE);
        // With all its mouse flags cleared the label does not take the mouse, so a press on it
        // counts for the row. The icon and the skill image are treated alike.
        FrameSetMouseFlags(label, 0, ~0u);
        if (m_answer.type == GM_NPC_TYPE_SKILL)
            CreateSkillImage();
        else
            CreateIcon();
        FrameSetGamepadFlags(m_frameId, FRAME_GAMEPAD_ENABLE_FOCUS | FRAME_GAMEPAD_ACTIONS, 0);
        // Hovering is worked out from this message alone; without the subscription the row would
        // never highlight.
        FrameSubscribe(m_frameId, FRAME_MSG_POINTED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override {
        switch (hdr->msgId) {
        case FRAME_MSG_MOUSE_DOWN:
            if (static_cast<const FrameMsgMouse*>(data)->button == 0)
                SetState(m_state | STATE_PRESSED);
            return false;
        case FRAME_MSG_MOUSE_UP: {
            const FrameMsgMouse& mouse = *static_cast<const FrameMsgMouse*>(data);
            // A release counts only if the press began on this row with the same button.
            if (mouse.button != 0 || !(m_state & STATE_PRESSED))
                return false;
            // Done before Choose, after which the row may no longer exist. A release away from the
            // row still ends the pressed look but chooses nothing.
            SetState(m_state & ~STATE_PRESSED);
            if (mouse.over)
                Choose();
            // The row may be gone: the close answer takes the dialog with it.
            *answer = 0;
            return true;
        }
        case FRAME_MSG_GAMEPAD_ACTION:
            if (static_cast<const FrameMsgGamepadAction*>(data)->action != GAMEPAD_ACTION_ENTER)
                return false;
            // The sender may pass no result, hence the test; it is written before Choose, while
            // the row still exists.
            if (result)
                *static_cast<uint32_t*>(result) = 1;
            Choose();
            *answer = 0;
            return true;
        case FRAME_MSG_POINTED:
            OnPointed(static_cast<const FrameMsgPointed*>(data)->newId);
            return false;
        case FRAME_MSG_DRAWN:
            DrawBorder(*static_cast<const FrameMsgDraw*>(data));
            return false;
        default:
            return OnSizeMessage(hdr, data, answer);
        }
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    void CreateIcon() {
        const RowIcon icon = IconOf(m_answer.type);
        // A list that could not be created costs the row its icon, not the answer.
        if (icon.list == ICON_NONE || !s_iconImageLists[icon.list])
            return;
        CtlImageListImage image = {s_iconImageLists[icon.list], icon.index};
        // Stored only once an icon is certain: SetState and IconSize rely on it for the icon
        // child.
        m_icon = icon;
        const uint32_t frame = FrameCreate(m_frameId, GM_NPC_SIZED_STYLE, GM_NPC_ROW_CHILD_ICON, CtlImageListProc, &image,
                                           nullptr);
        FrameSetMouseFlags(frame, 0, ~0u);
    }

    // The skill comes from the server: one we do not know shows no image, the answer stays.
    void CreateSkillImage() {
        const uint32_t skill = m_answer.extra;
        // Valid skills run from 1 to CONST_SKILLS - 1; extra is used as the skill only for this
        // type of answer.
        if (!skill || skill >= CONST_SKILLS) {
            LogMsg(GM_NPC_WARNING, "GmNpcInteract: an answer shows skill %u, which is unknown: no image", skill);
            return;
        }
        const uint32_t image = FrameCreate(m_frameId, GM_NPC_SIZED_STYLE, GM_NPC_ROW_CHILD_SKILL, GmCtlSkImageProc,
                                           nullptr, nullptr);
        FrameSetMouseFlags(image, 0, ~0u);
        FrameSendMessage(image, GM_CTL_SKILL_IMAGE_MSG_SET_SKILL, reinterpret_cast<void*>(uintptr_t(skill)), nullptr);
        const TipSkillMsgCreate tip = {skill, 0, GM_TIP_SKILL_POWER_RANGE, 0, 0};
        FrameSetTooltip(image, 0, GmTipSkillProc, &tip, sizeof(tip));
    }

    // Goes by the children that exist, not by the type, so an unknown skill takes up no room.
    Vec2 IconSize() const {
        if (Child(GM_NPC_ROW_CHILD_SKILL))
            return Vec2{SKILL_SIDE, SKILL_SIDE};
        if (!Child(GM_NPC_ROW_CHILD_ICON))
            return Vec2{0, 0};
        const float side = float(ICON_ART[m_icon.list].side);
        return Vec2{side, side};
    }

    Vec2 Measured(uint32_t code, float width) const {
        Vec2 size = {0, 0};
        if (uint32_t child = Child(code))
            FrameMeasure(&size, child, Vec2{std::max(width, 0.0f), 0});
        return size;
    }

    Vec2 Measure(float availWidth, float) const override {
        const Vec2 icon = IconSize();
        // For a row 250 wide with a large icon the label is offered 250 - 8 - 32 - 4 = 206. A
        // negative rest is raised to 0 in Measured.
        const Vec2 label = Measured(GM_NPC_ROW_CHILD_LABEL, availWidth - 2 * MARGIN - icon.x - GAP);
        return Vec2{icon.x + GAP + label.x + 2 * MARGIN, std::max(icon.x ? icon.y : NO_ICON_HEIGHT, label.y) + 2 * MARGIN};
    }

    // While pressed the content sits a pixel right and down, as a pressed button's does.
    void Layout(float clientWidth, float clientHeight) override {
        const bool pressed = (m_state & STATE_PRESSED) != 0;
        const float left = pressed ? MARGIN + 1 : MARGIN;
        // Heights count upwards, so a smaller bottom moves the content down: pressed, it starts at
        // 5 and 3 instead of 4 and 4.
        const float bottom = pressed ? MARGIN - 1 : MARGIN;
        const float width = clientWidth - 2 * MARGIN;
        const float height = clientHeight - 2 * MARGIN;
        const Vec2 icon = IconSize();
        // At most one of the two exists, since OnCreate makes either an icon or a skill image.
        for (uint32_t code : {GM_NPC_ROW_CHILD_ICON, GM_NPC_ROW_CHILD_SKILL}) {
            if (uint32_t child = Child(code))
                FrameSetRect(child, Vec2{left, bottom + (height - icon.y) / 2}, icon);
        }
        const float labelLeft = icon.x ? icon.x + GAP : 0;
        const Vec2 label = Measured(GM_NPC_ROW_CHILD_LABEL, width - labelLeft);
        // Centred in height: in a row 40 high, 32 remain inside the margins, and a label of 12
        // sits at 4 + (32 - 12) / 2 = 14.
        FrameSetRect(Child(GM_NPC_ROW_CHILD_LABEL), Vec2{left + labelLeft, bottom + (height - label.y) / 2},
                     Vec2{width - labelLeft, label.y});
    }

    void SetState(uint32_t state) {
        // Only the bits that differ cause work. Going from hovered (1) to hovered and pressed (3)
        // leaves 2, so the row is laid out again but its icon and text style stay.
        const uint32_t changed = state ^ m_state;
        m_state = state;
        if (changed & STATE_PRESSED)
            FrameInvalidateLayout(m_frameId);
        if (!(changed & STATE_HOVERED))
            return;
        const bool hovered = (state & STATE_HOVERED) != 0;
        // The highlighted image follows the normal one, so small icon 6 turns to 7 and back.
        if (uint32_t icon = Child(GM_NPC_ROW_CHILD_ICON))
            CtlImageListSetImageIndex(icon, m_icon.index + (hovered ? 1 : 0));
        if (uint32_t skill = Child(GM_NPC_ROW_CHILD_SKILL))
            FrameSendMessage(skill, GM_CTL_SKILL_IMAGE_MSG_SHOW_HOVER, reinterpret_cast<void*>(uintptr_t(hovered)),
                             nullptr);
        FrameSetTextStyle(Child(GM_NPC_ROW_CHILD_LABEL), hovered ? LABEL_HOVER_TEXT_STYLE : LABEL_TEXT_STYLE);
        FrameInvalidate(m_frameId);
    }

    void OnPointed(uint32_t pointed) {
        // Each row judges the newly pointed frame for itself: when the pointer moves to another
        // row, the same message clears this one. An id of 0 counts as not hovered.
        const bool hovered = pointed && FrameIsAncestor(m_frameId, pointed);
        SetState(hovered ? m_state | STATE_HOVERED : m_state & ~STATE_HOVERED);
    }

    void DrawBorder(const FrameMsgDraw& draw) {
        // The border is added only when bit 0 of the invalid layers is set; SetState invalidates
        // the row on a hover change so that the other art is picked here.
        if (!(draw.invalidLayers & 1))
            return;
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName((m_state & STATE_HOVERED) ? BORDER_HOVERED_ART : BORDER_ART, art);
        FrameContentAddArtBorder(m_frameId, draw.window, art, FrameArtDims{32, 32}, 7, 0, 0, nullptr);
    }

    // The parent may destroy the row while it hears of the choice: nothing of it is touched after.
    void Choose() {
        // The notification carries an address, and a local copy stays readable for the parent even
        // if the row and its m_answer are destroyed meanwhile.
        const GmNpcAnswer answer = m_answer;
        FrameNotify(m_frameId, GM_NPC_ROW_NOTIFY_CHOSEN, uintptr_t(&answer), nullptr);
    }

    GmNpcAnswer m_answer = {TYPE_NONE, 0, 0};
    // Holds the normal image's index even while hovered; the highlight is added only when the
    // image is set.
    RowIcon m_icon = {ICON_NONE, 0};
    uint32_t m_state = 0;
};

// Starts at ICON_LARGE because ICON_NONE has no art. Any message other than shutdown creates the
// lists, so the caller must pass only the two class messages.
void RowClassIcons(uint32_t msgId) {
    for (uint32_t list = ICON_LARGE; list <= ICON_SMALL; ++list) {
        HFrameImageList& images = s_iconImageLists[list];
        if (msgId == FRAME_MSG_CLASS_SHUTDOWN) {
            HandleCloseSafe(images);
            // Emptied so that the assertion below holds if the class is set up again.
            images = nullptr;
            continue;
        }
        ASSERT_MSG(!images, "!s_iconImageList");
        const IconArt& art = ICON_ART[list];
        wchar_t name[FILE_ID_NAME_CHARS];
        FileMakeIdName(art.file, name);
        images = FrameImageListCreate(0, 7, 0, Coord2u(art.side, art.side), art.art, name, art.images);
    }
}

}  // namespace

uint32_t GmNpcInteractRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The lists are handled before the message is passed on, and both class messages still reach
    // CtlInstanceProc.
    if (hdr->msgId == FRAME_MSG_CLASS_INIT || hdr->msgId == FRAME_MSG_CLASS_SHUTDOWN)
        RowClassIcons(hdr->msgId);
    return CtlInstanceProc<Row>(hdr, data, result);
}
