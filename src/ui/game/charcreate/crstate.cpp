// The creation state bar of crstate.h.
#include "ui/game/charcreate/crstate.h"

#include <iterator>

#include "base/rtl/assertion.h"
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/frame/frinput.h"
#include "engine/gr/ddi.h"
#include "engine/gr/grgeoset.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uiapi.h"
#include "ui/uiart.h"
#include "ui/uipregame.h"

namespace {

// Shows the wizard's steps as a centred row of buttons and lets the player jump between them. The
// bar's procedure owns the row: a press sets the state in the creation context, and Update then
// sends that state to every button and a matching camera framing to the pregame frame. Each button
// compares the state it was sent with its own to decide its width, its label and its images. State
// and profession messages run the same Update, so changes made elsewhere reach the bar too.
const uint32_t STATE_LIST[] = {0, 1, 2, 3, 4, 5};
const uint32_t STATE_LABELS[CREATE_STATES] = {348, 349, 351, 346, 347, 350};
const uint32_t STATE_BUTTON_STYLE = 0x100;
const int32_t STATE_BUTTON_TEXT_STYLE = 8;
const uint32_t STATE_LAYOUT_TYPE = 1;
const uint32_t LAYOUT_TYPES = 3;
const uint32_t STATE_NAVIGATION_SOUND = 175328;

const uint32_t BUTTON_ART = 144533;
const uint32_t BUTTON_IMAGE_DONE = 1;
const uint32_t BUTTON_IMAGE_STEP = 2;
const float BUTTON_SIDE = 32;
const uint32_t BUTTON_LABEL = 1;
const uint32_t BUTTON_LABEL_STYLE = 0x20300;
const uint32_t BUTTON_LABEL_TEXT_STYLE = 7;
const uint32_t LABEL_BACKGROUND_ART = 164424;

// Kept in the bar frame's slot from its create message to its destroy message. The context is
// borrowed and not freed with it.
struct StateBar {
    CharCreateContext* context;
    // Set at the first visit to state 3, 4 or 5 and not cleared again; it changes the framing of
    // the earlier steps.
    bool appearanceSeen;
};

struct StateButtonParam {
    uint32_t index;
    uint32_t state;
    uint32_t layoutType;
};

// A button is the current step when both values are equal, and a finished one when its state is
// below the current.
struct StateButton {
    uint32_t current;
    uint32_t state;
};

// One list for all buttons, made by the class's init message and closed by its shutdown message.
HFrameImageList s_buttonImages;

// Picks the framing and also records the visit. State 1 gives the start framing at first, but the
// whole figure once state 3, 4 or 5 has been seen.
uint32_t Framing(StateBar* bar, uint32_t state) {
    switch (state) {
    case 3: bar->appearanceSeen = true; return CHAR_CREATE_FRAMING_APPEARANCE;
    case 4: bar->appearanceSeen = true; return CHAR_CREATE_FRAMING_FACE;
    case 5: bar->appearanceSeen = true; return CHAR_CREATE_FRAMING_WHOLE;
    default: return bar->appearanceSeen ? CHAR_CREATE_FRAMING_WHOLE : CHAR_CREATE_FRAMING_START;
    }
}

void Update(uint32_t frameId, StateBar* bar) {
    uint32_t state = bar->context->State();
    // An unknown state leaves the buttons and the view as they were.
    if (state >= std::size(STATE_LIST))
        return;
    for (uint32_t i = 0; i < std::size(STATE_LIST); ++i)
        FrameSendMessage(FrameGetChild(frameId, i), CHAR_CREATE_STATE_MSG_CURRENT,
                         reinterpret_cast<void*>(uintptr_t(state)), nullptr);
    // The label widens the current button, so a change of step moves the whole row.
    FrameInvalidateLayout(frameId);
    uint32_t pregame = bar->context->PregameFrame();
    uint32_t framing = Framing(bar, state);
    // The framing is passed by address to a message sent at once, so the local is enough.
    if (pregame && FrameIsValid(pregame))
        FrameSendMessage(pregame, UI_PREGAME_MSG_VIEW_MODE, &framing, nullptr);
}

void CreateBar(const FrameMsgHdr* hdr, CharCreateContext* context) {
    // The object is put in the frame's slot before the buttons are made, and Update comes after
    // them, because it sends to each button by its child code.
    StateBar* bar = MemNewObject<StateBar>(__FILE__, __LINE__);
    *hdr->param = bar;
    bar->context = context;
    for (uint32_t i = 0; i < std::size(STATE_LIST); ++i) {
        StateButtonParam param = {i, STATE_LIST[i], STATE_LAYOUT_TYPE};
        uint32_t button =
            FrameCreate(hdr->frameId, STATE_BUTTON_STYLE, i, CharCreateStateButtonProc, &param, nullptr);
        FrameSetTextStyle(button, STATE_BUTTON_TEXT_STYLE);
    }
    Update(hdr->frameId, bar);
    FrameSubscribe(hdr->frameId, CHAR_CREATE_MSG_STATE);
    FrameSubscribe(hdr->frameId, CHAR_CREATE_MSG_PROFESSION);
    FrameSetDepth(hdr->frameId, 1);
}

// Measures all buttons first, as the starting x needs their total. With a label 60 wide the row
// takes 5 * 32 + 92 = 252, so in a width of 800 it starts at 274. A row wider than the bar starts
// at a negative x and overhangs both sides equally.
void LayoutBar(uint32_t frameId, float width) {
    Vec2 sizes[std::size(STATE_LIST)];
    float total = 0;
    for (uint32_t i = 0; i < std::size(STATE_LIST); ++i) {
        FrameMeasure(&sizes[i], FrameGetChild(frameId, i), Vec2{0, 0});
        total += sizes[i].x;
    }
    float x = (width - total) * 0.5f;
    for (uint32_t i = 0; i < std::size(STATE_LIST); ++i) {
        FrameSetRect(FrameGetChild(frameId, i), Vec2{x, 0}, sizes[i]);
        x += sizes[i].x;
    }
}

// Reacts to the press of mouse button 0, not to its release. The child code is the index the
// button was created with, so it indexes STATE_LIST directly.
void OnClick(uint32_t frameId, StateBar* bar, const FrameNotifyRecord& notify) {
    if (notify.notifyId != FRAME_NOTIFY_MOUSE_DOWN || notify.childCode >= std::size(STATE_LIST) || !notify.value ||
        reinterpret_cast<const FrameMsgMouse*>(notify.value)->button != 0)
        return;
    bar->context->SetState(STATE_LIST[notify.childCode]);
    Update(frameId, bar);
    UiPlaySound(STATE_NAVIGATION_SOUND, false);
}

Vec2 LabelSize(uint32_t frameId) {
    Vec2 size;
    FrameMeasure(&size, FrameGetChild(frameId, BUTTON_LABEL), Vec2{0, 0});
    return size;
}

// The rounded backing of the current step's label: a left cap, a stretched middle and a right cap.
void DrawLabelBackground(uint32_t frameId, float width, float height) {
    // The right cap starts here. The measured width of a current button is the text plus 32, so a
    // text of 60 puts the cap at 76 to 92, 16 wide like the left one.
    float label = LabelSize(frameId).x + 16;
    const float lo = 1.0f / 64, hi = 63.0f / 64;
    // Each vertex is x, y, z, u, v. The u runs up to 0.5 over the left cap, stays there across the
    // middle and runs back down over the right cap, which thus mirrors the left half of the art.
    const float vertices[8][5] = {
        {0, height, 0, lo, lo},       {0, 0, 0, lo, hi},          {16, height, 0, 0.5f, lo},
        {16, 0, 0, 0.5f, hi},         {label, height, 0, 0.5f, lo}, {label, 0, 0, 0.5f, hi},
        {width, height, 0, 0, lo},    {width, 0, 0, 0, hi},
    };
    // Two triangles for each of the three parts; neighbouring parts share the vertices at their
    // common edge.
    static const uint16_t indices[] = {0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3, 4, 6, 7, 4, 7, 5};
    HGrGeoset geoset = GrGeosetCreate(8, (1u << 8) | GR_FVF_POSITION, vertices, std::size(indices), indices, 0);
    HGrMaterial material = CharCreateArtMaterial(LABEL_BACKGROUND_ART, 0x30, 7, 0, 0x3E0);
    // If the geoset or the material is missing there is no model, and the label stays without its
    // backing.
    HGrModel model = geoset && material ? GrModelCreate(1, &geoset, &material, nullptr, nullptr) : nullptr;
    if (model)
        FrameContentSetModels(frameId, 1, &model, 1);
    HandleCloseSafe(model);
    HandleCloseSafe(material);
    HandleCloseSafe(geoset);
}

void DrawButton(uint32_t frameId, const StateButton& button, const FrameMsgDraw& draw) {
    // Content is built again only when layer bit 0 is invalid.
    if (!(draw.invalidLayers & 1))
        return;
    if (button.current == button.state) {
        DrawLabelBackground(frameId, draw.windowWidth, draw.windowHeight);
        return;
    }
    if (!s_buttonImages)
        return;
    float x = (draw.windowWidth - BUTTON_SIDE) * 0.5f, y = (draw.windowHeight - BUTTON_SIDE) * 0.5f;
    MathRect square = {x, y, x + BUTTON_SIDE, y + BUTTON_SIDE};
    FrameContentAddImageListImage(frameId, square, s_buttonImages, BUTTON_IMAGE_STEP, 0, nullptr);
    // With state 3 current, buttons 0 to 2 get this image over the step image, while 4 and 5 keep
    // the step image alone. The first test keeps the starting value CREATE_STATES from marking
    // every button as done.
    if (button.current < CREATE_STATES && button.state < button.current)
        FrameContentAddImageListImage(frameId, square, s_buttonImages, BUTTON_IMAGE_DONE, 1, nullptr);
}

void CreateButton(const FrameMsgHdr* hdr, const StateButtonParam& param) {
    ASSERT_MSG(param.state < CREATE_STATES, "createParam.state < CREATE_STATES");
    ASSERT_MSG(param.layoutType < LAYOUT_TYPES, "createParam.layoutType < LAYOUT_TYPES");
    StateButton* button = MemNewObject<StateButton>(__FILE__, __LINE__);
    *hdr->param = button;
    // Matches no button's state, so a new button counts as not current, in line with its hidden
    // label, until the bar's Update sends the real state.
    button->current = CREATE_STATES;
    button->state = param.state;
    uint32_t label = FrameCreate(hdr->frameId, BUTTON_LABEL_STYLE, BUTTON_LABEL, CtlTextProc,
                                 const_cast<wchar_t*>(TextEncode(STATE_LABELS[param.state])), nullptr);
    CtlTextSetTextStyle(label, BUTTON_LABEL_TEXT_STYLE);
    FrameShow(label, false);
}

}  // namespace

