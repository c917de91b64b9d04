// The headers that nearly every test program parses, compiled once for all of them: parsing
// GoogleTest and the standard library was most of the time it took to compile a test.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>
