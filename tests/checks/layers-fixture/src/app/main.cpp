#include "main.h"

#include "base/core.h"
#include "ui/widget.h"
