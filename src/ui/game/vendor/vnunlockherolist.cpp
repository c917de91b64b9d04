// The hero list and the chosen hero's panel of vnunlockhero.h.
#include "base/rtl/file.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "client/composite/composite.h"
#include "engine/const/constchar.h"
#include "engine/const/constmisc.h"
#include "engine/controls/ctlframelist.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctlview.h"
#include "engine/text/text.h"
#include "ui/game/dialog/gmdlglayout.h"
#include "ui/game/gmdoll.h"
#include "ui/game/vendor/vnint.h"
#include "ui/game/vendor/vnunlockctl.h"
#include "ui/game/vendor/vnunlockhero.h"
#include "ui/uictlborder.h"
#include "ui/uictlskins.h"

namespace vnunlockherolist {

const uint32_t DETAIL_STYLE = FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t VIEW_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_PARENT_RELAYOUT;
const uint32_t LIST_PAGE_STYLE = CTL_FRAMELIST_STYLE_KEEP_SELECTION | CTL_FRAMELIST_STYLE_SELECT_FIRST;
const uint32_t PANEL_TEXT_STYLE = 0x24100 | FRAME_STYLE_HIDDEN;
const uint32_t DOLL_STYLE = DOLL_STYLE_FIT_HEIGHT | FRAME_STYLE_HIDDEN;
const uint32_t DESCRIPTION_STYLE = CTL_VIEW_STYLE_SCROLL_ON_RIGHT | FRAME_STYLE_HIDDEN;
const int32_t NAME_TEXT_STYLE = 8, PROFESSION_TEXT_STYLE = 7;
const DollInteraction DOLL_TURNING = {1, 1, 4};
const float PANEL_HEIGHT = 150, LINE = 24, DOLL_WIDTH = 120;
const uint32_t PANEL_CHILDREN[] = {VN_HERO_DETAIL_CHILD_DOLL, VN_HERO_DETAIL_CHILD_NAME,
                                   VN_HERO_DETAIL_CHILD_PROFESSION, VN_HERO_DETAIL_CHILD_DESCRIPTION};

class HeroList : public UiCtlBase {
public:
    void OnCreate(void*) override {
        const uint32_t frame = ThisFrame();
        const uint32_t detail =
            FrameCreate(frame, DETAIL_STYLE, VN_HERO_LIST_CHILD_DETAIL, VnUnlockHeroDetailProc, nullptr, nullptr);
        CtlViewChild page = {LIST_PAGE_STYLE, CtlFrameListSelectProc, nullptr};
        const uint32_t view = FrameCreate(frame, VIEW_STYLE, VN_HERO_LIST_CHILD_VIEW, UiCtlViewProc, &page, nullptr);
        FramePushClass(view, UiCtlBorderProc, 0);
        FrameSendMessage(detail, VN_HERO_DETAIL_MSG_CLEAR, nullptr, nullptr);
    }

    // The list's own messages; whether `msgId` was one.
    bool OnOwnMessage(uint32_t msgId, void* data, void* result) {
        switch (msgId) {
        case VN_HERO_LIST_MSG_ADD:
            Add(static_cast<const uint32_t*>(data));
            return true;
        case VN_HERO_LIST_MSG_GET_DEFINITION: {
            const uint32_t entry = Entry(uint32_t(reinterpret_cast<uintptr_t>(data)));
            ASSERT_MSG(entry, "heroFrame");
            FrameSendMessage(entry, VN_HERO_ENTRY_MSG_GET_DEFINITION, nullptr, result);
            return true;
        }
        case VN_HERO_LIST_MSG_MARK_UNLOCKED:
            if (const uint32_t entry = Entry(uint32_t(reinterpret_cast<uintptr_t>(data))))
                FrameSendMessage(entry, VN_HERO_ENTRY_MSG_MARK_UNLOCKED, nullptr, nullptr);
            return true;
        default:
            return false;
        }
    }

