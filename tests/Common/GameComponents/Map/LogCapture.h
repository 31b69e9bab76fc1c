#pragma once
#include "Common/BaseComponents/Debug/LogCapture.h"

namespace map_test {
using testing_support::LogCapture;
} // namespace map_test
