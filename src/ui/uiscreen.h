// Screenshots. The root frame begins one when the screenshot key goes down and completes it on
// the next rendered frame: in between the interface may be hidden, the cursor is, and the scene
// draws at its best quality. The picture goes to the next free "kv%03u.jpg" of the user's "Screens"
// folder (a BMP with the command-line flag "bmp" or when the JPEG cannot be written) and the
// chat tells the player where.
#pragma once

#include <cstddef>
#include <cstdint>

// Begins a screenshot: without `keepUi` the interface is left out of the picture. Nothing while
// one is pending.
void UiScreenshotBegin(bool keepUi);
// Whether a screenshot waits for its rendered frame.
bool UiScreenshotIsPending();
// Writes the pending screenshot and restores what UiScreenshotBegin changed.
void UiScreenshotComplete();

// The next file's full path into `path` of `chars` characters; false when the folder cannot be
// made or every number from 1 to 999 is taken.
bool UiScreenshotMakePath(size_t chars, wchar_t* path);
// Reads the back buffer into the file `path` (whose extension may become ".bmp"); false when
// nothing was written.
bool UiScreenshotWrite(size_t chars, wchar_t* path);
