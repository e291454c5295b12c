#include "app/redostack.h"
