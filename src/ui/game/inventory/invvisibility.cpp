// The equipment visibility menus of invvisibility.h and the painter of their buttons.
#include "ui/game/inventory/invvisibility.h"

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "client/char/cli/chcliapi.h"
#include "client/char/cli/chcliui.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frtimer.h"
#include "engine/lang/lang.h"
#include "engine/text/text.h"
#include "ui/game/gmpanelrecord.h"
#include "ui/uictldropmenu.h"
#include "ui/uictltip.h"

namespace {

// Lets the player choose how four pieces of equipment are shown, where one shared word holds two
// bits per piece. Each menu frame remembers its piece and owns a drop menu, which asks for its
// options and reports the choice by notification. A choice is looked up in the table and sent to
// the character client as bits with a mask. The label is not changed at that point: it follows the
// visibility broadcast, as the tooltip does, so changes made elsewhere show up too.
const uint32_t MENU_STYLE = 0x280;
const uint32_t MENU_CHILD = 0;

// The bits stand where they are in the shared word, not shifted down, so they can be compared and
// sent as they are.
struct Option {
    uint32_t mode;
    uint32_t bits;
};
const uint32_t OPTIONS = 4;
struct Piece {
    uint32_t mask;
    uint32_t text;
    Option options[OPTIONS];
};
// The row is the piece number, and the masks do not overlap. The word 0x36, for example, reads as
// mode 5 for piece 0 (0x02), mode 2 for piece 1 (0x04), mode 1 for piece 2 (0x30) and mode 3 for
// piece 3 (0x00).
const Piece PIECES[INV_VISIBILITY_PIECES] = {
    {0x03, 810, {{0, 0x03}, {2, 0x01}, {5, 0x02}, {6, 0x00}}},
    {0x0C, 811, {{0, 0x0C}, {2, 0x04}, {4, 0x08}, {3, 0x00}}},
    {0x30, 89052, {{1, 0x30}, {2, 0x10}, {4, 0x20}, {3, 0x00}}},
    {0xC0, 89053, {{1, 0xC0}, {2, 0x40}, {4, 0x80}, {3, 0x00}}},
};
// Indexed by mode, 0 to 6. The ids are not in ascending order, so a new mode needs its text at
// exactly its own position.
const uint32_t MODE_TEXTS[] = {812, 89054, 813, 816, 814, 815, 817};
const uint32_t MODES = sizeof(MODE_TEXTS) / sizeof(MODE_TEXTS[0]);

// The painter's art: mode icons, the button backgrounds and the hover highlight.
HFrameImageList s_iconImageList;
// The three lists are shared by all the buttons and are filled and released with the frame class,
// not with a single button.
HFrameImageList s_visBackgroundImageList;
HFrameImageList s_highlightImageList;
const uint32_t PAINTER_LAYER = 0;
const float PAINTER_SIDE = 24;

HFrameImageList ArtImages(uint32_t fileId, Coord2u image, Coord2u art, uint32_t count) {
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    return FrameImageListCreate(19, 7, 0, image, art, name, count);
}

// The first icon of a mode's pair (plain, then pressed).
uint32_t ModeIcon(uint32_t mode) {
    // The icon follows the bits, not the mode number: modes 3 and 6 are the options with no bit
    // set, 4 and 5 those with the upper bit, 2 the lower bit, and 0 and 1 both. So the four
    // options of a piece show four different icons.
    switch (mode) {
    case 2: return 2;
    case 3:
    case 6: return 6;
    case 4:
    case 5: return 4;
    default: return 0;
    }
}

void PainterDraw(uint32_t frameId, const FrameMsgDrawLayer& request) {
    // The button's drawing request carries the state, which selects the layer to paint, and the
    // mode, which matters only for the icon states 4 and 5.
    uint32_t state = request.value1, mode = request.value2;
    HFrameImageList list = nullptr;
    uint32_t image = 0;
    switch (state) {
    case 1: list = s_visBackgroundImageList, image = 1; break;
    case 2: list = s_visBackgroundImageList, image = 0; break;
    case 3: list = s_highlightImageList; break;
    case 4:
    case 5:
        // A mode outside the table, 7 or more, draws no icon; the background and highlight are
        // separate requests and still appear.
        if (mode >= MODES)
            return;
        // State 4 takes the second image of the pair and state 5 the first: mode 5 gives image 5
        // in state 4 and image 4 in state 5.
        list = s_iconImageList, image = ModeIcon(mode) + (state == 4 ? 1 : 0);
        break;
    default: return;
    }
    if (list)
        FrameContentAddImageListImage(frameId, request.rect, list, image, PAINTER_LAYER, nullptr);
}

// Paints the menu button of a visibility menu by its state and the mode shown.
uint32_t InvVisibilityStatusImageProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    // Names the drop menu's button as the base class, so what is not handled here still behaves
    // like that button.
    case FRAME_MSG_BASE_QUERY: static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlDropMenuButtonProc; return 0;
    case FRAME_MSG_CLASS_INIT:
        // Eight icons make four pairs, which start at 0, 2, 4 and 6, the values ModeIcon returns.
        s_iconImageList = ArtImages(157730, Coord2u(24, 24), Coord2u(128, 64), 8);
        s_visBackgroundImageList = ArtImages(157732, Coord2u(24, 24), Coord2u(64, 32), 2);
        s_highlightImageList = ArtImages(152636, Coord2u(32, 32), Coord2u(32, 32), 1);
        return 0;
    case FRAME_MSG_CLASS_SHUTDOWN:
        // The handles are cleared as well as closed, so PainterDraw, which checks for null, cannot
        // use a released list.
        for (HFrameImageList* list : {&s_iconImageList, &s_visBackgroundImageList, &s_highlightImageList}) {
            HandleCloseSafe(*list);
            *list = nullptr;
        }
        return 0;
    case FRAME_MSG_DRAW: PainterDraw(hdr->frameId, *static_cast<const FrameMsgDrawLayer*>(data)); return 0;
    case FRAME_MSG_MEASURE:
        *static_cast<FrameMsgMeasure*>(data)->result = Vec2{PAINTER_SIDE, PAINTER_SIDE};
        return 0;
    default: return FrameDefProc(hdr, data, result);
    }
}

