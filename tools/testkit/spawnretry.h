// Starting a process under Wine fails now and then on a busy machine (ERROR_INTERNAL_ERROR, about
// once in a couple of thousand starts). The tests start thousands - every death test is a child -
// so the test programs try such a start again instead of failing the test that asked for it.
#pragma once

// Points this program's imports of CreateProcessA and CreateProcessW at versions that try a start
// that failed with ERROR_INTERNAL_ERROR again, a few times. Call once, before any test runs.
void TestRetryFailedProcessStarts();
