// The factory tooltip of uictltip.h.
#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "ui/uictltip.h"
#include "ui/uictltipint.h"

namespace {

// Null until a create has stored its content, and again once destroy has cleared the slot.
UiTipContent* ContentOf(const FrameMsgHdr* hdr) {
    return hdr->param ? static_cast<UiTipContent*>(*hdr->param) : nullptr;
}

// Builds the content through the record's factory and keeps it in the frame's param slot. With no
// record, factory or content it returns early: the slot stays null, and no text is created or
// message subscribed.
void FactoryCreate(const FrameMsgHdr* hdr, void* data) {
    ASSERT_MSG(!*hdr->param, "!obj");
    // `data` points to the create parameter, itself a pointer, hence the double indirection.
    const auto* record = *static_cast<const UiTipFactoryRecord* const*>(data);
    ASSERT_MSG(record, "msg.createParam");
    ASSERT_MSG(record && record->factory, "createParam.factory");
    if (!record || !record->factory)
        return;
    UiTipContent* content = record->factory(record);
    ASSERT_MSG(content, "content");
    if (!content)
        return;
    *hdr->param = content;
    IUiTipCreateText(hdr->frameId, content->Text());
    TArray<uint32_t> msgIds;
    content->Messages(&msgIds);
    for (uint32_t msgId : msgIds)
        FrameSubscribe(hdr->frameId, msgId);
}

}  // namespace

uint32_t UiTipFactoryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    switch (hdr->msgId) {
    case FRAME_MSG_BASE_QUERY:
        static_cast<FrameBaseQuery*>(data)->baseProc = UiCtlTipProc;
        return 0;
    case FRAME_MSG_CREATE:
        FactoryCreate(hdr, data);
        return 0;
    case FRAME_MSG_DESTROY:
        // The frame owns its content, so it ends here; clearing the slot keeps ContentOf from
        // returning the deleted object.
        MemDeleteObject(ContentOf(hdr));
        *hdr->param = nullptr;
        return 0;
    case FRAME_MSG_MEASURE:
        IUiTipMeasure(hdr, *static_cast<const FrameMsgMeasure*>(data));
        return 0;
    default:
        break;
    }
    // Create, destroy and measure never reach the content. A true OnMessage refreshes the shown
    // text, but the message still goes on to FrameDefProc, whose value is returned.
    UiTipContent* content = ContentOf(hdr);
    if (hdr->frameId && content && content->OnMessage(hdr, data, result))
        IUiTipSetText(hdr->frameId, content->Text());
    return FrameDefProc(hdr, data, result);
}
