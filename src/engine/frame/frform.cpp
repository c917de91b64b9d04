// Forms of frform.h and frameint.h: the form table, the control entries of all forms, the binding of
// children and the placement of a bound child.
#include <algorithm>
#include <climits>

#include "base/rtl/assertion.h"
#include "base/rtl/handle.h"
#include "base/rtl/log.h"
#include "base/rtl/logmissing.h"
#include "base/rtl/profile.h"
#include "base/rtl/str.h"
#include "engine/frame/frameint.h"
#include "engine/frame/frform.h"

namespace {

// Marks a placement whose key is a child code instead of a name hash. It lies outside the anchor
// bits 0x1 to 0x10, so it can share the flags word with them; AnchorLetters does not produce it.
const uint32_t FRAME_FORM_BY_CODE = 0x80000000;
// Both bits of a mask set stretch the child along that axis; neither set centres it.
const uint32_t FRAME_FORM_HORIZONTAL = FRAME_FORM_LEFT | FRAME_FORM_RIGHT;
const uint32_t FRAME_FORM_VERTICAL = FRAME_FORM_TOP | FRAME_FORM_BOTTOM;
const uint32_t FRAME_FORM_SEVERITY = 2;

// A form owns the run of controls from `first` up to, but not including, `first + count`. The
// controls of one form must therefore be appended together, before the next form is inserted.
struct FormRecord {
    uint32_t hash;
    uint16_t width;
    uint16_t height;
    uint16_t first;
    uint16_t count;
};

// Refers to its form by name hash because an index into the sorted form table shifts when a form
// with a smaller hash is inserted.
struct ControlPlacement {
    uint32_t key;  // the child's name hash, or its child code for controls defined by code
    uint32_t form;
    uint32_t flags;
    int16_t x;
    int16_t y;
    uint16_t width;
    uint16_t height;
    uint16_t defWidth;
    uint16_t defHeight;
};

struct Forms {
    TArray<FormRecord> forms;  // sorted by name hash
    // Grows at the end, so an index stays good once given out; frames keep such an index in
    // form.ctlSpec. A pointer into the array does not outlast an Add that moves the storage.
    TArray<ControlPlacement> controls;
};

Forms& FormList() {
    static Forms s_forms;
    return s_forms;
}

FormRecord* FindForm(uint32_t hash) {
    TArray<FormRecord>& forms = FormList().forms;
    // lower_bound stops at the first hash not below the wanted one, which may belong to another
    // form or be the end, hence the equality test after it.
    FormRecord* at = std::lower_bound(forms.begin(), forms.end(), hash,
                                      [](const FormRecord& form, uint32_t value) { return form.hash < value; });
    return at != forms.end() && at->hash == hash ? at : nullptr;
}

// Opens a gap at the sorted position and starts the form's empty control run at the present end of
// the control list. The caller must have checked that the hash is free, and the returned pointer
// holds until the next insertion.
FormRecord* InsertForm(uint32_t hash, uint16_t width, uint16_t height) {
    TArray<FormRecord>& forms = FormList().forms;
    FormRecord* at = std::lower_bound(forms.begin(), forms.end(), hash,
                                      [](const FormRecord& form, uint32_t value) { return form.hash < value; });
    // The position is kept as an index because Add may move the storage `at` points into.
    uint32_t index = uint32_t(at - forms.begin());
    forms.Add(FormRecord{});
    // With five records and index 2, Count is 6 after the Add, so 6 - 2 - 1 = 3 records move from
    // place 2 to place 3.
    forms.Move(index + 1, index, forms.Count() - index - 1);
    forms[index] = {hash, width, height, uint16_t(FormList().controls.Count()), 0};
    return &forms[index];
}

// Order, case and repetition of the letters do not matter, and unknown letters are passed over.
// "RB" gives 0x4 | 0x1 = 0x5; an empty string gives 0, which centres the child on both axes.
uint32_t AnchorLetters(const wchar_t* letters) {
    uint32_t flags = 0;
    for (; *letters; ++letters) {
        switch (*letters) {
        case L'B':
        case L'b':
            flags |= FRAME_FORM_BOTTOM;
            break;
        case L'L':
        case L'l':
            flags |= FRAME_FORM_LEFT;
            break;
        case L'R':
        case L'r':
            flags |= FRAME_FORM_RIGHT;
            break;
        case L'T':
        case L't':
            flags |= FRAME_FORM_TOP;
            break;
        case L'S':
        case L's':
            flags |= FRAME_FORM_SCREEN;
            break;
        default:
            break;
        }
    }
    return flags;
}

// Values from a file place and size frames: each must fit its 16-bit field.
bool ReadSigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t index, int16_t* value) {
    int32_t read = ProfileGetInt(profile, section, key, 0, index);
    // Checked before the narrowing: 40000 would turn negative in 16 bits. On failure `*value` is
    // left as it was.
    if (read < SHRT_MIN || read > SHRT_MAX)
        return false;
    *value = int16_t(read);
    return true;
}

