// TemplatesSummaryProc of templatessummary.h: which template the summary shows, its title, its
// error text and the button that opens its code.
#include "ui/game/templates/templatessummary.h"

#include <algorithm>

#include "base/rtl/array.h"
#include "base/rtl/assertion.h"
#include "base/rtl/log.h"
#include "base/rtl/str.h"
#include "engine/controls/ctl.h"
#include "engine/controls/ctlbtn.h"
#include "engine/controls/ctltext.h"
#include "engine/controls/ctltextmlctl.h"
#include "engine/frame/frinput.h"
#include "engine/text/text.h"
#include "ui/game/templates/templates.h"
#include "ui/game/templates/templatesint.h"
#include "ui/uictlbtn.h"

namespace templatessummary {

// Shows one template, either given as data or read from storage by its id, through child frames: a
// preview, a title, an error text and a code button. Each setter message stores its value and then
// runs the same refresh, which loads the data, settles the type, creates or destroys children to
// match, and asks for a new layout. Layout and measuring work from whichever children exist at
// that moment. A click on the code button encodes the data last loaded and broadcasts it. The
// functions at the end build coded text for literal names and for lines marked as warnings.
const uint32_t TEXT_CODE_BUTTON = 59953;
const uint32_t TEXT_ERROR_INVALID = 47349;
const uint32_t TEXT_ERROR_FILE = 47351;
const uint32_t TEXT_ERROR_OTHER = 47350;
const uint32_t TITLE_TEXT_STYLE = 7;
const uint32_t TITLE_COLOR = 0xFFFFEAB8;
const uint32_t TEXT_GROWTH = 128;
// One past the last real type, so a test for type < ACCOUNT_TEMPLATE_TYPES also rules out "nothing
// shown".
const uint32_t NO_TYPE = ACCOUNT_TEMPLATE_TYPES;

// The stored count includes the terminator: L"ab" gives 3. Null leaves the array empty, and a
// count of 0 is how Refresh recognises a text that was not set.
void SetText(TArray<wchar_t>* text, const wchar_t* value) {
    text->Clear();
    if (value)
        text->Set(value, uint32_t(StrLen(value)) + 1);
}

const wchar_t* TextOrNull(const TArray<wchar_t>& text) {
    return text.Count() ? text.Ptr() : nullptr;
}

// A nonzero m_templateId takes precedence over m_givenType. Each setter for data or a template
// therefore resets the other source, so that only the latest one counts.
class Summary : public CtlInstance {
public:
    Summary() {
        m_name.SetChunk(TEXT_GROWTH);
        m_title.SetChunk(TEXT_GROWTH);
    }

    void OnCreate(void*) override {
        // A passive summary gives up the mouse, so a code button on it could not be clicked.
        ASSERT_MSG(!(Passive() && CodeButton()), "!(passive && codeButton)");
        if (Passive())
            FrameSetMouseFlags(m_frameId, 0, ~0u);
        FrameSubscribe(m_frameId, UI_MSG_ACCOUNT_TEMPLATE_CHANGED);
    }

    bool OnMessage(const FrameMsgHdr* hdr, void* data, void*, uint32_t* answer) override {
        switch (hdr->msgId) {
        case TEMPLATES_SUMMARY_MSG_SET_TITLE: SetText(&m_title, static_cast<const wchar_t*>(data)); break;
        case TEMPLATES_SUMMARY_MSG_SET_NAME: SetText(&m_name, static_cast<const wchar_t*>(data)); break;
        case TEMPLATES_SUMMARY_MSG_SET_AGENT: m_agent = uint32_t(reinterpret_cast<uintptr_t>(data)); break;
        case TEMPLATES_SUMMARY_MSG_SET_EQUIP:
            // The data is copied, so the sender may drop its own. Clearing the id below keeps Load
            // from reading a stored template over it.
            m_equip = *static_cast<const AccountTemplateDataEquip*>(data);
            m_givenType = ACCOUNT_TEMPLATE_TYPE_EQUIP;
            m_templateId = 0;
            break;
        case TEMPLATES_SUMMARY_MSG_SET_TEMPLATE:
            // The id travels in the pointer itself. Id 0 empties the summary, since the given type
            // is reset as well.
            m_templateId = uint32_t(reinterpret_cast<uintptr_t>(data));
            m_givenType = NO_TYPE;
            break;
        case TEMPLATES_SUMMARY_MSG_SET_SKILL:
            m_skill = *static_cast<const AccountTemplateDataSkill*>(data);
            m_givenType = ACCOUNT_TEMPLATE_TYPE_SKILL;
            m_templateId = 0;
            break;
        case UI_MSG_ACCOUNT_TEMPLATE_CHANGED:
            // Matters only while a stored template is shown; given data is a copy that a change in
            // storage does not touch. A message without data is ignored.
            if (m_templateId && data && *static_cast<const uint32_t*>(data) == m_templateId)
                Refresh();
            return false;
        case FRAME_MSG_NOTIFY: OnNotify(*static_cast<const FrameNotifyRecord*>(data)); return false;
        case FRAME_MSG_LAYOUT: Place(*static_cast<const FrameMsgLayout*>(data)); return false;
        case FRAME_MSG_MEASURE: Measure(*static_cast<const FrameMsgMeasure*>(data)); return Answered(answer);
        default: return false;
        }
        // Reached only from the setter cases, which leave the switch by break; the other cases
        // have returned already.
        Refresh();
        return Answered(answer);
    }

private:
    static bool Answered(uint32_t* answer) {
        *answer = 0;
        return true;
    }
    uint32_t Child(uint32_t code) const { return FrameGetChild(m_frameId, code); }
    bool Passive() const { return FrameTestStyles(m_frameId, TEMPLATES_SUMMARY_STYLE_PASSIVE) != 0; }
    bool CodeButton() const { return FrameTestStyles(m_frameId, TEMPLATES_SUMMARY_STYLE_CODE_BUTTON) != 0; }
    // Children get those of the two summary styles that this frame has, and ask their parent for a
    // new layout when they change.
    uint32_t ChildStyle() const {
        return FRAME_STYLE_PARENT_RELAYOUT |
               FrameTestStyles(m_frameId, TEMPLATES_SUMMARY_STYLE_PASSIVE | TEMPLATES_SUMMARY_STYLE_CODE_BUTTON);
    }

