#include "bracers/partnerscan.h"
