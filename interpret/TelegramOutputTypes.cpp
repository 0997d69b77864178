#include "interpret/TelegramOutputTypes.h"

namespace z102::interpret {

T_TeleAusgabe TeleAusgabe;

}  // namespace z102::interpret
