#include "interpret/Filter.h"
