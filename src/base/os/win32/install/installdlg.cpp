// The install-folder dialog: a path edit over the shell's folder tree. Its template is built in
// memory, since the program carries no resource script.
#include <windows.h>

#include <commctrl.h>
#include <objbase.h>
#include <shlobj.h>

#include <cstring>

#include "base/rtl/assertion.h"
#include "base/rtl/mem.h"
#include "base/os/win32/install/install.h"
#include "base/os/win32/install/installdir.h"
#include "base/os/win32/install/installint.h"
#include "base/os/win32/osdlgtemplate.h"
#include "base/os/win32/osstr.h"
#include "base/os/win32/oswindow.h"
#include "base/rtl/str.h"

namespace {

// BuildTemplate gives the controls these ids, OnInit finds them by id, and DlgProc knows the
// tree's notices by DLG_ID_TREE.
const WORD DLG_ID_LOCATION_LABEL = 101;
const WORD DLG_ID_FOLDERS_LABEL = 102;
const WORD DLG_ID_PATH = 103;
const WORD DLG_ID_TREE = 104;
// These are the system's predefined class atoms, which a dialog template can carry in place of a
// class name.
const WORD DLG_CLASS_BUTTON = 0x0080;
const WORD DLG_CLASS_EDIT = 0x0081;
const WORD DLG_CLASS_STATIC = 0x0082;

// The shell is asked for these bits only. A further attribute test in AddItem needs its bit added
// here as well.
const SFGAOF DLG_ATTRIBUTES = SFGAO_HASSUBFOLDER | SFGAO_FILESYSTEM | SFGAO_FOLDER | SFGAO_FILESYSANCESTOR |
                              SFGAO_COMPRESSED | SFGAO_HIDDEN | SFGAO_LINK;

// One control of the template. The position and size are in dialog units, and BuildTemplate adds
// WS_CHILD and WS_VISIBLE to `style`.
struct DlgControl {
    WORD id;
    WORD atom;               // 0: the tree view, named by class
    DWORD style;
    DWORD exStyle;
    short x, y, cx, cy;
};

// The order is the tab order. A label's access key moves the focus to the next control that can
// take it, so each label has to stay directly before its edit or tree.
const DlgControl s_controls[] = {
    {DLG_ID_LOCATION_LABEL, DLG_CLASS_STATIC, SS_LEFT, 0, 6, 6, 244, 8},
    {DLG_ID_PATH, DLG_CLASS_EDIT, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 0, 6, 17, 244, 14},
    {DLG_ID_FOLDERS_LABEL, DLG_CLASS_STATIC, SS_LEFT, 0, 6, 36, 244, 8},
    {DLG_ID_TREE, 0,
     WS_TABSTOP | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_DISABLEDRAGDROP |
         TVS_NOTOOLTIPS,
     WS_EX_CLIENTEDGE, 6, 47, 244, 127},
    {IDOK, DLG_CLASS_BUTTON, BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 257, 4, 50, 14},
    {IDCANCEL, DLG_CLASS_BUTTON, BS_PUSHBUTTON | WS_TABSTOP, 0, 257, 22, 50, 14},
};

// Words of the template: the header, the font and six controls fit easily.
const size_t DLG_TEMPLATE_WORDS = 512;

// The dialog's template in dialog units, into `words` of DLG_TEMPLATE_WORDS.
void BuildTemplate(WORD* words) {
    // Windows reads the words by position, so they have to keep this order: styles, item count,
    // position and size, menu, class and title. DS_SETFONT makes a point size and a font name
    // follow the title.
    COsDialogTemplate out(words);
    out.Dword(DS_MODALFRAME | DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU);
    out.Dword(0);
    // Taken from the table, so that a control added there is counted too.
    out.Word(WORD(sizeof(s_controls) / sizeof(s_controls[0])));
    out.Word(21);
    out.Word(24);
    out.Word(313);
    out.Word(178);
    out.Word(0);  // no menu
    out.Word(0);  // the standard class
    // The title stays empty because OnInit sets it from the localised strings, as it does the
    // texts of the labels and buttons.
    out.Text(L"");
    out.Word(8);
    out.Text(L"MS Sans Serif");
    for (const DlgControl& control : s_controls) {
        // Each item must start on a 4-byte boundary. The texts before it vary in length, and
        // without the padding Windows would read the style from the wrong place.
        out.AlignDword();
        out.Dword(WS_CHILD | WS_VISIBLE | control.style);
        out.Dword(control.exStyle);
        out.Word(WORD(control.x));
        out.Word(WORD(control.y));
        out.Word(WORD(control.cx));
        out.Word(WORD(control.cy));
        out.Word(control.id);
        if (control.atom) {
            // 0xFFFF announces a class atom in the next word; without it the class is read as a
            // text, as for the tree.
            out.Word(0xFFFF);
            out.Word(control.atom);
        } else {
            out.Text(WC_TREEVIEWW);
        }
        out.Text(L"");
        out.Word(0);  // no creation data
    }
}

// Lives on the stack of InstallBrowseFolder for the length of the modal call and reaches DlgProc
// through DWLP_USER. OnInit fills the handles and shell interfaces, and OnDestroy gives back the
// font and the interfaces.
struct DlgState {
    HWND dialog;
    HWND tree;
    HWND edit;
    HFONT font;
    wchar_t* path;  // the caller's buffer: the proposed path, then the chosen one
    size_t chars;
    IMalloc* allocator;
    IShellFolder* desktop;
};

// A tree item's data: its folder's absolute identifier list and the folder that holds it.
struct DlgItem {
    // Allocated by ILCombine and owned by the item until its delete notice.
    PIDLIST_ABSOLUTE absolute;
    // Carries a reference of the item's own, released with the item.
    IShellFolder* parent;
};

// Picks out floppy, removable, network and CD drives and network places. An item that the shell
// cannot describe is not left out on that account.
bool IsLeftOutDrive(IShellFolder* folder, PCUITEMID_CHILD child) {
    SHDESCRIPTIONID description = {};
    if (FAILED(SHGetDataFromIDListW(folder, child, SHGDFIL_DESCRIPTIONID, &description, sizeof(description))))
        return false;
    switch (description.dwDescriptionId) {
    case SHDID_COMPUTER_DRIVE35:
    case SHDID_COMPUTER_DRIVE525:
    case SHDID_COMPUTER_REMOVABLE:
    case SHDID_COMPUTER_NETDRIVE:
    case SHDID_COMPUTER_CDROM:
    case SHDID_NET_DOMAIN:
    case SHDID_NET_SERVER:
    case SHDID_NET_SHARE:
    case SHDID_NET_RESTOFNET:
    case SHDID_NET_OTHER:
        return true;
    default:
        return false;
    }
}

// The name the folder shows for `child`, into `text` of MAX_PATH characters.
bool DisplayName(IShellFolder* folder, PCUITEMID_CHILD child, wchar_t* text) {
    STRRET name = {};
    if (FAILED(folder->GetDisplayNameOf(child, SHGDN_INFOLDER, &name)))
        return false;
    // The shell hands a name over in one of three forms: an allocated wide string that has to be
    // freed here, ANSI text inside the STRRET, or ANSI text at a byte offset within the child's
    // own identifier list.
    switch (name.uType) {
    case STRRET_WSTR:
        StrCopy(text, name.pOleStr, MAX_PATH);
        CoTaskMemFree(name.pOleStr);
        return true;
    case STRRET_CSTR:
        OsStrToWide(text, name.cStr, MAX_PATH);
        return true;
    case STRRET_OFFSET:
        OsStrToWide(text, reinterpret_cast<const char*>(child) + name.uOffset, MAX_PATH);
        return true;
    default:
        return false;
    }
}

// With SHGFI_PIDL the path argument is read as an identifier list, hence the cast. The answer is
// an index into the system image list that OnInit gives the tree; a failed query leaves it 0.
int SmallIcon(PCIDLIST_ABSOLUTE absolute, UINT extra) {
    SHFILEINFOW info = {};
    SHGetFileInfoW(reinterpret_cast<LPCWSTR>(absolute), 0, &info, sizeof(info),
                   SHGFI_PIDL | SHGFI_SYSICONINDEX | SHGFI_SMALLICON | extra);
    return info.iIcon;
}

// Adds one shell item to the tree, or returns silently when the item is filtered out or its
// attributes, name or identifier list cannot be had. On success the new tree item owns its
// DlgItem.
void AddItem(DlgState* state, HTREEITEM parentItem, IShellFolder* folder, PCIDLIST_ABSOLUTE parentAbsolute,
             PCUITEMID_CHILD child) {
    SFGAOF attributes = DLG_ATTRIBUTES;
    if (FAILED(folder->GetAttributesOf(1, &child, &attributes)))
        return;
    if (attributes & (SFGAO_COMPRESSED | SFGAO_HIDDEN))
        return;
    // SFGAO_FILESYSANCESTOR lets through items that are no folders on disk themselves but lead to
    // some, such as the computer.
    if (!(attributes & (SFGAO_FILESYSTEM | SFGAO_FILESYSANCESTOR)) || IsLeftOutDrive(folder, child))
        return;
    wchar_t text[MAX_PATH];
    if (!DisplayName(folder, child, text))
        return;
    // The absolute list lets Expand open the item from the desktop without walking its parents. At
    // the top level `parentAbsolute` is null and the result is a copy of `child`.
    PIDLIST_ABSOLUTE absolute = ILCombine(parentAbsolute, child);
    if (!absolute)
        return;

    DlgItem* data = MemNewObject<DlgItem>(__FILE__, __LINE__, absolute, folder);
    // Expand releases its folder as soon as the children are added, so each item needs a reference
    // of its own.
    folder->AddRef();
    TVINSERTSTRUCTW insert = {};
    insert.hParent = parentItem;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = text;
    insert.item.iImage = SmallIcon(absolute, (attributes & SFGAO_LINK) ? SHGFI_LINKOVERLAY : 0);
    insert.item.iSelectedImage = (attributes & SFGAO_FOLDER) ? SmallIcon(absolute, SHGFI_OPENICON) : insert.item.iImage;
    // Shows an expand button although no child is loaded yet. Expand later fills in the children
    // or takes the button away.
    insert.item.cChildren = (attributes & SFGAO_HASSUBFOLDER) ? 1 : 0;
    insert.item.lParam = reinterpret_cast<LPARAM>(data);
    // Without a tree item no delete notice will come, so everything the item would have owned is
    // given back here.
    if (!SendMessageW(state->tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert))) {
        folder->Release();
        CoTaskMemFree(absolute);
        MemFree(data);
    }
}

