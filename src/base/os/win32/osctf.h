// The text-services client of the game window: from Windows Vista on, while the keyboard layout is
// a text service rather than an imm32 input method, compositions, candidate lists, reading strings
// and the input-method state arrive through the Text Services Framework. The client turns them into
// the same records the imm32 road makes (osimerecord.h) and appends them to the OS input queue as
// the private messages below; the input-method layer (osime.h) decides when it runs, forwards the
// controls' commands to it and translates the private messages. Everything runs on the thread that
// owns the game window.
#pragma once

#include <windows.h>

#include <cstdint>

// Private messages the client appends with OsInputPost; OsInputMsg::data carries the payload.
const UINT CTF_MSG_RECORD = WM_APP + 4;              // data: a finished OsMsg (state or selection)
const UINT CTF_MSG_COMPOSITION = WM_APP + 5;         // data: composition payload
const UINT CTF_MSG_CANDIDATES_OPENED = WM_APP + 6;   // data: candidate payload
const UINT CTF_MSG_CANDIDATES_CHANGED = WM_APP + 7;  // data: candidate payload
const UINT CTF_MSG_CANDIDATES_CLOSED = WM_APP + 8;   // no data
const UINT CTF_MSG_READING = WM_APP + 9;             // data: reading payload
const UINT CTF_MSG_READING_CLOSED = WM_APP + 10;     // no data

// Creates and binds the framework's objects and advises the client's sinks; false on any failure,
// after which nothing of the client remains and the input-method layer stays with imm32.
bool CtfInit();

// Builds the text store for `window`, the context over it in the focus document and the sinks.
void CtfAttachWindow(HWND window);

// Gives the framework's focus to the document over the text store (enabling posts the current
// state), or to the empty document.
void CtfEnable();
void CtfDisable();

// Replaces the store's text with `chars` UTF-16 units of `text`; ignored while the framework holds
// a lock of the store.
void CtfSetText(const wchar_t* text, uint32_t chars);

// Sets the store's selection between `start` and `end` (either order) with the caret at `cursor`;
// ignored while the framework holds a lock of the store.
void CtfSetSelection(int32_t cursor, int32_t start, int32_t end);

// The rectangle of the edited text in client coordinates, which the store reports on request.
void CtfSetTextRect(const RECT& rect);

// Whether the game draws candidate lists and reading strings itself; otherwise the text service
// shows its own windows and no candidate or reading records are made.
void CtfSetOwnUi(bool ownUi);

// Ends every composition with its current text.
void CtfTerminateComposition();

// Selects candidate `index` of the active candidate list, or closes that list.
void CtfSelectCandidate(uint32_t index);
void CtfCloseCandidate();

// Offers a key-down or key-up message to the framework's keystroke manager; true when the text
// service ate it.
bool CtfKeyDown(WPARAM wParam, LPARAM lParam);
bool CtfKeyUp(WPARAM wParam, LPARAM lParam);

// GetMessageW and PeekMessageW through the framework's message pump, so that text services see
// the thread's messages; same results as the system's.
BOOL CtfGetMessage(MSG* msg, HWND window, UINT first, UINT last);
BOOL CtfPeekMessage(MSG* msg, HWND window, UINT first, UINT last, UINT remove);

// Stops posting, unadvises every sink and releases every framework object.
void CtfShutdown();

// --- Test hooks ---

struct IUnknown;
struct ITextStoreACP;
struct ITfUIElementMgr;

// Sets the client up for `window` without the framework: a fresh text store and sink, enabled,
// drawing its own candidate UI, looking elements up in `elements` (may be null). Answers the store
// with a reference for the caller; CtfShutdown ends the setup.
ITextStoreACP* CtfTestAttachStore(HWND window, ITfUIElementMgr* elements);

// The client's sink (UI elements, profile activation, text edits) with a reference; null before
// the client is set up.
IUnknown* CtfTestSink();