    // The type shown, with its data read; `error` gets the text of a stored template that cannot be read.
    uint32_t Load(uint32_t* error) {
        // Given data already sits in m_skill or m_equip, so there is nothing to read.
        if (!m_templateId)
            return m_givenType;
        const uint32_t type = AccountCliTemplateGetType(m_templateId);
        uint32_t code = ACCOUNT_TEMPLATE_ERROR_NONE;
        // Any type other than skill goes through the equipment reader. The data lands in the same
        // members that given data uses, where the preview and OpenCode find it.
        const bool read = type == ACCOUNT_TEMPLATE_TYPE_SKILL ? AccountCliTemplateGetSkill(m_templateId, &m_skill, &code)
                                                              : AccountCliTemplateGetEquip(m_templateId, &m_equip, &code);
        if (read)
            return type;
        *error = code == ACCOUNT_TEMPLATE_ERROR_INVALID ? TEXT_ERROR_INVALID
                 : code == ACCOUNT_TEMPLATE_ERROR_FILE  ? TEXT_ERROR_FILE
                                                        : TEXT_ERROR_OTHER;
        // After a failed read no type is shown, so ShowType removes the preview and the code
        // button and the error text stands in their place.
        return NO_TYPE;
    }

    void Refresh() {
        uint32_t error = 0;
        const uint32_t type = Load(&error);
        // Must come before the preview is looked up, as this call creates it when the type has
        // changed.
        ShowType(type);
        if (type == ACCOUNT_TEMPLATE_TYPE_SKILL || type == ACCOUNT_TEMPLATE_TYPE_EQUIP) {
            // The preview's child code is its type plus one: skill, type 0, is child 1 and
            // equipment, type 1, is child 2. ShowType, Place and Measure rely on the same rule.
            const uint32_t preview = Child(type + 1);
            FrameSendMessage(preview, TEMPLATES_PREVIEW_MSG_SET_AGENT, reinterpret_cast<void*>(uintptr_t(m_agent)), nullptr);
            void* data = type == ACCOUNT_TEMPLATE_TYPE_SKILL ? static_cast<void*>(&m_skill) : static_cast<void*>(&m_equip);
            FrameSendMessage(preview, TEMPLATES_PREVIEW_MSG_SET_DATA, data, nullptr);
        }
        ShowError(error);
        // A literal title is a temporary text, which the texts made above (the code button's
        // caption, the previews' lines) would overwrite: it is made last.
        const wchar_t* title = m_templateId ? TemplatesLiteral(AccountCliTemplateGetName(m_templateId)) : nullptr;
        // Later choices override earlier ones: the stored template's name, then the name set by
        // message, then the title. A name is plain text and has to be encoded, while m_title is
        // already coded and is passed on as it is. If a name cannot be encoded, the title is null
        // and ShowTitle removes the frame, unless m_title is set.
        if (m_name.Count())
            title = TemplatesLiteral(m_name.Ptr());
        if (m_title.Count())
            title = m_title.Ptr();
        ShowTitle(title);
        FrameInvalidateLayout(m_frameId);
    }

