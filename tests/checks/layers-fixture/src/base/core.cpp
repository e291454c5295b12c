#include "core.h"

#include "helper.h"
#include "ui/widget.h"
