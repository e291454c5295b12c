#include "app/recoverystore.h"