bool ReadUnsigned(HProfile profile, const wchar_t* section, const wchar_t* key, uint32_t index, uint16_t* value) {
    uint32_t read = ProfileGetUnsigned(profile, section, key, 0, index);
    if (read > USHRT_MAX)
        return false;
    *value = uint16_t(read);
    return true;
}

// Values 0 to 3 are the position and size, 5 and 6 the default size; value 4 holds the anchor
// letters and is read by LoadSection. Reading stops at the first value out of range, so a
// placement may be half filled when the answer is false and must be dropped.
bool ReadControl(HProfile profile, const wchar_t* section, const wchar_t* key, ControlPlacement* placement) {
    return ReadSigned(profile, section, key, 0, &placement->x) && ReadSigned(profile, section, key, 1, &placement->y) &&
           ReadUnsigned(profile, section, key, 2, &placement->width) &&
           ReadUnsigned(profile, section, key, 3, &placement->height) &&
           ReadUnsigned(profile, section, key, 5, &placement->defWidth) &&
           ReadUnsigned(profile, section, key, 6, &placement->defHeight);
}

// Reports and changes nothing: the control is kept either way. With the left letter alone the
// offset is just x, whereas right, stretched and centred children are reckoned from the designed
// width, so a zero there shifts them. The vertical axis works likewise with the top letter.
void CheckDesignedSize(const ControlPlacement& placement, const FormRecord& form, const wchar_t* key,
                       const wchar_t* name) {
    if (placement.flags & FRAME_FORM_SCREEN)
        return;
    if ((placement.flags & FRAME_FORM_HORIZONTAL) != FRAME_FORM_LEFT && !form.width)
        LogMsgUnicode(FRAME_FORM_SEVERITY, L"Control '%s' in form '%s' requires a non-zero 'DefSize' width value", key,
                      name);
    if ((placement.flags & FRAME_FORM_VERTICAL) != FRAME_FORM_TOP && !form.height)
        LogMsgUnicode(FRAME_FORM_SEVERITY, L"Control '%s' in form '%s' requires a non-zero 'DefSize' height value", key,
                      name);
}