// The tooltip: the piece with the mode it is in now.
class VisibilityTip : public UiTipContent {
public:
    explicit VisibilityTip(uint32_t piece) : m_piece(piece) {}
    const wchar_t* Text() override {
        // The mode is read from the character client whenever the text is asked for, so the tip
        // stores only the piece and cannot go stale.
        uint32_t mode = InvVisibilityGetMode(m_piece, CharCliGetEquipVisibility());
        const wchar_t* modeText = TextEncode(InvVisibilityModeText(mode));
        return TextEncodeArgs(PIECES[m_piece].text, TEXT_PARAM_SEG1, modeText, TEXT_PARAM_END);
    }
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*) override {
        const auto* words = static_cast<const uint32_t*>(data);
        // True only for a visibility change that touches this piece: the first word of the
        // broadcast is the mask of changed bits.
        return hdr->msgId == UI_MSG_EQUIP_VISIBILITY_CHANGED && words && (words[0] & PIECES[m_piece].mask);
    }
    void Messages(TArray<uint32_t>* msgIds) override { msgIds->Add(UI_MSG_EQUIP_VISIBILITY_CHANGED); }

private:
    uint32_t m_piece;
};

// The factory record must stay the first member: the create callback receives a pointer to it and
// casts that back to the whole record to find the piece.
struct VisibilityTipRecord {
    UiTipFactoryRecord factory;
    uint32_t piece;
};

UiTipContent* InvVisibilityTipCreate(const UiTipFactoryRecord* record) {
    uint32_t piece = reinterpret_cast<const VisibilityTipRecord*>(record)->piece;
    return MemNewObject<VisibilityTip>(__FILE__, __LINE__, piece);
}

struct VisibilityMenu {
    uint32_t frameId;
    uint32_t piece;
};

uint32_t Menu(const VisibilityMenu* menu) {
    return FrameGetChild(menu->frameId, MENU_CHILD);
}

void ShowMode(const VisibilityMenu* menu, uint32_t word) {
    uint32_t mode = InvVisibilityGetMode(menu->piece, word);
    // The mode travels in the pointer argument itself, as a number and not as an address.
    FrameSendMessage(Menu(menu), UI_CTL_DROP_MENU_MSG_SET_LABEL, reinterpret_cast<void*>(uintptr_t(mode)), nullptr);
}

void FillMenu(const VisibilityMenu* menu) {
    // Runs when the menu asks to be filled; the entries appear in table order, with the mode as
    // the key that comes back when one is chosen.
    for (const Option& option : PIECES[menu->piece].options) {
        UiCtlDropMenuAdd add = {option.mode, {nullptr, nullptr, nullptr, TextEncode(InvVisibilityModeText(option.mode))}};
        FrameSendMessage(Menu(menu), UI_CTL_DROP_MENU_MSG_ADD, &add, nullptr);
    }
}

