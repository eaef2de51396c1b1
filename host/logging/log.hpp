#pragma once
// The host's modules log through the shared set-up; this name stays for files not yet switched.
#include "common/logging.hpp"
