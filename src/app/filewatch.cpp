#include "app/filewatch.h"
