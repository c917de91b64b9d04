// The vendor pages that take one of the player's own items, the sell and the customize page: the
// player's items in the player inventory list, the selected one in a detail row, the action
// button, Exit and a help line. The page of each kind gives its texts, its rows, its filter and
// its action.
#pragma once

#include <cstdint>

#include "engine/text/text.h"
#include "ui/game/vendor/vnpage.h"
#include "ui/game/vendor/vnplayerinventory.h"

enum VnInventoryPageChild : uint32_t {
    VN_INVENTORY_PAGE_CHILD_EXIT = 0,
    VN_INVENTORY_PAGE_CHILD_ACTION = 1,
    VN_INVENTORY_PAGE_CHILD_DETAIL = 2,
    VN_INVENTORY_PAGE_CHILD_INVENTORY = 3,
    VN_INVENTORY_PAGE_CHILD_HELP = 4,
    VN_INVENTORY_PAGE_CHILD_ERROR = 5,
};

// What a kind's page shows: the action's caption, the help text, the rows' procedure, the bag
// selector's style and the filter of the list, and the page's form.
struct VnInventoryPageLook {
    TextId actionText;
    TextId helpText;
    FrameProc rowProc;
    uint32_t bagSelectStyle;
    VnPlayerInventoryFilter filter;
    const wchar_t* form;
};

class VnInventoryPage : public VnPage {
public:
    VnInventoryPage(uint32_t kind, uint32_t doneSound)
        : VnPage(kind, VN_INVENTORY_PAGE_CHILD_ERROR, VN_INVENTORY_PAGE_CHILD_ACTION, doneSound) {}

    void OnChildNotify(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

protected:
    void BuildInventoryPage(const VnInventoryPageLook& look);
    // The action button was pressed with an item selected and no request outstanding.
    virtual void OnAction() = 0;
    // The selection changed (0: none); the detail row shows the item already.
    virtual void OnSelected(uint32_t itemId) = 0;
    // A notification of a child the shared page does not know.
    virtual void OnOtherChild(const FrameNotifyRecord&) {}

    uint32_t SelectedItem() const { return m_selectedItemId; }

private:
    void OnInventoryNotify(const FrameNotifyRecord& note);

    uint32_t m_selectedItemId = 0;
};
