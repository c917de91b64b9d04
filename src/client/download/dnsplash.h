// The windows of the start-up content check: the splash window, which shows the start-up content
// arriving, and the install window (dninstall.h), which connects, lets the player choose the
// install folder and shows the new program arriving. The check (dnstart.cpp) makes one of them,
// hands it the file client's state on every pass and deletes it when it ends; while a start-up
// window exists, the download's progress is tracked.
#pragma once

#include <cstdint>

#include "client/download/dndlg.h"
#include "client/download/dntrack.h"
#include "engine/net/filecli/fc.h"

class StartupWindow : public DownloadDialog {
public:
    // Begins tracking from the file client's progress `start`.
    explicit StartupWindow(const FcProgress& start);
    // Ends tracking.
    ~StartupWindow() override;

    // One pass of the check: shows the file client's `state` (FC_STATE_) and `progress` and pumps
    // the window's messages. False when the check must end (the player finished, the window went).
    virtual bool Update(uint32_t state, const FcProgress& progress) = 0;
    // Whether the new program file may be written now.
    virtual bool Ready() const = 0;
    // Shows that the new program could not be installed; only the install window can.
    virtual void ShowInstallFailure();
};

// The splash window of an ordinary start.
StartupWindow* DownloadNewSplashWindow(const FcProgress& start);

// The texts under the splash window's bar for what `answer` reports: the phase (bytes and rate
// while downloading) and the files still to come (empty when not known).
void IDownloadPhaseText(const TrackAnswer& answer, char* text, uint32_t chars);
void IDownloadRemainingText(int32_t remaining, char* text, uint32_t chars);

// --- For tests ---

// Replaces the millisecond clock of the start-up windows (null: the executive's).
void DownloadTestSetWindowClock(uint32_t (*clock)());
// The start-up windows' clock.
uint32_t IDownloadWindowClock();
