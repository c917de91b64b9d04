// The team button of ptobserve.h.
#include <cstring>

#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/composite/composite.h"
#include "client/mission/missionscore.h"
#include "engine/const/constcolor.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grsolid.h"
#include "engine/gr/grtexture.h"
#include "ui/game/party/ptart.h"
#include "ui/game/party/ptobserve.h"

namespace {

// Width and height answered to FRAME_MSG_MEASURE, whatever space is offered.
const float OBSERVE_BUTTON_SIDE = 32;
const PtArtList ART_TEAM_BUTTONS = {2, 7, 18, {32, 32}, {128, 64}, 158269, 6};
const uint32_t DEFAULT_TEAM_COLOR = 7;
// The team colour is a red recoloured by the team's colour shift, darkened for the ground and
// lightened for the guild emblem over it.
const uint32_t TEAM_BASE_COLOR = 0xFFFF0000;
// This offset and the emblem's are added to the team colour's own brightness. A colour of
// brightness 0.1 gives a ground at 0.1 - 0.3 = -0.2 and an emblem at 0.1 + 0.6 = 0.7, so the
// emblem stays 0.9 above the ground for every team.
const float TEAM_GROUND_BRIGHTNESS = -0.3f;
const float TEAM_EMBLEM_BRIGHTNESS = 0.6f;
const uint32_t TEAM_TEXTURE_FLAGS = 80;
// Emblem art keeps its shape in the lower half of its alpha.
const uint32_t EMBLEM_UNPACK_LOWER_HALF = 1;
// The ground hides what lies below the button; the emblem blends over it by its alpha.
const uint32_t TEAM_LAYER_OPS[2] = {0, 7};
// Added on all four sides of a checked button: the 32-unit window picture covers 40 units and the
// 28-unit client picture 36, so both reach past the frame's own rectangle.
const float CHECKED_GROWTH = 4;
const uint32_t LAYER_BASE = 0;
const uint32_t LAYER_OVERLAY = 1;
const uint32_t OBSERVE_BUTTON_LAYER_HIGHLIGHT = 8;
// Indices into s_btnImageList. OverlayImage picks among 0 to 3 for the overlay; 4 and 5 are base
// pictures for the new-window button, which has no team material to show.
const uint32_t IMAGE_PLAIN = 0;
const uint32_t IMAGE_CHECKED = 1;
const uint32_t IMAGE_PUSHED = 2;
const uint32_t IMAGE_HOVER = 3;
const uint32_t IMAGE_NEW_WINDOW = 4;
const uint32_t IMAGE_NEW_WINDOW_PUSHED = 5;
// Team buttons hover but never show pushed.
const uint32_t STYLE_NO_PUSHED_IMAGE = 0x10000;

// These lists belong to the class, not to one button: TEAM_BUTTON_LISTS hands their addresses to
// PtArtClassMessage, and Draw only reads them.
HFrameImageList s_btnImageList;
HFrameImageList s_observeButtonHighlightImageList;

// The guild emblem the party shows, ready to be tinted; null when it shows none or the server's
// emblem index is beyond the emblem table.
HGrTexture TeamEmblemTexture(uint32_t party) {
    const uint32_t* words = MissionCliPartyGetEmblem(party);
    if (!words)
        return nullptr;
    CompositeTabard emblem;
    // The emblem comes as plain 32-bit words. Copying them into the struct avoids reading them
    // through a pointer of the wrong type, and needs the source to hold at least
    // sizeof(CompositeTabard) bytes.
    std::memcpy(&emblem, words, sizeof(emblem));
    // Checked before the lookup because the index is not ours: with a count of 10, index 9 is the
    // last one let through.
    if (emblem.emblem >= ConstGuildGetEmblemCount()) {
        LogMsg(2, "PtObserveButton: party %u shows emblem %u, beyond the table; drawn without it", party,
               emblem.emblem);
        return nullptr;
    }
    uint32_t fileId = ConstGuildGetEmblem(emblem.emblem);
    if (!fileId)
        return nullptr;
    wchar_t name[FILE_ID_NAME_CHARS];
    FileMakeIdName(fileId, name);
    HGrTexture texture = GrTextureCreateFromFile(name, TEAM_TEXTURE_FLAGS);
    // A 32-unit button never shows the emblem's two largest levels.
    GrTextureRemoveLevel(texture, 0);
    // Removing level 0 moves the next level into its place, so the same index is passed again. The
    // unpacking that follows then has only the remaining levels to work on.
    GrTextureRemoveLevel(texture, 0);
    GrTextureUnpack(texture, EMBLEM_UNPACK_LOWER_HALF);
    return texture;
}

// Changes the texture in place, so each button needs textures of its own and cannot share one
// between teams.
void TintTeamTexture(HGrTexture texture, const ConstColorInfo& color, float brightness) {
    GrTextureAdjustColor(texture, color.brightness + brightness, color.contrast, color.hue, color.saturation,
                         color.value);
}

// A button for one observed party, or for opening a new window, on top of CtlBtnProc. SetParty
// prepares the team material ahead of time; Draw then only places finished pictures, choosing them
// from the pushed, checked and hover state at that moment.
class PtObserveButton : public CtlInstance {
public:
    ~PtObserveButton() override { HandleCloseSafe(m_material); }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        // The party id travels in the pointer value itself; data points to nothing here and must
        // not be dereferenced.
        case PT_OBSERVE_BUTTON_MSG_SET_PARTY: SetParty(uint32_t(uintptr_t(data))); return true;
        case FRAME_MSG_MEASURE: *static_cast<FrameMsgMeasure*>(data)->result = Vec2{OBSERVE_BUTTON_SIDE, OBSERVE_BUTTON_SIDE}; return true;
        case FRAME_MSG_NC_MARGINS: {
            // A pushed or checked button moves its content by one unit without resizing it: the
            // vertical margins are 2 + 2 when up and 1 + 3 when down, which leaves 32 - 4 = 28
            // units either way.
            bool down = CtlBtnIsPushed(m_frameId) || CtlBtnIsChecked(m_frameId);
            *static_cast<MathRect*>(result) = MathRect{2, down ? 1.0f : 2.0f, 2, down ? 3.0f : 2.0f};
            return true;
        }
        // The overlay image and the highlight both depend on the hover state, so a change of it
        // needs a redraw.
        case FRAME_MSG_MOUSE_OVER: FrameInvalidate(m_frameId); break;
        case FRAME_MSG_DRAWN: Draw(*static_cast<const FrameMsgDraw*>(data)); break;
        default: break;
        }
        return false;
    }

