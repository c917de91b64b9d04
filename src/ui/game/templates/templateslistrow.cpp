// The folder and template rows of the template list (templateslistint.h).
#include <algorithm>

#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "client/account/accountcli.h"
#include "client/char/cli/chcliui.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctlimglist.h"
#include "engine/controls/ctltext.h"
#include "engine/frame/frinput.h"
#include "engine/frame/frtimer.h"
#include "engine/text/text.h"
#include "ui/game/controls/gmctlselection.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"
#include "ui/game/templates/templateslist.h"
#include "ui/game/templates/templateslistint.h"
#include "ui/game/templates/templatesrow.h"
#include "ui/game/templates/templatessummary.h"

namespace {

// Shows the folder and template rows of a template list and answers the list's questions about
// them. Row does what both kinds share (selection, presses, size, name colour) and hands all other
// messages to OnRowMessage of FolderRow or TemplateRow. A template row keeps a refused flag, which
// IsRefused works out from its template and target. The flag picks the name's colour and goes into
// the key that KeyOf builds for sorting. When the template, the target or the target's secondary
// professions change, Reassess works the flag out again and notifies the list only if it differs.
const float ROW_HEIGHT = 20;
// The name stands right of the icon's place.
const float NAME_LEFT = 20;
const float ICON_SIDE = 16;
const MathRect ROW_BORDERS = {1, 0, 1, 2};
// A narrow row has its tooltip beside it, at the right; a wide one at its left.
const float TIP_BESIDE_WIDTH = 250;
const uint32_t TIP_MODE_NARROW = FRAME_TIP_LOWER | FRAME_TIP_RIGHT;
const uint32_t TIP_MODE_WIDE = FRAME_TIP_LOWER | FRAME_TIP_LEFT;
const uint32_t TIP_CORNERS = FRAME_TIP_LOWER | FRAME_TIP_LEFT | FRAME_TIP_RIGHT | FRAME_TIP_UPPER;
const uint32_t NAME_COLOR = 0xFFF0F0F0;
const uint32_t NAME_COLOR_SELECTED = 0xFFFFEAB8;
const uint32_t NAME_COLOR_REFUSED = 0xFFA0A0A0;
const uint32_t NAME_COLOR_REFUSED_SELECTED = 0xFFB4B4B4;

// A template the target cannot take, or whose data cannot be read; nothing is refused without
// a target.
bool IsRefused(uint32_t templateId, uint32_t target) {
    if (!target)
        return false;
    // The party's membership lock plays no part here. The load dialog asks for it itself, so a row
    // can look acceptable while the load button is off.
    if (AccountCliTemplateGetType(templateId) == ACCOUNT_TEMPLATE_TYPE_SKILL) {
        AccountTemplateDataSkill data;
        // A failed read settles the answer at once, so the apply rules are never asked about data
        // that was not read.
        return !AccountCliTemplateGetSkill(templateId, &data, nullptr) ||
               !TemplatesSkillsCanApply(target, data, nullptr);
    }
    // Every type other than skill is read as equipment.
    AccountTemplateDataEquip data;
    return !AccountCliTemplateGetEquip(templateId, &data, nullptr) ||
           !TemplatesEquipmentCanApply(target, data, nullptr, nullptr);
}

// What both kinds of row do: the name in the colour of the row's state, the selection, the press
// that asks for it, and the size.
class Row : public CtlInstance {
public:
    bool OnMessage(const FrameMsgHdr* hdr, void* data, void* result, uint32_t*) override {
        switch (hdr->msgId) {
        case CTL_FRAMELIST_ITEM_DESELECTED:
            // The two selection messages must alternate, starting with SELECTED, since a new row
            // is unselected. A repeated one trips the assertion.
            ASSERT_MSG(m_selected, "m_selected");
            m_selected = false;
            ShowSelection();
            return true;
        case CTL_FRAMELIST_ITEM_SELECTED:
            ASSERT_MSG(!m_selected, "!m_selected");
            m_selected = true;
            ShowSelection();
            return true;
        case FRAME_MSG_MOUSE_OVER:
            FrameSendMessage(Child(TEMPLATES_ROW_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_HIGHLIGHT, data, nullptr);
            return false;
        case FRAME_MSG_NC_MARGINS:
            *static_cast<MathRect*>(result) = ROW_BORDERS;
            return true;
        case FRAME_MSG_MOUSE_DOWN:
            // The selection is asked for before the activation is announced, because the load
            // dialog acts on the list's current selection and not on a row named by the
            // notification.
            FrameNotify(m_frameId, CTL_FRAMELIST_ITEM_NOTIFY_SELECT_ME, 0, nullptr);
            if (static_cast<const FrameMsgMouse*>(data)->doubleClick & 1)
                FrameNotify(m_frameId, ITEMPLATES_ROW_NOTIFY_ACTIVATE, 0, nullptr);
            return true;
        case FRAME_MSG_MEASURE: {
            const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
            Vec2 name = {0, 0};
            // The name is measured in the width left beside the icon, never below 0. With 200
            // available it gets 180; if it then measures 90 x 15, the row answers 110 x 20, as
            // ROW_HEIGHT is the least height.
            FrameMeasure(&name, Name(), Vec2{std::max(measure.availWidth - NAME_LEFT, 0.0f), measure.availHeight});
            *measure.result = Vec2{name.x + NAME_LEFT, std::max(name.y, ROW_HEIGHT)};
            return true;
        }
        case FRAME_MSG_LAYOUT: {
            const auto& layout = *static_cast<const FrameMsgLayout*>(data);
            FrameSetRect(Name(), Vec2{NAME_LEFT, 0},
                         Vec2{std::max(layout.clientWidth - NAME_LEFT, 0.0f), layout.clientHeight});
            // The icon is centred vertically: in a client height of 20 its top is at (20 - 16) / 2
            // = 2.
            FrameSetRect(Child(TEMPLATES_ROW_CHILD_ICON), Vec2{0, (layout.clientHeight - ICON_SIDE) / 2},
                         Vec2{ICON_SIDE, ICON_SIDE});
            FrameSetRect(Child(TEMPLATES_ROW_CHILD_HIGHLIGHT), Vec2{0, 0},
                         Vec2{layout.clientWidth, layout.clientHeight});
            // Runs after the children are placed on every layout, so an override must itself
            // notice when nothing has changed for it.
            OnWidth();
            return false;
        }
        default:
            return OnRowMessage(hdr, data, result);
        }
    }

protected:
    // Receives each message that OnMessage has no case for, including those the derived row
    // subscribed to.
    virtual bool OnRowMessage(const FrameMsgHdr* hdr, void* data, void* result) = 0;
    // Read from the derived row's state each time the colour is shown, the first time while
    // CreateChildren runs. Whatever it depends on must therefore be set before CreateChildren is
    // called.
    virtual uint32_t NameColor() const = 0;
    // The row was laid out at a new size.
    virtual void OnWidth() {}

    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }

    // The highlight behind, the icon at the left, the name right of it; none of them takes the
    // presses, which select the row.
    void CreateChildren(uint32_t icon, const wchar_t* name) {
        const uint32_t highlight =
            FrameCreate(m_frameId, 0, TEMPLATES_ROW_CHILD_HIGHLIGHT, GmCtlSelectionProc, nullptr, nullptr);
        // Depth -1 puts the highlight behind its siblings, which cover the same area.
        FrameSetDepth(highlight, -1);
        CtlImageListImage image = {ITemplatesRowIcons(), icon};
        const uint32_t iconFrame =
            FrameCreate(m_frameId, 0, TEMPLATES_ROW_CHILD_ICON, CtlImageListProc, &image, nullptr);
        FrameSetMouseFlags(iconFrame, 0, ~0u);
        CreateName(name);
    }

private:
    // The row's name as a literal; a name no literal can carry shows empty.
    void CreateName(const wchar_t* name) {
        const uint32_t text = FrameCreate(m_frameId, 0, TEMPLATES_ROW_CHILD_NAME, CtlTextProc, nullptr, nullptr);
        // The row takes the presses.
        FrameSetMouseFlags(text, 0, ~0u);
        if (TextLiteralUnfit(name))
            LogMsg(TEMPLATES_LOG_WARNING, "Templates: a stored name a text cannot carry is shown empty");
        else
            CtlTextSetCodedText(text, TextEncodeArgs(TEMPLATES_TEXT_LITERAL, TEXT_PARAM_STR1, name, TEXT_PARAM_END));
        // The colour is set even when the name was left empty.
        ShowNameColor();
    }