void LoadSection(HProfile profile, const wchar_t* name) {
    uint32_t hash = StrHashI(name);
    // Forms are told apart by hash alone, so a second section of the same name, in whatever case,
    // and a true hash collision both end here.
    if (FindForm(hash)) {
        LogMsgUnicode(FRAME_FORM_SEVERITY, L"Frame: Form '%s' hashes to same value as an existing form.", name);
        return;
    }
    // The designed size keeps the low 16 bits of what the file says, as the form table stores it.
    uint16_t size[2];
    for (uint32_t index = 0; index < 2; ++index)
        size[index] = uint16_t(ProfileGetUnsigned(profile, name, L"DefSize", 0, index));
    // The next control's index becomes the form's 16-bit `first`. 65535 still fits; 65536 would
    // wrap to 0 and point the form at another form's controls.
    if (FormList().controls.Count() > USHRT_MAX) {
        LogMsgUnicode(FRAME_FORM_SEVERITY, L"Frame: Form '%s' does not fit the form table.", name);
        return;
    }
    uint32_t formIndex = uint32_t(InsertForm(hash, size[0], size[1]) - FormList().forms.begin());
    // Hashes of the keys accepted so far. A key dropped for its values is not entered, so it does
    // not count as a duplicate for a later one.
    TArray<uint32_t> keys;
    HProfKeyEnum keyEnum = ProfileKeyEnumCreate(profile, name);
    while (const wchar_t* key = ProfileKeyEnumNext(keyEnum)) {
        // The designed size was read above; without this skip it would be taken for a child named
        // "DefSize".
        if (!StrCmpI(key, L"DefSize"))
            continue;
        uint32_t keyHash = StrHashI(key);
        if (std::find(keys.begin(), keys.end(), keyHash) != keys.end()) {
            LogMsgUnicode(FRAME_FORM_SEVERITY,
                          L"Frame: Control key '%s' in form '%s' hashes to the same value as another key in the "
                          L"same section.",
                          key, name);
            continue;
        }
        ControlPlacement placement = {
            keyHash, hash, AnchorLetters(ProfileGetString(profile, name, key, L"", 4)), 0, 0, 0, 0, 0, 0};
        FormRecord& form = FormList().forms[formIndex];
        // A form's count must not wrap past 65535 either. A control that fails here is left out
        // while the form and its other controls stay.
        if (!ReadControl(profile, name, key, &placement) || form.count == USHRT_MAX ||
            FormList().controls.Count() >= USHRT_MAX + uint32_t(form.first)) {
            LogMsgUnicode(FRAME_FORM_SEVERITY, L"Frame: Control '%s' in form '%s' has a value out of range.", key,
                          name);
            continue;
        }
        keys.Add(keyHash);
        CheckDesignedSize(placement, form, key, name);
        // The append and the count go together: a control added without counting would shift the
        // run of the next form.
        FormList().controls.Add(placement);
        ++form.count;
    }
    HandleClose(keyEnum);
}

// A negative index means the frame is bound to no control. Use the pointer before further controls
// are added, since growth may move the array.
const ControlPlacement* BoundControl(const Frame* frame) {
    int32_t index = frame->form.ctlSpec;
    if (index < 0)
        return nullptr;
    ASSERT_MSG(uint32_t(index) < FormList().controls.Count(), "m_ctlSpec < s_ctlSpecs.Count()");
    return &FormList().controls[uint32_t(index)];
}

// The reference size of a bound child: its parent's client size, or the screen's.
void Reference(const Frame* frame, const ControlPlacement& placement, int32_t* width, int32_t* height) {
    // Rounded to whole units because the forms' numbers are integers and the placement is worked
    // out in integer arithmetic.
    Vec2 size = (placement.flags & FRAME_FORM_SCREEN) ? FrameGetRootSize() : IFrameParentClientSize(frame);
    *width = MathRoundToInt(size.x);
    *height = MathRoundToInt(size.y);
}

// Finds the form because a placement is stored after its form was inserted, and nothing here
// removes forms.
const FormRecord& FormOf(const ControlPlacement& placement) {
    const FormRecord* form = FindForm(placement.form);
    ASSERT_MSG(form, "dlgSpec");
    return *form;
}

}  // namespace

void FrameLoadFormFile(const wchar_t* path) {
    ASSERT_MSG(path, "filename");
    if (!path)
        return;
    HProfile profile = ProfileCreate();
    if (!ProfileAddFile(profile, path)) {
        LogMsgUnicode(FRAME_FORM_SEVERITY, L"Frame: Failed to load form file %s", path);
        HandleClose(profile);
        return;
    }
    // The section enumerator is opened on the profile and closed before it.
    HProfSectionEnum sections = ProfileSectionEnumCreate(profile);
    while (const wchar_t* name = ProfileSectionEnumNext(sections))
        LoadSection(profile, name);
    HandleClose(sections);
    HandleClose(profile);
}