    void ShowType(uint32_t type) {
        // With the type unchanged the preview frame stays, and Refresh merely sends it new data.
        if (type == m_shownType)
            return;
        for (uint32_t code : {TEMPLATES_SUMMARY_CHILD_SKILLS, TEMPLATES_SUMMARY_CHILD_EQUIP})
            if (const uint32_t preview = Child(code))
                FrameDestroy(preview);
        m_shownType = type;
        if (type < ACCOUNT_TEMPLATE_TYPES) {
            const FrameProc proc = type == ACCOUNT_TEMPLATE_TYPE_SKILL ? TemplatesSkillPreviewProc : TemplatesEquipPreviewProc;
            Inert(FrameCreate(m_frameId, ChildStyle(), type + 1, proc, nullptr, nullptr));
        }
        if (!CodeButton())
            return;
        // The button exists just as long as a type is shown. It survives a switch between skill
        // and equipment, because OpenCode looks at the type only when clicked.
        const uint32_t button = Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON);
        if (type < ACCOUNT_TEMPLATE_TYPES && !button) {
            FrameCreate(m_frameId, UI_CTL_BTN_STYLE_ART | FRAME_STYLE_PARENT_RELAYOUT, TEMPLATES_SUMMARY_CHILD_CODE_BUTTON,
                        UiCtlBtnProc, const_cast<wchar_t*>(TextEncode(TEXT_CODE_BUTTON)), nullptr);
        } else if (type >= ACCOUNT_TEMPLATE_TYPES && button) {
            FrameDestroy(button);
        }
    }

    // A passive summary's children leave the mouse to what lies below.
    void Inert(uint32_t child) const {
        if (Passive())
            FrameSetMouseFlags(child, 0, ~0u);
    }

    // Error 0 means none and destroys the text frame, so Place and Measure give it no room.
    // Otherwise an existing frame is reused.
    void ShowError(uint32_t error) {
        uint32_t text = Child(TEMPLATES_SUMMARY_CHILD_ERROR);
        if (!error) {
            if (text)
                FrameDestroy(text);
            return;
        }
        if (!text) {
            text = FrameCreate(m_frameId, FRAME_STYLE_PARENT_RELAYOUT, TEMPLATES_SUMMARY_CHILD_ERROR, CtlTextMlProc,
                               nullptr, nullptr);
            Inert(text);
        }
        CtlTextMlSetCodedText(text, TextEncode(error));
    }

    void ShowTitle(const wchar_t* title) {
        uint32_t text = Child(TEMPLATES_SUMMARY_CHILD_TITLE);
        if (!title) {
            if (text)
                FrameDestroy(text);
            return;
        }
        if (!text) {
            text = FrameCreate(m_frameId, FRAME_STYLE_PARENT_RELAYOUT, TEMPLATES_SUMMARY_CHILD_TITLE, CtlTextProc, nullptr,
                               nullptr);
            // Style and color are set once at creation; later titles replace only the text.
            CtlTextSetTextStyle(text, TITLE_TEXT_STYLE);
            CtlTextSetColor(text, TITLE_COLOR);
            Inert(text);
        }
        CtlTextSetCodedText(text, title);
    }

    void OnNotify(const FrameNotifyRecord& note) const {
        if (note.childCode == TEMPLATES_SUMMARY_CHILD_CODE_BUTTON && note.notifyId == CTLBTN_NOTIFY_CLICK)
            OpenCode();
    }

    void OpenCode() const {
        // Holds because ShowType removes the button whenever no type is shown.
        ASSERT_MSG(m_shownType != NO_TYPE, "ACCOUNT_TEMPLATE_TYPES != m_activeSummaryType");
        TArray<wchar_t> code;
        if (m_shownType == ACCOUNT_TEMPLATE_TYPE_SKILL) {
            AccountCliTemplateEncodeSkill(m_skill, &code);
        } else {
            uint32_t error = ACCOUNT_TEMPLATE_ERROR_NONE;
            // Equipment may have no code; the click then ends with a log line and no dialog is
            // requested.
            if (!AccountCliTemplateEncodeEquip(m_equip, &code, &error)) {
                LogMsg(TEMPLATES_LOG_WARNING, "Templates: the shown equipment has no code (error %u)", error);
                return;
            }
        }
        // The name is read back from the title frame, so the code dialog gets the text as
        // displayed, whichever source it came from.
        TArray<wchar_t> name;
        if (const uint32_t title = Child(TEMPLATES_SUMMARY_CHILD_TITLE))
            CtlTextGetDecodedText(title, &name);
        // Without a title the array is empty; the lone terminator makes Ptr() a valid empty
        // string.
        if (!name.Count())
            name.Add(L'\0');
        // Code and name point into arrays local to this call, so listeners must copy them during
        // the broadcast. The agent is 0, as the code stands for the shown data and not for a
        // character.
        TemplatesCodeOpen open = {0, m_shownType, code.Ptr(), name.Ptr()};
        FrameBroadcast(UI_MSG_TEMPLATES_CODE_OPEN, &open, 0);
    }

