#include "interpret/Z1TxtTb.h"