// Adds the subfolders of `folder` (at `absolute`) under `parentItem`; answers how many.
uint32_t AddChildren(DlgState* state, HTREEITEM parentItem, IShellFolder* folder, PCIDLIST_ABSOLUTE absolute) {
    IEnumIDList* children = nullptr;
    // A folder may answer S_FALSE and no enumerator when it has nothing to list, so only S_OK goes
    // on. The dialog is the owner of any window the shell needs to show.
    if (folder->EnumObjects(state->dialog, SHCONTF_FOLDERS, &children) != S_OK || !children)
        return 0;
    uint32_t added = 0;
    PITEMID_CHILD child = nullptr;
    while (children->Next(1, &child, nullptr) == S_OK) {
        AddItem(state, parentItem, folder, absolute, child);
        // The enumerator allocates each list for the caller. AddItem has combined it into a list
        // of its own, so it can go.
        CoTaskMemFree(child);
        // Also counts children that AddItem left out, which is why Expand asks the tree as well
        // whether a child is there.
        ++added;
    }
    children->Release();
    return added;
}

// Answers null when the tree does not know `item`, as when a selection change carries no new item.
DlgItem* ItemData(DlgState* state, HTREEITEM item) {
    TVITEMW query = {};
    query.mask = TVIF_PARAM;
    query.hItem = item;
    if (!SendMessageW(state->tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&query)))
        return nullptr;
    return reinterpret_cast<DlgItem*>(query.lParam);
}

