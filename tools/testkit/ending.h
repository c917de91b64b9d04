// What a test program must end before it exits. A Direct3D device left to the process's exit keeps
// Direct3D's rendering thread and its OpenGL context alive while Wine tears the process down: the
// program then crashes or is killed after every test passed, more often the busier the machine.
// The helpers that make such things register here; after the program's last test the registered
// ends run, and the program fails when a count still finds something alive.
#pragma once

#include <cstdint>
#include <functional>

// Runs `end` after the program's last test, before it exits: for what all its tests share, made
// once. The latest registered runs first.
void TestEndAfterTests(std::function<void()> end);

// Once the ends have run, `count` must answer 0, or the program fails saying how many `what`
// outlived the tests. A count registered again is checked once.
void TestCheckNoneOutlive(const char* what, uint32_t (*count)());

// Adds the environment that runs the ends and the checks after the last test; the test programs'
// entry calls it once, after the programs' own environments are added.
void TestAddEndingEnvironment();