    void OnChildNotify(void* data) override {
        const auto& note = *static_cast<const FrameNotifyRecord*>(data);
        if (note.childCode != VN_HERO_LIST_CHILD_VIEW)
            return;
        switch (note.notifyId) {
        case CTL_FRAMELIST_NOTIFY_ITEM:
            if (reinterpret_cast<const FrameNotifyRecord*>(note.value)->notifyId == VN_HERO_ENTRY_NOTIFY_DOUBLE_CLICKED)
                FrameNotify(ThisFrame(), VN_HERO_LIST_NOTIFY_ACTIVATED, 0, nullptr);
            return;
        case CTL_FRAMELIST_NOTIFY_DESELECTED:
            FrameNotify(ThisFrame(), VN_HERO_LIST_NOTIFY_CHOSEN, 0, nullptr);
            break;
        case CTL_FRAMELIST_NOTIFY_SELECTED:
            FrameNotify(ThisFrame(), VN_HERO_LIST_NOTIFY_CHOSEN, note.value, nullptr);
            break;
        default:
            return;
        }
        FollowSelection();
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const uint32_t detail = Child(VN_HERO_LIST_CHILD_DETAIL);
        Vec2 panel = {};
        FrameMeasure(&panel, detail, Vec2{layout.clientWidth, layout.clientHeight});
        // A short list keeps its rows: the panel goes rather than squeezing them.
        const bool fits = panel.y <= layout.clientHeight / 2;
        FrameShow(detail, fits);
        // The panel at the top, the rows below it.
        const float top = fits ? panel.y : 0;
        GmDlgPlaceFromTop(detail, layout.clientHeight, 0, 0, Vec2{layout.clientWidth, top});
        GmDlgPlaceFromTop(Child(VN_HERO_LIST_CHILD_VIEW), layout.clientHeight, 0, top,
                          Vec2{layout.clientWidth, layout.clientHeight - top});
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }
    uint32_t List() const { return CtlViewGetPageFrame(Child(VN_HERO_LIST_CHILD_VIEW)); }
    uint32_t Entry(uint32_t heroId) const { return heroId ? CtlFrameListGetItemFrameId(List(), heroId) : 0; }

    void Add(const uint32_t* record) const {
        const uint32_t heroId = record[VN_HERO_RECORD_ID];
        if (Entry(heroId)) {
            LogMsg(VN_LOG_WARNING, "VnUnlockHeroList: hero %u listed twice; kept once", heroId);
            return;
        }
        CtlFrameListAddItem(List(), 0, heroId, VnUnlockHeroEntryProc, const_cast<uint32_t*>(record));
    }

    void FollowSelection() const {
        const uint32_t detail = Child(VN_HERO_LIST_CHILD_DETAIL);
        const CtlFrameListSelection selection = CtlFrameListGetSelection(List());
        if (!selection.hasSelection) {
            FrameSendMessage(detail, VN_HERO_DETAIL_MSG_CLEAR, nullptr, nullptr);
            return;
        }
        VnHeroDefinition definition = {};
        FrameSendMessage(Entry(selection.code), VN_HERO_ENTRY_MSG_GET_DEFINITION, nullptr, &definition);
        FrameSendMessage(detail, VN_HERO_DETAIL_MSG_SHOW, &definition, nullptr);
    }
};

class HeroDetail : public UiCtlBase {
public:
    void OnCreate(void*) override {
        const uint32_t frame = ThisFrame();
        const uint32_t doll = FrameCreate(frame, DOLL_STYLE, VN_HERO_DETAIL_CHILD_DOLL, GmDollProc, nullptr, nullptr);
        FrameSendMessage(doll, DOLL_MSG_SET_INTERACTION, const_cast<DollInteraction*>(&DOLL_TURNING), nullptr);
        FrameSetTextStyle(
            FrameCreate(frame, PANEL_TEXT_STYLE, VN_HERO_DETAIL_CHILD_NAME, UiCtlHeaderTextProc, nullptr, nullptr),
            NAME_TEXT_STYLE);
        FrameSetTextStyle(
            FrameCreate(frame, PANEL_TEXT_STYLE, VN_HERO_DETAIL_CHILD_PROFESSION, CtlTextProc, nullptr, nullptr),
            PROFESSION_TEXT_STYLE);
        CtlViewChild page = {0, CtlTextProc, nullptr};
        FrameCreate(frame, DESCRIPTION_STYLE, VN_HERO_DETAIL_CHILD_DESCRIPTION, UiCtlViewProc, &page, nullptr);
    }