// CompareIDs packs a signed order into the low 16 bits of its result. The cast to short brings the
// sign back: 0xFFFF becomes -1 where it would otherwise count as 65535. The desktop can compare
// any two items because their lists start from it.
int CALLBACK CompareItems(LPARAM a, LPARAM b, LPARAM desktop) {
    HRESULT order = reinterpret_cast<IShellFolder*>(desktop)->CompareIDs(
        0, reinterpret_cast<DlgItem*>(a)->absolute, reinterpret_cast<DlgItem*>(b)->absolute);
    return short(HRESULT_CODE(order));
}

// Loads an item's folders when it is first opened. Children already present end the call, so
// opening the item again does not add them twice.
void Expand(DlgState* state, HTREEITEM item) {
    if (SendMessageW(state->tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)))
        return;
    DlgItem* data = ItemData(state, item);
    if (!data)
        return;
    void* bound = nullptr;
    // Absolute lists start at the desktop, so its folder binds an item at any depth. It is not
    // null here, since without it OnInit adds no items.
    IShellFolder* folder = SUCCEEDED(state->desktop->BindToObject(data->absolute, nullptr, IID_IShellFolder, &bound))
                               ? static_cast<IShellFolder*>(bound)
                               : nullptr;
    uint32_t added = folder ? AddChildren(state, item, folder, data->absolute) : 0;
    if (folder)
        folder->Release();
    if (added && SendMessageW(state->tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item))) {
        TVSORTCB sort = {item, CompareItems, reinterpret_cast<LPARAM>(state->desktop)};
        SendMessageW(state->tree, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
        return;
    }
    // Nothing came into the tree, so the item loses its expand button.
    TVITEMW update = {};
    update.mask = TVIF_CHILDREN;
    update.hItem = item;
    update.cChildren = 0;
    SendMessageW(state->tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&update));
}

