#include "document/formatruns.h"
