#include "settings/extrasettings.h"
