// The global telegram output state TeleAusgabe: the log view's, and the last record's time for all.
#include "interpret/TelegramOutputTypes.h"

namespace z102::interpret {

T_TeleAusgabe TeleAusgabe;

}  // namespace z102::interpret