void Choose(const VisibilityMenu* menu, uint32_t mode) {
    const Piece& piece = PIECES[menu->piece];
    // Choosing the mode already in force sends nothing.
    if (mode == InvVisibilityGetMode(menu->piece, CharCliGetEquipVisibility()))
        return;
    for (const Option& option : piece.options) {
        if (option.mode == mode) {
            // The mask confines the change to this piece: mode 4 of piece 1 sends bits 0x08 with
            // mask 0x0C. A mode the piece does not offer falls out of the loop and sends nothing.
            CharCliSetEquipVisibility(piece.mask & option.bits, piece.mask);
            return;
        }
    }
}

void VisOnCreate(const FrameMsgHdr* hdr, void* data) {
    VisibilityMenu* menu = GmPanelRecordCreate<VisibilityMenu>(hdr);
    // The create parameter is the piece number itself, stored in the pointer. It indexes PIECES
    // everywhere below, hence the check before it is kept.
    uint32_t piece = uint32_t(reinterpret_cast<uintptr_t>(*static_cast<void**>(data)));
    ASSERT_MSG(piece < INV_VISIBILITY_PIECES, "piece < INV_VISIBILITY_PIECES");
    menu->piece = piece;
    UiCtlDropMenuCreate create = {InvVisibilityStatusImageProc, nullptr};
    FrameCreate(hdr->frameId, MENU_STYLE, MENU_CHILD, UiCtlDropMenuProc, &create, nullptr);
    // The first label has to be set here, after the drop menu exists, because the broadcast
    // reports only later changes.
    ShowMode(menu, CharCliGetEquipVisibility());
    FrameSubscribe(hdr->frameId, UI_MSG_EQUIP_VISIBILITY_CHANGED);
    uint32_t button = 0;
    // The tooltip belongs on the drop menu's inner button, so the menu is asked for that frame
    // first.
    FrameSendMessage(Menu(menu), UI_CTL_DROP_MENU_MSG_GET_BUTTON, &button, nullptr);
    const VisibilityTipRecord tip = {{InvVisibilityTipCreate}, piece};
    FrameSetTooltip(button, 0, UiTipFactoryProc, &tip, sizeof(tip));
}

}  // namespace

uint32_t InvVisibilityGetMode(uint32_t piece, uint32_t word) {
    ASSERT_MSG(piece < INV_VISIBILITY_PIECES, "piece < INV_VISIBILITY_PIECES");
    const Piece& entry = PIECES[piece];
    // Only the piece's own two bits are compared. The four options of each piece cover all four
    // values of those bits, so a valid piece finds its mode for any word.
    for (const Option& option : entry.options) {
        if ((option.bits & entry.mask) == (word & entry.mask))
            return option.mode;
    }
    return INV_VISIBILITY_MODE_NONE;
}

uint32_t InvVisibilityModeText(uint32_t mode) {
    // Modes past the table, 7 or more, get the empty-text id instead of reading beyond the array.
    return mode < MODES ? MODE_TEXTS[mode] : LANG_TEXT_NONE;
}

uint32_t InvVisibilityStatusProc(const FrameMsgHdr* hdr, void* data, void* result) {
    if (!hdr->frameId)
        return FrameDefProc(hdr, data, result);
    // Creation comes before the record lookup, because the record is made there.
    if (hdr->msgId == FRAME_MSG_CREATE) {
        VisOnCreate(hdr, data);
        return FrameDefProc(hdr, data, result);
    }
    VisibilityMenu* menu = GmPanelRecordGet<VisibilityMenu>(hdr);
    if (!menu)
        return FrameDefProc(hdr, data, result);
    switch (hdr->msgId) {
    case FRAME_MSG_DESTROY: GmPanelRecordDestroy<VisibilityMenu>(hdr); break;
    case FRAME_MSG_MEASURE: {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        // The frame is exactly as large as its drop menu needs to be within the space available.
        FrameMeasure(measure->result, Menu(menu), Vec2{measure->availWidth, measure->availHeight});
        return 0;
    }
    case FRAME_MSG_NOTIFY: {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_FILL)
            FillMenu(menu);
        else if (note.notifyId == UI_CTL_DROP_MENU_NOTIFY_CHOSEN)
            Choose(menu, uint32_t(note.value));
        return 0;
    }
    case UI_MSG_EQUIP_VISIBILITY_CHANGED: {
        const auto* words = static_cast<const uint32_t*>(data);
        // The first word is the mask of changed bits, the second the whole new word. A change with
        // mask 0x0C updates the menu of piece 1 and leaves the other three alone.
        if (words && (words[0] & PIECES[menu->piece].mask))
            ShowMode(menu, words[1]);
        break;
    }
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
