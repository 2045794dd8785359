#pragma once

// The Unicode text helpers live in kit/base (base/unicode_text.h) so that every library can use
// them; this header stays for the code that still includes it from here.

#include "base/unicode_text.h"
