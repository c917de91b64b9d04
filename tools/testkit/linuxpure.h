// Reference tools whose output depends on their input alone, run once for a program and the
// processes it starts.
#pragma once

#include <string>

#include "testkit/linux.h"

// Runs `command` as LinuxRun does, for a command whose output depends on its input alone (a
// reference tool that generates data). A death test's child runs its test again from the start,
// and every such run of a tool there would start it anew: a successful run's output is kept for the
// processes the program starts afterwards, which take it instead (its standard error then empty).
LinuxResult LinuxRunPure(LinuxPackages packages, const std::string& command, const std::string& input = std::string());
