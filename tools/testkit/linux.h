// Tests compare our results with tools that nobody here wrote (Python, iconv, openssl ...).
// Those run on the Linux side of Wine; these helpers start them and collect what they print.
#pragma once

#include <initializer_list>
#include <string>

struct LinuxResult {
    int exitCode = -1;   // -1 when the command could not be run or timed out
    std::string out;     // its standard output, byte for byte
    std::string err;     // its standard error
};

// The Debian packages whose programs or Python modules a command uses ("sox", "python3-numpy").
using LinuxPackages = std::initializer_list<const char*>;

// Runs `command` with /bin/sh on the Linux side, `input` on its standard input, and waits for it
// (at most `timeoutMs`: the bound only ends a command that hangs, and a reference tool started on
// a heavily loaded machine has been seen to need more than a minute). The command runs in a fresh
// scratch folder, its working directory. `packages` names every package whose program or module
// it uses beyond the shell: when the package list of scripts/setup lacks one, the running test
// fails naming it and nothing runs, on every machine, so no test passes only where a tool happens
// to be installed.
LinuxResult LinuxRun(LinuxPackages packages, const std::string& command, const std::string& input = std::string(),
                     unsigned timeoutMs = 300000);

// How long one command driving the X server (xdotool, xwininfo) may wait for it: a window to show,
// the focus to arrive. Generous, as a loaded X server has been seen to take seconds, yet well
// inside a test program's own time limit.
const unsigned LINUX_X_WAIT_SECONDS = 30;

// Runs `command`, which drives the X server with the programs of `packages`, as LinuxRun does, but
// ends it on the Linux side, with every program it started, once it has run `seconds`: xdotool's
// waits for a window or the focus have no bound of their own, and a focus that never comes must
// not hold the test. A command ended so exits with 124.
LinuxResult LinuxRunX(LinuxPackages packages, const std::string& command, unsigned seconds = LINUX_X_WAIT_SECONDS);

// Quotes `text` for /bin/sh so that it reaches the command as one argument, unchanged.
std::string LinuxQuote(const std::string& text);

// The Linux path of a Windows path, or an empty string when Wine cannot map it.
std::string LinuxPathOf(const std::wstring& windowsPath);

// Runs `command`, a start of a Windows program under Wine from the Linux side, as LinuxRun does. On a
// busy machine such a start has ended with exit code 1 before the program wrote a single byte; a
// program that ran writes something (GoogleTest's header at least), so a failed run that wrote
// nothing is tried again, up to three starts in all.
LinuxResult LinuxRunWine(LinuxPackages packages, const std::string& command);

// Runs the test program itself again under Wine from the Linux side, with the locale `locale`
// (such as "ja_JP.UTF-8"), running only the tests of `gtestFilter` (disabled ones included). Wine
// takes a program's locale and code page from the environment it starts in, which a child made
// by CreateProcess cannot change.
LinuxResult LinuxRunSelfUnderLocale(const std::string& locale, const std::string& gtestFilter);