// Proposes the product's folder inside the selected one by writing it into the edit; `state->path`
// is not changed.
void OnSelect(DlgState* state, HTREEITEM item) {
    DlgItem* data = ItemData(state, item);
    wchar_t folder[MAX_PATH];
    if (!data || !SHGetPathFromIDListW(data->absolute, folder) || !folder[0]) {
        // An item without a path on disk brings back the path first proposed, which `state->path`
        // holds until OK succeeds.
        SetWindowTextW(state->edit, state->path);
        return;
    }
    size_t length = StrLen(folder);
    wchar_t path[MAX_PATH];
    StrPrintf(path, MAX_PATH, folder[length - 1] == L'\\' ? L"%s%s" : L"%s\\%s", folder, IInStrGetLocalizedGameName());
    SetWindowTextW(state->edit, path);
}

// Stores the handles first, because the steps after them, down to filling the tree, work through
// `state`.
void OnInit(HWND dialog, DlgState* state) {
    state->dialog = dialog;
    state->tree = GetDlgItem(dialog, DLG_ID_TREE);
    state->edit = GetDlgItem(dialog, DLG_ID_PATH);
    OsWindowCenter(dialog);
    // The two tables pair up by index, and the count in the call has to match them. Id 0 goes with
    // the dialog's caption.
    static const uint32_t s_ids[] = {0, IDOK, IDCANCEL, DLG_ID_LOCATION_LABEL, DLG_ID_FOLDERS_LABEL};
    static const uint32_t s_strings[] = {INSTALL_STR_SELECT_FOLDER, INSTALL_STR_OK, INSTALL_STR_CANCEL,
                                         INSTALL_STR_LOCATION, INSTALL_STR_FOLDERS};
    InStrSetWindowTexts(dialog, 5, s_ids, s_strings);
    state->font = CreateFontW(12, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_ONLY_PRECIS, 0, 0,
                              VARIABLE_PITCH | FF_SWISS, L"MS Shell Dlg");
    // The tree is not in this list and keeps the font of the template.
    static const int s_fontControls[] = {DLG_ID_PATH, DLG_ID_LOCATION_LABEL, DLG_ID_FOLDERS_LABEL, IDOK, IDCANCEL};
    for (int id : s_fontControls)
        SendDlgItemMessageW(dialog, id, WM_SETFONT, reinterpret_cast<WPARAM>(state->font), FALSE);
    SetWindowTextW(state->edit, state->path);
    if (FAILED(SHGetDesktopFolder(&state->desktop)))
        state->desktop = nullptr;
    if (FAILED(SHGetMalloc(&state->allocator)))
        state->allocator = nullptr;
    SHFILEINFOW info = {};
    // With SHGFI_SYSICONINDEX the call returns the system image list itself. That list belongs to
    // the shell, so it is not destroyed with the dialog.
    HIMAGELIST icons = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    SendMessageW(state->tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(icons));
    // Only the first level is loaded now; the deeper ones follow as the player opens items.
    if (state->desktop)
        AddChildren(state, TVI_ROOT, state->desktop, nullptr);
}