    bool OnOwnMessage(uint32_t msgId, void* data, void*) {
        switch (msgId) {
        case VN_HERO_DETAIL_MSG_CLEAR:
            ShowAll(false);
            return true;
        case VN_HERO_DETAIL_MSG_SHOW:
            Show(*static_cast<const VnHeroDefinition*>(data));
            return true;
        default:
            return false;
        }
    }

    void OnLayout(void* data) override {
        const auto& layout = *static_cast<const FrameMsgLayout*>(data);
        const float textWidth = layout.clientWidth > DOLL_WIDTH ? layout.clientWidth - DOLL_WIDTH : 0;
        FrameSetRect(Child(VN_HERO_DETAIL_CHILD_DOLL), Vec2{0, 0}, Vec2{DOLL_WIDTH, layout.clientHeight});
        // Right of the doll, from the top: the name, the profession, the description.
        const float height = layout.clientHeight;
        GmDlgPlaceFromTop(Child(VN_HERO_DETAIL_CHILD_NAME), height, DOLL_WIDTH, 0, Vec2{textWidth, LINE});
        GmDlgPlaceFromTop(Child(VN_HERO_DETAIL_CHILD_PROFESSION), height, DOLL_WIDTH, LINE, Vec2{textWidth, LINE});
        const float rest = height > LINE * 2 ? height - LINE * 2 : 0;
        GmDlgPlaceFromTop(Child(VN_HERO_DETAIL_CHILD_DESCRIPTION), height, DOLL_WIDTH, LINE * 2, Vec2{textWidth, rest});
    }

    void OnMeasure(void* data) override {
        const auto& measure = *static_cast<const FrameMsgMeasure*>(data);
        *measure.result = Vec2{measure.availWidth, PANEL_HEIGHT};
    }

private:
    uint32_t Child(uint32_t code) const { return FrameGetChild(ThisFrame(), code); }

    void ShowAll(bool shown) const {
        for (uint32_t code : PANEL_CHILDREN)
            FrameShow(Child(code), shown);
    }

    // The figure is made of the files the server named: a model file that is none leaves the doll
    // as it was, and a geometry file that is none is no geometry.
    void ShowFigure(const VnHeroDefinition& definition) const {
        if (!IsFileId(definition.modelFile)) {
            LogMsg(VN_LOG_WARNING, "VnUnlockHeroDetail: hero %u has no model file", definition.heroId);
            return;
        }
        HModel model = nullptr;
        const float origin[3] = {};
        const uint32_t geometry = IsFileId(definition.geometryFile) ? definition.geometryFile : 0;
        if (HComposite composite = CompositeCreate(definition.modelFile, geometry, origin, &model, nullptr)) {
            DollComposite figure = {composite};
            FrameSendMessage(Child(VN_HERO_DETAIL_CHILD_DOLL), DOLL_MSG_SET_COMPOSITE, &figure, nullptr);
            HandleClose(composite);
        }
        HandleCloseSafe(model);
    }
    static bool IsFileId(uint32_t fileId) { return fileId && fileId <= FILE_ID_NAME_LAST; }

    void Show(const VnHeroDefinition& definition) const {
        ShowFigure(definition);
        const ConstHero* hero = ConstHeroGetClientData(definition.heroId);
        CtlTextSetCodedText(Child(VN_HERO_DETAIL_CHILD_NAME), TextEncode(hero->text[0]));
        CtlTextSetCodedText(Child(VN_HERO_DETAIL_CHILD_PROFESSION),
                            TextEncode(ConstCharGetProfessionName(definition.profession)));
        CtlTextSetCodedText(CtlViewGetPageFrame(Child(VN_HERO_DETAIL_CHILD_DESCRIPTION)), TextEncode(hero->text[2]));
        ShowAll(true);
    }
};

}  // namespace vnunlockherolist

uint32_t VnUnlockHeroListProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnUnlockCtlProc<vnunlockherolist::HeroList>(hdr, data, result);
}

uint32_t VnUnlockHeroDetailProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return VnUnlockCtlProc<vnunlockherolist::HeroDetail>(hdr, data, result);
}
