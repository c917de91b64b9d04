// The appearance page of crappearance.h.
#include "ui/game/charcreate/crappearance.h"

#include "base/rtl/mem.h"
#include "engine/frame/frform.h"
#include "engine/frame/frinput.h"
#include "ui/game/charcreate/crappearancepick.h"
#include "ui/game/charcreate/crcontext.h"
#include "ui/game/charcreate/crwizardparts.h"
#include "ui/uiforms.h"

namespace {

// What differs from list to list when the page makes its children. CreateAppearance copies the
// three numbers into a CharCreatePickParam and uses the name as the frame's name.
struct ListRow {
    const wchar_t* name;
    uint32_t property;
    uint32_t dollView;
    uint32_t label;
};

// The index is the child code from the header, so the rows must keep that order: row 3 is the skin
// list, whose property number is 7.
const ListRow LISTS[CHAR_CREATE_APPEARANCE_LISTS] = {
    {L"HairStyle", 2, 5, 415},
    {L"HairColor", 1, 5, 416},
    {L"FaceType", 0, 4, 419},
    {L"SkinColor", 7, 3, 417},
};
// The lists are made in this order.
const uint32_t CREATION_ORDER[] = {CHAR_CREATE_APPEARANCE_SKIN, CHAR_CREATE_APPEARANCE_HAIR_STYLE,
                                   CHAR_CREATE_APPEARANCE_HAIR_COLOR, CHAR_CREATE_APPEARANCE_FACE};
const uint32_t LIST_STYLE = 256;
const float MARGIN = 20;
const float TOP_GAP = 36;
const float LIST_GAP = 40;

// Allocated on create, kept in the frame's param slot and freed on destroy. The context belongs to
// the creator of the page.
struct AppearancePage {
    CharCreateContext* context;
    uint32_t frameId;
};

void Open(uint32_t list, bool open) {
    uint32_t flag = open ? 1 : 0;
    FrameSendMessage(list, CHAR_CREATE_PICK_MSG_OPEN, &flag, nullptr);
}

// The lists must exist before the form is loaded, their layout is invalidated and the first of
// them is opened, since those later steps work on the children.
void CreateAppearance(const FrameMsgHdr* hdr, CharCreateContext* context) {
    AppearancePage* page = MemNewObject<AppearancePage>(__FILE__, __LINE__);
    *page = AppearancePage{context, hdr->frameId};
    *hdr->param = page;
    for (uint32_t code : CREATION_ORDER) {
        const ListRow& row = LISTS[code];
        // The parameter lives for one turn of the loop, so a list has to take what it needs from
        // it while it is being created.
        CharCreatePickParam param = {context, row.property, row.dollView, row.label};
        FrameCreate(hdr->frameId, LIST_STYLE, code, CharCreatePickProc, &param, row.name);
    }
    FrameLoadForm(hdr->frameId, UI_FORM_CHAR_CREATE_APPEARANCE_GROUP);
    for (uint32_t msgId : {CHAR_CREATE_MSG_SEX, CHAR_CREATE_MSG_PROFESSION, FRAME_MSG_POINTED})
        FrameSubscribe(hdr->frameId, msgId);
    for (uint32_t code = 0; code < CHAR_CREATE_APPEARANCE_LISTS; ++code)
        FrameInvalidateLayout(FrameGetChild(hdr->frameId, code));
    Open(FrameGetChild(hdr->frameId, CHAR_CREATE_APPEARANCE_HAIR_STYLE), true);
}

// One column at `x`: the upper list 36 below the page's top, the lower one 40 below it; placed
// only when both exist.
void PlaceColumn(uint32_t upper, uint32_t lower, float x, float height) {
    if (!upper || !lower)
        return;
    Vec2 upperSize = CharCreateMeasured(upper), lowerSize = CharCreateMeasured(lower);
    // Positions name a frame's lower edge and y grows upward. In a page 768 high, an upper list
    // 100 high gets y 632 and its top edge at 732; a lower list 60 high gets y 532, its top edge
    // 40 beneath the upper one.
    float upperY = height - upperSize.y - TOP_GAP;
    FrameSetRect(upper, Vec2{x, upperY}, upperSize);
    FrameSetRect(lower, Vec2{x, upperY - lowerSize.y - LIST_GAP}, lowerSize);
}

void LayOutAppearance(uint32_t frameId, float width, float height) {
    uint32_t face = FrameGetChild(frameId, CHAR_CREATE_APPEARANCE_FACE);
    PlaceColumn(FrameGetChild(frameId, CHAR_CREATE_APPEARANCE_HAIR_STYLE),
                FrameGetChild(frameId, CHAR_CREATE_APPEARANCE_HAIR_COLOR), MARGIN, height);
    // The face list is measured before PlaceColumn can test it, hence the check here. Its width
    // sets x for the whole column: 308 wide in a page of 1024 gives 696, and the skin list starts
    // there too, whatever its own width.
    if (face)
        PlaceColumn(face, FrameGetChild(frameId, CHAR_CREATE_APPEARANCE_SKIN),
                    width - CharCreateMeasured(face).x - MARGIN, height);
}

void OnAppearancePointed(uint32_t frameId, uint32_t pointed) {
    // The list count is no valid child code, so it stands for no hit. Pointing outside the lists
    // then leaves the open one open.
    uint32_t hit = CHAR_CREATE_APPEARANCE_LISTS;
    for (uint32_t code = 0; code < CHAR_CREATE_APPEARANCE_LISTS; ++code) {
        // The ancestor test lets a preview or label inside a list count as the list itself.
        if (FrameIsAncestor(FrameGetChild(frameId, code), pointed))
            hit = code;
    }
    if (hit == CHAR_CREATE_APPEARANCE_LISTS)
        return;
    for (uint32_t code = 0; code < CHAR_CREATE_APPEARANCE_LISTS; ++code)
        Open(FrameGetChild(frameId, code), code == hit);
}

}  // namespace

uint32_t CharCreateAppearanceProc(const FrameMsgHdr* hdr, void* data, void* result) {
    AppearancePage* page = hdr->param ? static_cast<AppearancePage*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        // On create, data points to the create parameter, which is itself the context pointer,
        // hence the double indirection.
        CreateAppearance(hdr, *static_cast<CharCreateContext* const*>(data));
        break;
    case FRAME_MSG_DESTROY:
        MemDeleteObject(page);
        *hdr->param = nullptr;
        break;
    case FRAME_MSG_LAYOUT: {
        const FrameMsgLayout& layout = *static_cast<const FrameMsgLayout*>(data);
        LayOutAppearance(hdr->frameId, layout.clientWidth, layout.clientHeight);
        return 0;
    }
    case FRAME_MSG_POINTED:
        OnAppearancePointed(hdr->frameId, static_cast<const FrameMsgPointed*>(data)->newId);
        break;
    // Neither message changes which list is open; the next layout measures the lists again and
    // places them anew.
    case CHAR_CREATE_MSG_SEX:
    case CHAR_CREATE_MSG_PROFESSION: FrameInvalidateLayout(hdr->frameId); return 0;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
