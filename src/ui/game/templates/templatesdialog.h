// What the load, save and manage dialogs share: the list's folder and selection as they ask for
// them, the open-folder button that takes the place of their action button whenever a folder is
// selected, the warning that their character is gone, and the chat line that reports a result.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "engine/controls/ctllayout.h"
#include "ui/game/templates/templateslist.h"
#include "ui/game/templates/templatespath.h"

// The chat channel of the results.
const uint32_t TEMPLATES_CHAT_CHANNEL = 10;

const uint32_t TEMPLATES_TEXT_CLOSE = 24;
const uint32_t TEMPLATES_TEXT_OPEN_FOLDER = 59775;
const uint32_t TEMPLATES_TEXT_REFRESH = 59046;

TemplatesListSelection TemplatesDialogSelection(uint32_t list);
// Whether the selection names a stored template (the list answers no selection as template 0).
bool TemplatesDialogIsTemplate(const TemplatesListSelection& selection);
// The list's folder into `path` (TEMPLATES_PATH_CHARS).
void TemplatesDialogPath(uint32_t list, wchar_t* path);

// Creates a product button `code` of `frameId` captioned with text `textId`.
uint32_t TemplatesDialogCreateButton(uint32_t frameId, uint32_t code, uint32_t textId);

// Shows the action button (enabled or not) and hides the open-folder button in its place.
void TemplatesDialogShowAction(uint32_t openButton, uint32_t actionButton, bool enabled);
// Shows the open-folder button for `selection` (a folder, or the parent row or nothing, which
// lead up) and hides and disables the action button in its place.
void TemplatesDialogShowOpenFolder(uint32_t openButton, uint32_t actionButton, const TemplatesListSelection& selection);

// Shows child `code` of `frameId` as the warning text `textId` naming the character of coded name
// `agentName`, over the other children; creates it the first time.
void TemplatesDialogShowWarning(uint32_t frameId, uint32_t code, uint32_t textId, const wchar_t* agentName);

// Layout pieces, each a row of the dialog's column: the list with the summary beside it; the
// warning of child `code` of `frameId` while it shows; the buttons `buttons` in order, then the
// open-folder and the action button in their shared place.
void TemplatesDialogAddBrowser(Ui::CLayout* layout, uint32_t list, uint32_t summary);
void TemplatesDialogAddWarning(Ui::CLayout* layout, uint32_t frameId, uint32_t code);
void TemplatesDialogAddButtons(Ui::CLayout* layout, std::initializer_list<uint32_t> buttons, uint32_t openButton,
                               uint32_t actionButton);
