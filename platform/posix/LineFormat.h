#pragma once
// Line format of a tty through termios2, kept in a translation unit of its own: <asm/termbits.h>
// (needed for BOTHER, any baud rate) cannot share one with <termios.h>.

#include "platform/SerialPort.h"

namespace z102::platform::posix {

// Raw mode with the given format and no flow control; faulty bytes and breaks are marked in the
// input (INPCK|PARMRK), a read returns as soon as one byte waits. Parity without a CMSPAR-capable
// driver gives mark/space as the driver decides. withParity false leaves parity off whatever the
// settings say. Returns 0 or the errno of the failed call; the settings are never read back, since
// some drivers (pseudo-terminals) silently drop what they cannot do.
int ApplyLineFormat(int fd, const PortSettings& settings, bool withParity);

}  // namespace z102::platform::posix
