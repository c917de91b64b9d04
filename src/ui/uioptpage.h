// What the pages of the options dialog share: a control-instance object that lays its children
// out in rows and columns, re-lays them out once on the next frame when a child's size changes,
// and makes the labels, check boxes, sliders and drop lists every page is built of. A page
// derives from it and supplies its building, its layout and its handling of changes; its class
// is CtlInstanceProc<page>.
#pragma once

#include <cstdint>

#include "engine/controls/ctl.h"
#include "engine/controls/ctllayout.h"
#include "engine/frame/frame.h"

// The style of a page's labels and the gap between the items of its lists.
const uint32_t UI_OPT_LABEL_STYLE = 0x20000;
const float UI_OPT_ITEM_GAP = 3;

class UiOptPage : public CtlInstance {
public:
    void OnCreate(void* createParam) override;
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t* answer) override;

protected:
    // Children below `codeLimit` that report a new size (notification 4) ask for one relayout.
    explicit UiOptPage(uint32_t codeLimit) : m_relayoutCodeLimit(codeLimit) {}

    // Makes the children and sets them from the current settings.
    virtual void Build() = 0;
    // Describes where the children sit, into the emptied m_layout.
    virtual void BuildLayout() = 0;
    // A notification of a child.
    virtual void OnChange(const FrameNotifyRecord& note) = 0;
    // A message the page looks at before the shared handling, which every message goes on to.
    virtual void OnPageMessage(const FrameMsgHdr* hdr, void* data) { (void)hdr, (void)data; }

    // Rebuilds the layout and lays the page out again.
    void Relayout();

    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    uint32_t AddText(uint32_t code, uint32_t style, const wchar_t* codedText, const wchar_t* name = nullptr);
    uint32_t AddLabel(uint32_t code, uint32_t style, uint32_t textId, const wchar_t* name = nullptr);
    uint32_t AddCheck(uint32_t code, uint32_t style, uint32_t textId, bool checked, const wchar_t* name = nullptr);
    uint32_t AddSlider(uint32_t code, int32_t min, int32_t max, const wchar_t* name = nullptr);
    uint32_t AddDropList(uint32_t code, const wchar_t* name = nullptr);

    // Selects the item whose value is `value`; answers false, leaving the list alone, when none is.
    static bool SelectByValue(uint32_t dropList, uint32_t value);

    Ui::CLayout m_layout;

private:
    bool Measure(const FrameMsgMeasure& measure, uint32_t* answer);

    uint32_t m_relayoutCodeLimit;
    bool m_relayoutPending = false;
};