    void ShowSelection() const {
        // The flag travels in the data pointer itself, 1 for selected and 0 for not, so m_selected
        // must be updated before this call.
        FrameSendMessage(Child(TEMPLATES_ROW_CHILD_HIGHLIGHT), GM_CTL_SELECTION_MSG_PRESSED,
                         reinterpret_cast<void*>(uintptr_t(m_selected)), nullptr);
        ShowNameColor();
    }

protected:
    void ShowNameColor() const {
        // Without a name child there is nothing to colour.
        if (const uint32_t name = Name())
            CtlTextSetColor(name, NameColor());
    }

    // Changed only by the list's selection messages. A press merely asks for the selection and
    // leaves this as it is.
    bool m_selected = false;

private:
    uint32_t Name() const { return Child(TEMPLATES_ROW_CHILD_NAME); }
};

class FolderRow : public Row {
public:
    void OnCreate(void* createParam) override {
        // The id is the pointer's own value and not something it points to, so a null parameter
        // means folder 0, the parent row.
        m_dirId = uint32_t(reinterpret_cast<uintptr_t>(createParam));
        CreateChildren(m_dirId ? TEMPLATES_ROW_ICON_FOLDER : TEMPLATES_ROW_ICON_PARENT,
                       m_dirId ? AccountCliTemplateDirGetPath(m_dirId) : L"..");
    }

private:
    uint32_t NameColor() const override { return m_selected ? NAME_COLOR_SELECTED : NAME_COLOR; }

    bool OnRowMessage(const FrameMsgHdr* hdr, void*, void* result) override {
        switch (hdr->msgId) {
        case ITEMPLATES_ROW_MSG_IS_FOLDER:
            *static_cast<uint32_t*>(result) = 1;
            return true;
        // The same choice as at creation: the parent row is called \"..\" and any other folder
        // answers with its path, fetched anew on each request.
        case ITEMPLATES_ROW_MSG_GET_NAME:
            *static_cast<const wchar_t**>(result) = m_dirId ? AccountCliTemplateDirGetPath(m_dirId) : L"..";
            return true;
        default:
            return false;
        }
    }

    uint32_t m_dirId = 0;
};

class TemplateRow : public Row {
public:
    void OnCreate(void* createParam) override {
        // Here the parameter does point to a structure. Both of its fields are copied, so the row
        // does not need it after creation.
        const auto& create = *static_cast<const ITemplatesTemplateRowCreate*>(createParam);
        m_templateId = create.templateId;
        m_target = create.target;
        // Must come before CreateChildren, which colours the name by this flag.
        m_refused = IsRefused(m_templateId, m_target);
        CreateChildren(TEMPLATES_ROW_ICON_TEMPLATE, AccountCliTemplateGetName(m_templateId));
        SetTip();
        // Both messages arrive in OnRowMessage. They may concern any template or any agent, so the
        // row compares the id they carry with its own.
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_TEMPLATE_CHANGED);
        FrameSubscribe(m_frameId, UI_MSG_PROFESSION_SECONDARY_BITS);
    }

private:
    uint32_t NameColor() const override {
        if (m_refused)
            return m_selected ? NAME_COLOR_REFUSED_SELECTED : NAME_COLOR_REFUSED;
        return m_selected ? NAME_COLOR_SELECTED : NAME_COLOR;
    }

