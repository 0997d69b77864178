#include "interpret/TeleAusgabe.h"
