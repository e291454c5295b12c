#include "document/fileidentity.h"