    bool OnRowMessage(const FrameMsgHdr* hdr, void* data, void* result) override {
        switch (hdr->msgId) {
        case ITEMPLATES_ROW_MSG_IS_FOLDER:
            *static_cast<uint32_t*>(result) = 0;
            return true;
        case ITEMPLATES_ROW_MSG_GET_NAME:
            *static_cast<const wchar_t**>(result) = AccountCliTemplateGetName(m_templateId);
            return true;
        case ITEMPLATES_ROW_MSG_IS_REFUSED:
            ASSERT_MSG(result, "errorDetected");
            *static_cast<uint32_t*>(result) = m_refused ? 1 : 0;
            return true;
        case ITEMPLATES_ROW_MSG_SET_TARGET:
            // The target is stored first because SetTip and Reassess both read it. Target 0 is
            // allowed: the refused flag then becomes false, and a row that was refused sends its
            // notification.
            m_target = uint32_t(reinterpret_cast<uintptr_t>(data));
            SetTip();
            Reassess();
            return true;
        case UI_MSG_ACCOUNT_TEMPLATE_CHANGED:
            if (*static_cast<const uint32_t*>(data) == m_templateId)
                Reassess();
            return false;
        case UI_MSG_PROFESSION_SECONDARY_BITS:
            // The first word of the data is the agent. Only a change to this row's target can
            // alter what the row may offer.
            if (static_cast<const uint32_t*>(data)[0] == m_target)
                Reassess();
            return false;
        default:
            return false;
        }
    }

    // The tooltip previews the template for the target.
    void SetTip() const {
        const TemplatesTipCreate tip = {m_templateId, m_target};
        FrameSetTooltip(m_frameId, 0, TemplatesTipProc, &tip, sizeof(tip));
    }

    // The tooltip's corner lies on the row's opposite corner named by the mode.
    void OnWidth() override {
        Vec2 size = {0, 0};
        FrameGetRects(m_frameId, nullptr, &size, nullptr, nullptr);
        // A row 249 wide takes the narrow mode and one exactly 250 wide the wide mode.
        const uint32_t mode = size.x < TIP_BESIDE_WIDTH ? TIP_MODE_NARROW : TIP_MODE_WIDE;
        // Layouts that stay on the same side of the limit leave the tooltip alone.
        if (mode == m_tipMode)
            return;
        m_tipMode = mode;
        // The exclusive or leaves the two flags that the mode does not name: lower right gives
        // upper left, and lower left gives upper right.
        FrameUpdateTooltip(m_frameId, mode, mode ^ TIP_CORNERS, Vec2{0, 0});
    }

    void Reassess() {
        const bool refused = IsRefused(m_templateId, m_target);
        if (refused == m_refused)
            return;
        // The flag is stored before the notification, so a receiver that asks the row with
        // ITEMPLATES_ROW_MSG_IS_REFUSED gets the new value.
        m_refused = refused;
        ShowNameColor();
        FrameNotify(m_frameId, ITEMPLATES_ROW_NOTIFY_REFUSED_CHANGED, 0, nullptr);
    }

    uint32_t m_templateId = 0;
    uint32_t m_target = 0;
    // Starts at 0, which is neither mode, so the first layout sets the tooltip's place.
    uint32_t m_tipMode = 0;
    bool m_refused = false;
};

// Builds the sort key by asking the row through messages, which works for both kinds without
// knowing the class behind the frame.
TemplatesRowKey KeyOf(uint32_t row) {
    TemplatesRowKey key = {};
    uint32_t isFolder = 0, refused = 0;
    FrameSendMessage(row, ITEMPLATES_ROW_MSG_IS_FOLDER, nullptr, &isFolder);
    FrameSendMessage(row, ITEMPLATES_ROW_MSG_GET_NAME, nullptr, &key.name);
    key.isTemplate = !isFolder;
    // The parent row is told by its child code 0. Folder 3 has code 6 and template 3 has code 7,
    // so neither is mistaken for it.
    key.isParent = isFolder && FrameGetChildCode(row) == ITemplatesFolderCode(0);
    // Only template rows answer this message; a folder's flag stays 0.
    if (key.isTemplate)
        FrameSendMessage(row, ITEMPLATES_ROW_MSG_IS_REFUSED, nullptr, &refused);
    key.refused = refused != 0;
    return key;
}

}  // namespace

uint32_t ITemplatesFolderRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<FolderRow>(hdr, data, result);
}

uint32_t ITemplatesTemplateRowProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<TemplateRow>(hdr, data, result);
}

// Answers 1 when frameA belongs after frameB and 0 otherwise. Both keys are built anew for each
// comparison, so the order follows the rows' present names and flags.
uint32_t ITemplatesRowSortHandler(uint32_t frameA, uint32_t frameB) {
    return TemplatesRowGoesAfter(KeyOf(frameA), KeyOf(frameB)) ? 1 : 0;
}