    // A missing or hidden child counts as height 0 and so takes no room in the stack.
    static float Height(uint32_t child, float width) {
        Vec2 size = {0, 0};
        if (child && FrameIsShown(child))
            FrameMeasure(&size, child, Vec2{width, 0});
        return size.y;
    }

    // Frame coordinates grow upwards: the title, the preview or its error, the code button.
    void Place(const FrameMsgLayout& layout) const {
        // The top edge moves down as children are placed. With a client height of 100, a title of
        // 20 goes to y 80, a preview of 50 to y 30, and a code button of 24 to y 6.
        float top = layout.clientHeight;
        const uint32_t preview = m_shownType < ACCOUNT_TEMPLATE_TYPES ? Child(m_shownType + 1) : 0;
        for (uint32_t child : {Child(TEMPLATES_SUMMARY_CHILD_TITLE), preview, Child(TEMPLATES_SUMMARY_CHILD_ERROR)}) {
            if (!child)
                continue;
            const float height = Height(child, layout.clientWidth);
            FrameSetRect(child, Vec2{0, top - height}, Vec2{layout.clientWidth, height});
            top -= height;
        }
        if (const uint32_t button = Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON)) {
            Vec2 size = {0, 0};
            FrameMeasure(&size, button, Vec2{layout.clientWidth, 0});
            // Unlike the children above, which are stretched to the full width, the button keeps
            // its measured size.
            FrameSetRect(button, Vec2{0, top - size.y}, size);
        }
    }

    // Takes the widest child and the sum of the heights: a title of 80 x 20 over a preview of 120
    // x 50 gives 120 x 70. It has to count the same children that Place stacks, or the summary
    // would ask for the wrong size.
    void Measure(const FrameMsgMeasure& measure) const {
        Vec2 total = {0, 0};
        const uint32_t preview = m_shownType < ACCOUNT_TEMPLATE_TYPES ? Child(m_shownType + 1) : 0;
        for (uint32_t child : {Child(TEMPLATES_SUMMARY_CHILD_TITLE), preview, Child(TEMPLATES_SUMMARY_CHILD_ERROR),
                               Child(TEMPLATES_SUMMARY_CHILD_CODE_BUTTON)}) {
            if (!child || !FrameIsShown(child))
                continue;
            Vec2 size = {0, 0};
            FrameMeasure(&size, child, Vec2{measure.availWidth, 0});
            total = Vec2{std::max(total.x, size.x), total.y + size.y};
        }
        *measure.result = total;
    }

    uint32_t m_agent = 0;
    uint32_t m_givenType = NO_TYPE;
    // The type whose preview exists now. It differs from m_givenType when a stored template is
    // shown, and only ShowType changes it.
    uint32_t m_shownType = NO_TYPE;
    uint32_t m_templateId = 0;
    AccountTemplateDataEquip m_equip = {};
    AccountTemplateDataSkill m_skill = {};
    TArray<wchar_t> m_name;
    TArray<wchar_t> m_title;
};

}  // namespace templatessummary

// Returns null when the text holds a character that a literal cannot carry, so callers must be
// ready for no text. Otherwise the result is temporary and has to be used before further texts are
// encoded.
const wchar_t* TemplatesLiteral(const wchar_t* text) {
    if (const wchar_t unfit = TextLiteralUnfit(text)) {
        LogMsg(TEMPLATES_LOG_WARNING, "Templates: a name holds character %u; not shown", uint32_t(unfit));
        return nullptr;
    }
    return TextEncodeArgs(TEMPLATES_TEXT_LITERAL, TEXT_PARAM_STR1, text, TEXT_PARAM_END);
}

// Adds already coded text to the end of the line and keeps what is there. With warn on an empty
// line the order is empty literal, opening markup, text, closing markup; on a line with content
// the literal is left out. Without warn only the text is added.
void TemplatesAppendMarked(TArray<wchar_t>* line, const wchar_t* text, bool warn) {
    // A coded string begins with an item, never with a markup run (the decoder refuses it): an
    // empty line gets an empty literal first.
    if (warn && !line->Count())
        TextAppendArgsTo(line, TEMPLATES_TEXT_LITERAL, TEXT_PARAM_STR1, L"", TEXT_PARAM_END);
    if (warn)
        TextAppendMarkupTo(line, L"<c=@Warning>");
    TextAppendCodedTo(line, text);
    if (warn)
        TextAppendMarkupTo(line, L"</c>");
}

uint32_t TemplatesSummaryProc(const FrameMsgHdr* hdr, void* data, void* result) {
    return CtlInstanceProc<templatessummary::Summary>(hdr, data, result);
}