uint32_t CharCreateStateProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Class messages come without a frame's slot.
    StateBar* bar = hdr->param ? static_cast<StateBar*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE: CreateBar(hdr, *static_cast<CharCreateContext* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(bar);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: {
        const FrameMsgDraw& draw = *static_cast<const FrameMsgDraw*>(data);
        UiArtDrawBand(hdr->frameId, Vec2{draw.windowWidth, draw.windowHeight}, 0, UI_ART_BAND_TOP);
        break;
    }
    case FRAME_MSG_NOTIFY: OnClick(hdr->frameId, bar, *static_cast<const FrameNotifyRecord*>(data)); break;
    case FRAME_MSG_LAYOUT: LayoutBar(hdr->frameId, static_cast<const FrameMsgLayout*>(data)->clientWidth); break;
    case CHAR_CREATE_MSG_STATE:
    // Answered here, without the default procedure.
    case CHAR_CREATE_MSG_PROFESSION: Update(hdr->frameId, bar); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}

uint32_t CharCreateStateButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    StateButton* button = hdr->param ? static_cast<StateButton*>(*hdr->param) : nullptr;
    uint32_t frameId = hdr->frameId;
    switch (hdr->msgId) {
    // Comes once for the class and not for a frame, which is why the image list is static and no
    // button is touched.
    case FRAME_MSG_CLASS_INIT: {
        wchar_t art[FILE_ID_NAME_CHARS];
        FileMakeIdName(BUTTON_ART, art);
        s_buttonImages = FrameImageListCreate(17, 7, 0, Coord2u(32, 32), Coord2u(64, 64), art, 4);
        break;
    }
    case FRAME_MSG_CLASS_SHUTDOWN:
        HandleCloseSafe(s_buttonImages);
        s_buttonImages = nullptr;
        break;
    // The parameter is a local of CreateBar, so CreateButton copies what it needs from it.
    case FRAME_MSG_CREATE: CreateButton(hdr, **static_cast<const StateButtonParam* const*>(data)); break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(button);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_DRAWN: DrawButton(frameId, *button, *static_cast<const FrameMsgDraw*>(data)); break;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        Vec2 label = LabelSize(frameId);
        // Centred across the button and 9 below the top of the image square: a client 32 high
        // gives y = 9.
        FrameSetRect(FrameGetChild(frameId, BUTTON_LABEL),
                     Vec2{(layout.clientWidth - label.x) * 0.5f, (layout.clientHeight - BUTTON_SIDE) * 0.5f + 9},
                     label);
        FrameInvalidate(frameId);
        break;
    }
    case FRAME_MSG_MEASURE: {
        // An ordinary button is 32 wide; the current one adds its label, so a text of 60 gives 92.
        float width = BUTTON_SIDE + (button->current == button->state ? LabelSize(frameId).x : 0);
        *static_cast<const FrameMsgMeasure*>(data)->result = Vec2{width, BUTTON_SIDE};
        return 0;
    }
    case CHAR_CREATE_STATE_MSG_CURRENT:
        // The state travels in the data pointer itself, not behind it.
        button->current = uint32_t(reinterpret_cast<uintptr_t>(data));
        FrameShow(FrameGetChild(frameId, BUTTON_LABEL), button->current == button->state);
        // Redraws the button only; the bar invalidates the layout after it has told all buttons.
        FrameInvalidate(frameId);
        return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
