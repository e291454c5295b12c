#include "app/recoverycopy.h"
