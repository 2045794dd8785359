#pragma once

// The search library: normalisation and scoring, the index and its vocabulary.

#include "search/index.h"
#include "search/text.h"
#include "search/vocabulary.h"