void FrameDefineForm(uint32_t frameId, const wchar_t* name, uint32_t width, uint32_t height, uint32_t count,
                     const FrameFormControl* controls) {
    ASSERT_MSG(name, "formName");
    ASSERT_MSG(count, "formControlCount");
    ASSERT_MSG(controls, "formControls");
    if (!name || !count || !controls)
        return;
    uint32_t hash = StrHashI(name);
    // With the name taken, `width`, `height` and `controls` are ignored and the existing form is
    // loaded. Calling this again for another frame thus binds that frame without adding records.
    if (!FindForm(hash)) {
        // The pointer stays good through the loop, which appends to the control list and leaves
        // the form table alone.
        FormRecord* form = InsertForm(hash, uint16_t(width), uint16_t(height));
        form->count = uint16_t(count);
        for (uint32_t index = 0; index < count; ++index) {
            const FrameFormControl& control = controls[index];
            FormList().controls.Add(ControlPlacement{control.childCode, hash, control.anchors | FRAME_FORM_BY_CODE,
                                                     int16_t(control.x), int16_t(control.y), uint16_t(control.width),
                                                     uint16_t(control.height), uint16_t(control.defWidth),
                                                     uint16_t(control.defHeight)});
        }
    }
    FrameTryLoadForm(frameId, name);
}

bool FrameLoadForm(uint32_t frameId, const wchar_t* name, const std::source_location& caller) {
    if (FrameTryLoadForm(frameId, name))
        return true;
    // The default argument is evaluated where FrameLoadForm is called, so the name reported is
    // that of the function asking for the form.
    LogMissingName(LOG_MISSING_FORM, name, caller.function_name());
    return false;
}

// Walks the form's controls and looks up a child for each, so children the form does not mention
// keep whatever binding they had. Children created after this call stay unbound until a form is
// loaded again.
bool FrameTryLoadForm(uint32_t frameId, const wchar_t* name) {
    ASSERT_MSG(name, "formName");
    Frame* frame = IFrameGetOrRoot(frameId);
    if (!name)
        return false;
    uint32_t hash = StrHashI(name);
    const FormRecord* form = FindForm(hash);
    if (!form)
        return false;
    // Kept even if no child matches, since the frame's own designed size is read through this
    // hash.
    frame->form.formHash = hash;
    for (uint32_t index = form->first; index < uint32_t(form->first) + form->count; ++index) {
        const ControlPlacement& placement = FormList().controls[index];
        Frame* child = nullptr;
        if (placement.flags & FRAME_FORM_BY_CODE) {
            // The root is passed as 0 here, not by its own id; a result of 0 means there is no
            // such child.
            uint32_t childId = FrameGetChild(frame->msg.id == IFrameRoot()->msg.id ? 0 : frame->msg.id, placement.key);
            child = childId ? IFrameGet(childId) : nullptr;
        } else {
            child = IFrameChildByNameHash(frame, placement.key);
        }
        if (!child)
            continue;
        child->form.ctlSpec = int32_t(index);
        // Binding moves nothing by itself; the layout pass asks the functions below for size and
        // offset.
        IFrameQueueLayout(child);
    }
    return true;
}

// --- The rect part's questions ---

Vec2 IFrameFormDesignedSize(const Frame* frame) {
    // ~0u marks a frame into which no form has been loaded.
    if (frame->form.formHash == ~0u)
        return {0, 0};
    const FormRecord* form = FindForm(frame->form.formHash);
    ASSERT_MSG(form, "dlgSpec");
    return form ? Vec2{float(form->width), float(form->height)} : Vec2{0, 0};
}

