// The input-method layer of the game window. The game draws its own text fields, so the Chinese,
// Japanese and Korean input methods cannot draw into them: this layer takes the composition,
// reading string and candidate list away from Windows and hands them on as OS input records
// (osimerecord.h) that the edit controls draw themselves. It works through the input method
// manager ("imm32.dll", loaded at run time) or, from Windows Vista on while the keyboard layout is
// a text service, through the text-services client (osctf.h). The OS input queue passes every
// message of the game window through the filter and translator below; the graphics device runs the
// controls' commands. Everything runs on the thread that owns the game window.
#pragma once

#include <windows.h>

#include <cstdint>

#include "base/os/win32/osinput.h"

// --- Life ---

// Chooses the road (text services or the input method manager), binds the manager's functions and
// prepares an empty composition. A missing manager leaves every operation without effect.
void ImeInit();

// Records `window` as the game window and gives it to the text-services client; on the manager's
// road takes the window's own input context away and creates the program's.
void ImeAttachWindow(HWND window);

// Gives the window its input context back, stops the text-services client, frees the state,
// restores the language bar and unloads the manager.
void ImeShutdown();

// --- The controls' commands (run by the graphics device) ---

// Associates the program's context with the window (or gives the text-services document the
// focus) and remembers that input methods are on; ImeDisable takes it away again.
void ImeEnable();
void ImeDisable();

// Cancels or completes the composition in progress; nothing when none.
void ImeCancelComposition();
void ImeCompleteComposition();

// Closes candidate list `list`.
void ImeCloseCandidate(uint32_t list);

// Selects candidate `index` of `list`; the page form also starts the list's page there (input
// method manager only).
void ImeSelectCandidate(uint32_t list, uint32_t index);
void ImeSelectCandidatePage(uint32_t list, uint32_t index);

// Text services only: whether the game draws candidate lists and reading strings itself; otherwise
// the text service shows its own windows.
void ImeSetOwnUi(bool ownUi);

// --- The focused field ---

// Copies `chars` UTF-16 units of the focused field's text into the composition state (or the
// text-services store).
void ImeSetText(const wchar_t* text, uint32_t chars);

// The field's caret and the two ends of its selection (either order).
void ImeSetSelection(int32_t cursor, int32_t start, int32_t end);

// Text services only: the client rectangle of the edited text.
void ImeSetTextRect(int32_t left, int32_t top, int32_t right, int32_t bottom);

// --- The OS input queue's calls ---

// Looks at a window message of the game window before it is queued; may attach an owned payload to
// `msg->data` for the translator. True when the message is consumed here (the window procedure then
// skips the default procedure).
bool ImeFilterMessage(OsInputMsg* msg);

// Fills `osMsg` for a queued input-method window message (language change, notify, composition);
// false when none results. A payload attached by the filter passes to `osMsg->data`.
bool ImeTranslateMessage(const OsInputMsg* msg, OsMsg* osMsg);

// Fills `osMsg` for a private message the layer or the text-services client queued (WM_APP + 2 and
// CTF_MSG_*), handing its payload on; false, the payload freed, when it is not a valid record.
bool ImeTranslatePrivateRecord(const OsInputMsg* msg, OsMsg* osMsg);

// Fetches the thread's next message as GetMessage does (0 on WM_QUIT). `*eaten` is set when the
// input method claimed it (the caller then neither translates nor dispatches it); `*wide` when it was
// fetched in wide form and must be dispatched so.
BOOL ImeGetMessage(MSG* msg, bool* eaten, bool* wide);

// Whether a message waits for the thread, without removing it.
BOOL ImePeekMessage(MSG* msg);

// The game window gained or lost the keyboard focus.
void ImeOnSetFocus();
void ImeOnKillFocus();

// Injects a Page Down, respectively Page Up, key press (key down only).
void ImeInjectPageDown();
void ImeInjectPageUp();

// --- Tests ---

// Loads the input method manager from `path` instead of the system's, from the next time the layer
// loads it (null: the system's manager again). The system's library stays in place for user32.
void ImeTestUseLibrary(const wchar_t* path);

// Whether ImeInit may start the text-services client (true, the default); false keeps the
// manager's road serving the input whatever the keyboard layout.
void ImeTestAllowTextServices(bool allow);
