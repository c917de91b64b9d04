// The frame procedure of a short sprite effect (gmsprite.h): the effect's record lives from the
// frame's creation to its destruction, its model is the frame's content, the effect takes no
// mouse input and is advanced on every render until it destroys its own frame.
#pragma once

#include <cstdint>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/mem.h"
#include "engine/frame/frame.h"
#include "engine/frame/frcontent.h"
#include "engine/frame/frinput.h"
#include "engine/gr/grmodel.h"

// The content layer effects draw on.
const uint32_t GM_SPRITE_EFFECT_LAYER = 4;

// What every effect record holds; the effect's own record derives from it.
struct GmSpriteEffect {
    uint32_t frameId = 0;
    HGrModel model = nullptr;
};

// `Init` makes the record's model from the frame's create parameter; `Advance` moves the effect on
// by a render's seconds and returns false once it has destroyed the frame.
template <typename T, void (*Init)(T* effect, const void* createParam), bool (*Advance)(T* effect, float seconds)>
uint32_t GmSpriteEffectProc(const FrameMsgHdr* hdr, void* data, void* result) {
    // Some toolkit messages reach the procedure without the record slot.
    T* effect = hdr->param ? static_cast<T*>(*hdr->param) : nullptr;
    switch (hdr->msgId) {
    case FRAME_MSG_CREATE:
        ASSERT_MSG(!effect, "!obj");
        effect = MemNewObject<T>(__FILE__, __LINE__);
        effect->frameId = hdr->frameId;
        *hdr->param = effect;
        Init(effect, *static_cast<void**>(data));
        FrameSetMouseFlags(hdr->frameId, 0, ~0u);
        FrameSubscribe(hdr->frameId, FRAME_MSG_RENDER);
        break;
    case FRAME_MSG_DESTROY:
        if (effect) {
            HandleCloseSafe(effect->model);
            MemDeleteObject(effect);
            *hdr->param = nullptr;
        }
        break;
    case FRAME_MSG_DRAWN:
        if (effect && effect->model)
            FrameContentSetModels(hdr->frameId, 1, &effect->model, GM_SPRITE_EFFECT_LAYER);
        return 0;
    case FRAME_MSG_RENDER:
        if (effect && data && !Advance(effect, *static_cast<const float*>(data)))
            return 0;
        break;
    default: break;
    }
    return FrameDefProc(hdr, data, result);
}
