// The tabard control of uitabard.h.
#include "ui/uitabard.h"

#include <algorithm>

#include "base/rtl/handle.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"
#include "engine/gr/grtransform.h"
#include "ui/uictlbase.h"
#include "ui/uitabardregistry.h"

namespace {

const uint32_t CONTENT_LAYER = 5;
const float MAX_WIDTH = 64;
const uint32_t TEX_TRANSFORM = 0;
// Answers the registry id shown into a word: UiTabardTestGetId's door.
const uint32_t MSG_TEST_GET_ID = UI_TABARD_MSG_SHOW + 1;

// Owns at most one reference to a registry tabard, held in m_id. Showing another tabard or
// destroying the control gives the reference back, and 0 means there is none to give.
class TabardControl : public UiCtlBase {
public:
    void OnCreate(void* data) override {
        uint32_t frameId = ThisFrame();
        // The own-guild style wins over the create parameter, which is then ignored even when the
        // guild has no emblem.
        if (FrameTestStyles(frameId, UI_TABARD_STYLE_OWN_GUILD)) {
            FrameSubscribe(frameId, UI_MSG_GUILD_REFRESH);
            ShowOwnGuild();
        } else if (const auto* show = *static_cast<const UiTabardShow* const*>(data)) {
            Show(*show);
        }
        FrameSetMouseFlags(frameId, 0, 0xFFFFFFFF);
    }

    void OnDestroy() override {
        if (m_id)
            UiTabardRelease(m_id);
    }

    // Width leads, capped at MAX_WIDTH, and height is twice that unless too little is offered. An
    // offer of 200 x 300 gives 64 x 128; 100 x 100 first gives 64 x 128, which is too high, so
    // height becomes 100 and width 50.
    void OnMeasure(void* data) override {
        auto* measure = static_cast<FrameMsgMeasure*>(data);
        float width = std::min(measure->availWidth, MAX_WIDTH);
        float height = 2 * width;
        if (height > measure->availHeight) {
            height = measure->availHeight;
            width = height / 2;
        }
        *measure->result = Vec2{width, height};
    }

    void OnAfterDraw(void* data) override {
        const auto& draw = *static_cast<const FrameMsgDraw*>(data);
        // Content is added only when its own layer is being rebuilt; a redraw of other layers
        // leaves the existing quad alone.
        if (!(draw.invalidLayers & (1u << CONTENT_LAYER)) || !m_id)
            return;
        HGrMaterial material = UiTabardGetMaterial(m_id);
        if (!material)
            return;
        HGrModel model = nullptr;
        FrameContentAddMaterial(ThisFrame(), UiTabardFitRect(draw.client), material, Vec2{1, 1}, Vec2{0, 0},
                                CONTENT_LAYER, &model);
        // The handle from the registry is closed here whether or not a model came back, so it must
        // stay ahead of the early return below.
        HandleClose(material);
        if (!model)
            return;
        // The painted texture runs the other way up from the quad's texture coordinates.
        GrTransformPush(GR_TRANSFORM_TEXTURE0);
        GrTransformIdentity(GR_TRANSFORM_TEXTURE0);
        // Negates the second axis only: u stays as it is and v becomes -v.
        GrTransformMultiplyAxes(GR_TRANSFORM_TEXTURE0, GrAxis{1, 0, 0, 0}, GrAxis{0, -1, 0, 0}, GrAxis{0, 0, 1, 0});
        GrModelSetTexTransform0(model, TEX_TRANSFORM);
        // The model must take the matrix before this pop, which puts back the one that was current
        // before the push.
        GrTransformPop(GR_TRANSFORM_TEXTURE0, 1);
        HandleClose(model);
    }

    void Show(const UiTabardShow& show) {
        uint32_t frameId = ThisFrame();
        UiTabardDesc desc = {show.kind, 0, {}};
        // Copied into the description, so the caller's emblem need only live until this call
        // returns.
        if (show.emblem)
            desc.emblem = *show.emblem;
        else
            desc.flags |= UI_TABARD_FLAG_NO_EMBLEM;
        if (FrameTestStyles(frameId, UI_TABARD_STYLE_OVERLAY))
            desc.flags |= UI_TABARD_FLAG_OVERLAY;
        if (FrameTestStyles(frameId, UI_TABARD_STYLE_LOW_RES))
            desc.flags |= UI_TABARD_FLAG_LOW_RES;
        // Acquired before the old id is released: when the same tabard is shown again, its count
        // never falls to zero in between and the registry keeps it.
        uint32_t id = UiTabardAcquire(desc);
        if (m_id)
            UiTabardRelease(m_id);
        m_id = id;
        FrameInvalidate(frameId);
    }

    uint32_t Id() const { return m_id; }

    // With no emblem, Show is not called, so a control that has shown nothing yet keeps id 0 and
    // draws nothing.
    void ShowOwnGuild() {
        if (const GuildCliEmblem* emblem = GuildCliGuildGetEmblem(GuildCliGetPlayerGuild()))
            Show({0, emblem});
    }

private:
    uint32_t m_id = 0;
};

}  // namespace

uint32_t UiTabardProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // The control's own messages need a living instance, which the frame's parameter holds.
    // Creation, and whatever is not handled here, goes on to UiCtlInstance.
    if (hdr->param && *hdr->param) {
        auto* tabard = UiCtlInstanceFromParam<TabardControl>(hdr);
        switch (hdr->msgId) {
        case UI_TABARD_MSG_SHOW: tabard->Show(*static_cast<const UiTabardShow*>(data)); return 0;
        case UI_MSG_GUILD_REFRESH: tabard->ShowOwnGuild(); return 0;
        case MSG_TEST_GET_ID: *static_cast<uint32_t*>(data) = tabard->Id(); return 0;
        default: break;
        }
    }
    return UiCtlInstance<TabardControl>(hdr, data, result);
}

void UiTabardShowEmblem(uint32_t frameId, const UiTabardShow& show) {
    FrameSendMessage(frameId, UI_TABARD_MSG_SHOW, const_cast<UiTabardShow*>(&show), nullptr);
}

// A client of 100 x 100 is too wide, so width becomes 50 and the result is 25, 0, 75, 100. One of
// 40 x 200 is too high, so height becomes 80 and the result is 0, 60, 40, 140. A client without
// area comes back unchanged.
MathRect UiTabardFitRect(const MathRect& client) {
    float width = client.x2 - client.x1, height = client.y2 - client.y1;
    if (width <= 0 || height <= 0)
        return client;
    if (width > height / 2)
        width = height / 2;
    else
        height = width * 2;
    float x = (client.x1 + client.x2 - width) / 2, y = (client.y1 + client.y2 - height) / 2;
    return {x, y, x + width, y + height};
}

uint32_t UiTabardTestGetId(uint32_t frameId) {
    // Stays 0 when no instance answers the message.
    uint32_t id = 0;
    FrameSendMessage(frameId, MSG_TEST_GET_ID, &id, nullptr);
    return id;
}
