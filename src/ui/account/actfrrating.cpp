// The game-rating notice of the login screen (actlogin.h), shown in territory 1 only.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "engine/controls/ctlimg.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frimglist.h"
#include "engine/gr/grmaterial.h"
#include "engine/gr/grtexture.h"
#include "engine/text/text.h"
#include "ui/account/actint.h"
#include "ui/account/actlogin.h"

namespace {

const int32_t RATED_TERRITORY = 1;
const uint32_t RATING_ART = 106033;
const uint32_t RATING_IMAGES = 18;
const uint32_t RATING_IMAGE = 2;
const uint32_t RATING_TEXT = 73187;
const uint32_t RATING_TEXT_STYLE = 0x4000;
const uint32_t RATING_TEXT_TEXT_STYLE = 7;
const uint32_t ART_TEX_OP = 7;
// The 18 ratings, 19 x 7 each and three to a row, fill the art's upper part; the reasons stand
// below them.
const Vec2 ART_SIZE = {64, 64};
// The 18 ratings take six rows of 7, which is 42, so the reasons start at y 42 and their height of
// 22 reaches the art's lower edge at 64.
const Vec2 REASONS_OFFSET = {0, 42};
const Vec2 REASONS_SIZE = {64, 22};
const MathRect BORDER_GROWTH = {3, 12, 3, 5};
const MathRect REASONS_MARGINS = {9, 10, 9, 3};

void ArtName(uint32_t art, wchar_t (&name)[FILE_ID_NAME_CHARS]) {
    FileMakeIdName(art, name);
}

// Creates the three children without looking for existing ones, so the caller must have removed
// any earlier notice. The handles made here are closed here, each after the call that uses it.
void BuildRating(uint32_t frame) {
    wchar_t art[FILE_ID_NAME_CHARS];
    ArtName(RATING_ART, art);
    HFrameImageList list = FrameImageListCreate(0, ART_TEX_OP, 0, Coord2u(19, 7), Coord2u(64, 64), art, RATING_IMAGES);
    CtlImageListImage image = {list, RATING_IMAGE};
    uint32_t rating = FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_RATING, CtlImageListProc, &image, L"RatingKorea");
    HandleCloseSafe(list);
    // Marks the notice with its territory; ActFrLoginUpdateRating reads this to tell whether the
    // notice already fits.
    FrameSetUserData(rating, uintptr_t(RATED_TERRITORY));
    uint32_t reasons =
        FrameCreate(frame, 0, ACT_FR_LOGIN_CHILD_RATING_REASONS, CtlImgProc, nullptr, L"RatingKoreaReason");
    // Pushed on top of the image class, so the border and margins are added while FrameDefProc
    // passes the other messages on.
    FramePushClass(reasons, ActFrLoginRatingBorderProc, 0);
    HGrTexture texture = GrTextureCreateFromFile(art, 0);
    const uint32_t texOp = ART_TEX_OP, texFlags = 0;
    // If the art cannot be loaded the material stays null, and the reasons frame is still created
    // and given its size.
    HGrMaterial material = texture ? GrMaterialCreate(1, &texture, &texOp, &texFlags, nullptr, nullptr, 0, 0) : nullptr;
    HandleCloseSafe(texture);
    CtlImgSetImage(reasons, material, REASONS_SIZE, REASONS_SIZE, REASONS_OFFSET);
    HandleCloseSafe(material);
    uint32_t text = FrameCreate(frame, RATING_TEXT_STYLE, ACT_FR_LOGIN_CHILD_RATING_TEXT, CtlTextProc, nullptr,
                                L"RatingKoreaTxt");
    CtlTextSetCodedText(text, TextEncode(RATING_TEXT));
    CtlTextSetTextStyle(text, RATING_TEXT_TEXT_STYLE);
}

}  // namespace

// Only the rating frame carries the territory mark, so it answers for all three children. With the
// notice up, territory 1 returns early; territory 2 does not match, removes the three and builds
// nothing.
void ActFrLoginUpdateRating(uint32_t frame, int32_t territory) {
    uint32_t rating = FrameGetChild(frame, ACT_FR_LOGIN_CHILD_RATING);
    if (rating && FrameGetUserData(rating) == uintptr_t(territory))
        return;
    // Each child is tested by itself, so this also works when none exists, as on the first report.
    for (uint32_t code : {ACT_FR_LOGIN_CHILD_RATING, ACT_FR_LOGIN_CHILD_RATING_REASONS, ACT_FR_LOGIN_CHILD_RATING_TEXT}) {
        if (uint32_t child = FrameGetChild(frame, code))
            FrameDestroy(child);
    }
    if (territory == RATED_TERRITORY)
        BuildRating(frame);
}

uint32_t ActFrLoginRatingBorderProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_DRAWN: {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        if (draw.invalidLayers & 0x1) {
            // Grows the window outwards on each side by its own amount: a window of 0, 0, 64, 22
            // gives a border of -3, -12, 67, 27.
            MathRect rect = {draw.window.x1 - BORDER_GROWTH.x1, draw.window.y1 - BORDER_GROWTH.y1,
                             draw.window.x2 + BORDER_GROWTH.x2, draw.window.y2 + BORDER_GROWTH.y2};
            wchar_t art[FILE_ID_NAME_CHARS];
            ArtName(ACT_BORDER_ART, art);
            FrameContentAddArtBorder(hdr->frameId, rect, art, FrameArtDims{128, 128}, ART_TEX_OP, 0, 0, nullptr);
        }
        break;
    }
    // Returns at once, so that the default handling cannot replace these margins.
    case FRAME_MSG_NC_MARGINS: *static_cast<MathRect*>(result) = REASONS_MARGINS; return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