private:
    bool NewWindow() const { return FrameTestStyles(m_frameId, PT_OBSERVE_BUTTON_STYLE_NEW_WINDOW) != 0; }

    // Builds a material of one or two layers, the tinted ground and, if the party has one, the
    // tinted emblem, and puts it in place of the previous one. It can be called again whenever the
    // party or its colours change.
    void SetParty(uint32_t party) {
        uint32_t colorId = MissionCliPartyGetTeamColor(party);
        const ConstColorInfo& color = *ConstColorGetInfo(colorId ? colorId : DEFAULT_TEAM_COLOR);
        HGrTexture layers[2] = {GrTextureCreateSolidEx(TEAM_BASE_COLOR, TEAM_TEXTURE_FLAGS), TeamEmblemTexture(party)};
        TintTeamTexture(layers[0], color, TEAM_GROUND_BRIGHTNESS);
        if (layers[1])
            TintTeamTexture(layers[1], color, TEAM_EMBLEM_BRIGHTNESS);
        HandleCloseSafe(m_material);
        // The layer count must match the emblem: with a null second texture only the ground is
        // passed as valid, and the second entry of TEAM_LAYER_OPS goes unused.
        m_material = GrMaterialCreate(layers[1] ? 2 : 1, layers, TEAM_LAYER_OPS, nullptr, nullptr, nullptr, 0, 0);
        // Our own texture handles end here, so the material has to hold what it needs by itself.
        // The second handle may be null, which HandleCloseSafe must accept.
        for (HGrTexture texture : layers)
            HandleCloseSafe(texture);
        FrameInvalidate(m_frameId);
    }

    // The order of the tests is the priority: checked wins over everything, hover included, and
    // the style that suppresses the pushed image is tested before the pushed state.
    uint32_t OverlayImage() const {
        bool hovered = FrameIsMouseOver(m_frameId);
        if (CtlBtnIsChecked(m_frameId))
            return IMAGE_CHECKED;
        if (FrameTestStyles(m_frameId, STYLE_NO_PUSHED_IMAGE))
            return hovered ? IMAGE_HOVER : IMAGE_PLAIN;
        if (CtlBtnIsPushed(m_frameId))
            return IMAGE_PUSHED;
        return hovered ? IMAGE_HOVER : IMAGE_PLAIN;
    }

    void Draw(const FrameMsgDraw& draw) const {
        MathRect client = draw.client, window = draw.window;
        if (CtlBtnIsChecked(m_frameId)) {
            client = {client.x1 - CHECKED_GROWTH, client.y1 - CHECKED_GROWTH, client.x2 + CHECKED_GROWTH, client.y2 + CHECKED_GROWTH};
            window = {window.x1 - CHECKED_GROWTH, window.y1 - CHECKED_GROWTH, window.x2 + CHECKED_GROWTH, window.y2 + CHECKED_GROWTH};
        }
        // The shift binds tighter than the mask, so this tests bit 0; the overlay tests bit 1 and
        // the highlight bit 8, which is 256. Layers that are still valid are left alone.
        if (draw.invalidLayers & 1u << LAYER_BASE) {
            // A new-window button ignores m_material. A team button that has not had its party set
            // yet has no material and gets no base picture, just the overlay.
            if (NewWindow())
                FrameContentAddImageListImage(m_frameId, client, s_btnImageList,
                                              CtlBtnIsPushed(m_frameId) ? IMAGE_NEW_WINDOW_PUSHED : IMAGE_NEW_WINDOW,
                                              LAYER_BASE, nullptr);
            else if (m_material)
                // The art's picture is upside down to the frame's upward y.
                FrameContentAddMaterial(m_frameId, client, m_material, Vec2{1, -1}, Vec2{0, 1}, LAYER_BASE, nullptr);
        }
        if (draw.invalidLayers & 1u << LAYER_OVERLAY)
            FrameContentAddImageListImage(m_frameId, window, s_btnImageList, OverlayImage(), LAYER_OVERLAY, nullptr);
        if ((draw.invalidLayers & 1u << OBSERVE_BUTTON_LAYER_HIGHLIGHT) && FrameIsMouseOver(m_frameId))
            FrameContentAddImageListImage(m_frameId, window, s_observeButtonHighlightImageList, 0, OBSERVE_BUTTON_LAYER_HIGHLIGHT, nullptr);
    }

    HGrMaterial m_material = nullptr;
};

// Pairs each list handle with its art description. A new class-wide list has to be entered here as
// well as declared above.
const PtArtClassList TEAM_BUTTON_LISTS[] = {
    {&s_btnImageList, &ART_TEAM_BUTTONS, "!s_btnImageList", "s_btnImageList"},
    {&s_observeButtonHighlightImageList, &PT_ART_HIGHLIGHT, "!s_observeButtonHighlightImageList", "s_observeButtonHighlightImageList"},
};

}  // namespace

uint32_t PtObserveButtonProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Messages that PtArtClassMessage takes for the shared lists end here and do not reach a
    // button instance.
    if (PtArtClassMessage(hdr->msgId, TEAM_BUTTON_LISTS))
        return 0;
    switch (hdr->msgId) {
    // The style bit is added before the query is passed on, so the classes below already see it.
    case FRAME_MSG_BASE_QUERY:
        *static_cast<FrameBaseQuery*>(data)->style |= CTLBTN_STYLE_NO_GLYPH;
        return CtlInstanceProc<PtObserveButton, CtlBtnProc>(hdr, data, result);
    default: return CtlInstanceProc<PtObserveButton, CtlBtnProc>(hdr, data, result);
    }
}
