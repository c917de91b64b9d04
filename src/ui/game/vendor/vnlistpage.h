// The vendor pages that list items for one action, the buy and the crafting page: the items in a
// list, the selected one in a detail row, the carried gold, the action button and Exit. The page
// of each kind gives its texts, its rows and its action.
#pragma once

#include <cstdint>

#include "engine/text/text.h"
#include "ui/game/vendor/vnpage.h"

enum VnListPageChild : uint32_t {
    VN_LIST_PAGE_CHILD_ACTION = 0,
    VN_LIST_PAGE_CHILD_EXIT = 1,
    VN_LIST_PAGE_CHILD_LIST = 2,
    VN_LIST_PAGE_CHILD_GOLD = 3,
    VN_LIST_PAGE_CHILD_DETAIL = 4,
    VN_LIST_PAGE_CHILD_HELP = 5,
    VN_LIST_PAGE_CHILD_GOLD_LABEL = 6,
    VN_LIST_PAGE_CHILD_ERROR = 7,
};

// What a kind's page shows: the action's caption, the help text and its style, the rows' procedure
// and the page's form.
struct VnListPageLook {
    TextId actionText;
    TextId helpText;
    uint32_t helpStyle;
    FrameProc rowProc;
    const wchar_t* form;
};

class VnListPage : public VnPage {
public:
    VnListPage(uint32_t kind, uint32_t doneSound)
        : VnPage(kind, VN_LIST_PAGE_CHILD_ERROR, VN_LIST_PAGE_CHILD_ACTION, doneSound) {}

    void OnChildNotify(void* data) override;
    void OnLayout(void* data) override;
    void OnMeasure(void* data) override;

protected:
    // Makes the children and one row per item, in the offer's order, keyed by item id.
    void BuildListPage(const VnListPageLook& look, uint32_t count, const uint32_t* items);
    // The action button was pressed.
    virtual void OnAction() = 0;
    // A row's notification the page itself does not know (`out`: the notification's out pointer).
    virtual void OnRowQuery(uint32_t, uintptr_t) {}

    uint32_t List() const;
    // The detail row's item (0 for none) and the quantity chosen there.
    uint32_t DetailItem() const;
    uint32_t DetailQuantity() const;

private:
    void OnListNotify(const FrameNotifyRecord& note);
};