// Works on a copy of the text, because the check rewrites its path in place and empties it on
// failure. The caller's buffer changes only after the folder has passed.
void OnOk(DlgState* state) {
    wchar_t path[MAX_PATH] = {};
    GetWindowTextW(state->edit, path, MAX_PATH);
    // The check has already told the player the reason, and the dialog stays open with the typed
    // text for another try.
    if (!InstallCheckFolder(state->dialog, MAX_PATH, path))
        return;
    StrCopy(state->path, path, state->chars);
    EndDialog(state->dialog, 1);
}

void OnDestroy(DlgState* state) {
    DeleteObject(state->font);
    // WM_DESTROY reaches the dialog before its child windows are destroyed, so the tree can still
    // send a delete notice for each item. Those notices free the items' data.
    SendMessageW(state->tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    if (state->desktop)
        state->desktop->Release();
    if (state->allocator)
        state->allocator->Release();
}

// `state` is null until WM_INITDIALOG has stored it. Messages can arrive earlier, while the
// controls are being created, so the notice and destroy cases test it.
INT_PTR CALLBACK DlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    DlgState* state = reinterpret_cast<DlgState*>(GetWindowLongPtrW(dialog, DWLP_USER));
    switch (message) {
    case WM_INITDIALOG:
        SetWindowLongPtrW(dialog, DWLP_USER, lParam);
        // `state` was read before the pointer was stored, so `lParam` is used here.
        OnInit(dialog, reinterpret_cast<DlgState*>(lParam));
        // TRUE lets the system give the focus to the first tab stop, which is the path edit.
        return TRUE;
    case WM_COMMAND:
        // The dialog manager also turns Enter into the default button's IDOK, and Esc and the
        // close box into IDCANCEL.
        if (LOWORD(wParam) == IDOK)
            OnOk(state);
        else if (LOWORD(wParam) == IDCANCEL)
            EndDialog(dialog, 0);
        return TRUE;
    case WM_NOTIFY: {
        const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
        if (!state || header->idFrom != DLG_ID_TREE)
            return FALSE;
        const NMTREEVIEWW* notice = reinterpret_cast<const NMTREEVIEWW*>(lParam);
        switch (header->code) {
        case TVN_ITEMEXPANDINGW:
            // The notice comes for collapsing too, which needs no loading.
            if (notice->action & TVE_EXPAND)
                Expand(state, notice->itemNew.hItem);
            // TRUE only says that the notice was handled. Stopping the expansion would take a
            // value in DWLP_MSGRESULT.
            return TRUE;
        case TVN_SELCHANGEDW:
            OnSelect(state, notice->itemNew.hItem);
            return TRUE;
        case TVN_DELETEITEMW:
            // The one place where the data of an inserted item is freed, for whatever reason the
            // item goes.
            if (DlgItem* data = reinterpret_cast<DlgItem*>(notice->itemOld.lParam)) {
                CoTaskMemFree(data->absolute);
                data->parent->Release();
                MemFree(data);
            }
            return TRUE;
        default:
            return FALSE;
        }
    }
    case WM_DESTROY:
        if (state)
            OnDestroy(state);
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace

bool InstallBrowseFolder(wchar_t* path, size_t chars) {
    ASSERT(path);
    ASSERT(chars);
    // The tree view's class has to be registered before a template that names it is used, or the
    // dialog cannot be created.
    INITCOMMONCONTROLSEX controls = {sizeof(controls), ICC_TREEVIEW_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&controls);
    // The shell's interfaces need COM on this thread. S_FALSE, for COM already started here,
    // counts as success and has to be balanced as well; a failure must not be.
    bool com = SUCCEEDED(CoInitialize(nullptr));
    DlgState state = {};
    state.path = path;
    state.chars = chars;
    // Windows expects a dialog template on a 4-byte boundary, which an array of WORD alone does
    // not promise.
    alignas(4) WORD words[DLG_TEMPLATE_WORDS];
    BuildTemplate(words);
    // Returns after the dialog is destroyed, so `state` and `words` outlive it and OnDestroy has
    // released the shell's objects before COM is closed. The result is 1 from OnOk, 0 from
    // cancelling and -1 when the dialog could not be created.
    INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), reinterpret_cast<const DLGTEMPLATE*>(words),
                                             OsWindowGetActive(), DlgProc, reinterpret_cast<LPARAM>(&state));
    if (com)
        CoUninitialize();
    ASSERT_MSG(result != -1, "result != -1");
    return result == 1;
}
