#include "ui/widget.h"
