#include "interpret/Colours.h"
