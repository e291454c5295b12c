#include "widget.h"

#include "app/main.h"