Vec2 IFrameFormDefSize(const Frame* frame) {
    const ControlPlacement* placement = BoundControl(frame);
    return placement ? Vec2{float(placement->defWidth), float(placement->defHeight)} : Vec2{0, 0};
}

// Answers false and leaves `*size` alone for an unbound child. A width or height of 0 stays 0 even
// when both edges are anchored.
bool IFrameFormSize(const Frame* frame, Vec2* size) {
    const ControlPlacement* placement = BoundControl(frame);
    if (!placement)
        return false;
    const FormRecord& form = FormOf(*placement);
    int32_t refWidth;
    int32_t refHeight;
    Reference(frame, *placement, &refWidth, &refHeight);
    int32_t width = placement->width;
    int32_t height = placement->height;
    // Adds the parent's growth over the designed width. Designed 100 wide in 300, the child
    // becomes 100 + 400 - 300 = 200 in a parent of 400; in one of 150 the sum is -50 and is raised
    // to 1.
    if (width && (placement->flags & FRAME_FORM_HORIZONTAL) == FRAME_FORM_HORIZONTAL)
        width = std::max(1, width + refWidth - form.width);
    if (height && (placement->flags & FRAME_FORM_VERTICAL) == FRAME_FORM_VERTICAL)
        height = std::max(1, height + refHeight - form.height);
    *size = {float(width), float(height)};
    return true;
}

// `size` is the size the child really gets, which may differ from the form's; the right, bottom
// and centred cases use it so that the edge or centre stays put. An unbound child gets {0, 0}.
Vec2 IFrameFormOffset(const Frame* frame, Vec2 size) {
    const ControlPlacement* placement = BoundControl(frame);
    if (!placement)
        return {0, 0};
    const FormRecord& form = FormOf(*placement);
    int32_t refWidth;
    int32_t refHeight;
    Reference(frame, *placement, &refWidth, &refHeight);
    int32_t childWidth = MathRoundToInt(size.x);
    int32_t childHeight = MathRoundToInt(size.y);
    int32_t x = placement->x;
    int32_t y = placement->y;
    int32_t w = placement->width;
    int32_t h = placement->height;
    uint32_t horizontal = placement->flags & FRAME_FORM_HORIZONTAL;
    uint32_t vertical = placement->flags & FRAME_FORM_VERTICAL;
    // Holds for the left letter and for left with right, where the extra width went into the size.
    int32_t left = x;
    // Keeps the gap to the right edge: x 10, width 80 in a form of 300 leaves 210. In a parent of
    // 400, 80 + 10 + 400 - 300 - 80 = 110, and 110 + 80 is again 210 short of 400. Without a
    // letter the distance between the centres is kept, each term being halved in integers by
    // itself.
    if (horizontal == FRAME_FORM_RIGHT)
        left = w + x + refWidth - form.width - childWidth;
    else if (!horizontal)
        left = w / 2 + refWidth / 2 + x - form.width / 2 - childWidth / 2;
    int32_t top = y;
    if (vertical == FRAME_FORM_BOTTOM)
        top = h + y + refHeight - form.height - childHeight;
    else if (!vertical)
        top = refHeight / 2 + h / 2 + y - form.height / 2 - childHeight / 2;
    // A screen position becomes one in the parent: its client upper left corner, counted down from
    // the screen's upper edge and whole as the form's own numbers are, is taken off.
    if (placement->flags & FRAME_FORM_SCREEN) {
        // A frame without a parent keeps the screen position. On a screen 768 high, a parent whose
        // client top is at 700 takes 68 off `top`.
        if (const Frame* parent = IFrameParent(frame)) {
            left -= MathRoundToInt(parent->rect.client.x1);
            top -= MathRoundToInt(FrameGetRootSize().y - parent->rect.client.y2);
        }
    }
    // The placement counts down from the parent's upper edge to the frame's; the toolkit counts up
    // from the lower edge of the parent's actual client height, which need not be whole.
    return {float(left), IFrameParentClientSize(frame).y - float(top) - size.y};
}
