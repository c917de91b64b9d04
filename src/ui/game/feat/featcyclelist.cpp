// FeatCycleListProc of featint.h: a period's header and the rows of its ranked entries.
#include "base/rtl/assertion.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/text/text.h"
#include "ui/game/feat/featboard.h"
#include "ui/game/feat/featentryfields.h"
#include "ui/game/feat/featint.h"
#include "ui/uictlskins.h"

namespace {

// Stacks a header text above a frame list for one period. The period arrives as the creation
// parameter and chooses the header; it is not kept, so the owner must send the right entries. The
// owner clears the list and then adds entries one message at a time, and each becomes a row made
// by FeatEntryProc. Layout and measuring walk the two children in the same order.
const uint32_t HEADER_STYLE = 0x24300;
const uint32_t LIST_STYLE = 0x4300;
const uint32_t HEADER_TEXTS[FEAT_PERIODS] = {32232, 32233, 58891};
// Shared by layout and measuring so that the measured height matches the placed one.
const uint32_t PLACE_ROW = FRAME_PLACE_TOP | FRAME_PLACE_FILL_WIDTH | FRAME_PLACE_TAKE_HEIGHT;

class FeatCycleList : public CtlInstance {
public:
    void OnCreate(void* createParam) override {
        ASSERT_MSG(createParam, "msg.createParam");
        // The value is copied out at once, because the pointer may lead to a variable of the
        // caller.
        const uint32_t period = *static_cast<const uint32_t*>(createParam);
        // Must hold before the period indexes HEADER_TEXTS below.
        ASSERT_MSG(period < FEAT_PERIODS, "period < FEAT_PERIODS");
        const uint32_t header = FrameCreate(m_frameId, HEADER_STYLE, FEAT_CYCLE_CHILD_HEADER, UiCtlHeaderTextProc,
                                            nullptr, nullptr);
        CtlTextSetCodedText(header, TextEncode(HEADER_TEXTS[period]));
        FrameCreate(m_frameId, LIST_STYLE, FEAT_CYCLE_CHILD_LIST, CtlFrameListProc, nullptr, nullptr);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t*) override {
        switch (hdr->msgId) {
        case FEAT_CYCLE_MSG_ADD: {
            const auto* entry = static_cast<const MissionCliFeatEntry*>(data);
            // The rank is the item's code, by which a row is found later. The entry's pointer is
            // handed to the row as its creation parameter.
            CtlFrameListAddItem(List(), 0, FeatEntryRank(*entry), FeatEntryProc, const_cast<MissionCliFeatEntry*>(entry));
            return true;
        }
        case FEAT_CYCLE_MSG_CLEAR: CtlFrameListClear(List()); return true;
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            // The first placement takes the header's height off these margins, which leaves the
            // list to start below it.
            MathRect margins = {0, 0, layout.clientWidth, layout.clientHeight};
            for (uint32_t code : {FEAT_CYCLE_CHILD_HEADER, FEAT_CYCLE_CHILD_LIST})
                FrameMarginsPlace(FrameGetChild(m_frameId, code), PLACE_ROW, &margins, nullptr);
            return false;
        }
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            MathRect margins = {0, 0, measure.availWidth, measure.availHeight};
            // Both heights add up in the result: the header comes first here too.
            for (uint32_t code : {FEAT_CYCLE_CHILD_HEADER, FEAT_CYCLE_CHILD_LIST})
                FrameMarginsAdd(FrameGetChild(m_frameId, code), PLACE_ROW, &margins, measure.result, nullptr);
            return true;
        }
        default: return false;
        }
    }

private:
    // Looked up by code at each use, so no frame id is stored that could outlive its frame.
    uint32_t List() const { return FrameGetChild(m_frameId, FEAT_CYCLE_CHILD_LIST); }
};

}  // namespace

uint32_t FeatCycleListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FeatCycleList>(hdr, data, result);
}
