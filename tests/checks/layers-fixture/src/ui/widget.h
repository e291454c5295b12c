#pragma once

#include "base/core.h"
#include "extra/extra.h"
