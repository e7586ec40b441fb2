// The Microsoft C run-time calls the program uses, under the names our platform gives them:
// here they are the run-time's own.
#pragma once

#include <cstdlib>
#include <ctime>
#include <mbstring.h>

namespace msvcrt {
using ::_mbslen;
using ::exit;
using ::rand;
using ::srand;
using ::time;
using ::time_t;
constexpr int kRandMax = RAND_MAX;
} // namespace msvcrt
