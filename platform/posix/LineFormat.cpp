// Line format of a tty through termios2, apart from <termios.h>.
#include "platform/posix/LineFormat.h"

// Only the kernel's termios2 here; glibc's <termios.h> defines a different struct termios.
#include <asm/termbits.h>
#include <sys/ioctl.h>

#include <cerrno>

namespace z102::platform::posix {

namespace {

tcflag_t SizeFlag(int dataBits) {
    switch (dataBits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
    }
}

tcflag_t ParityFlags(Parity parity) {
    switch (parity) {
    case Parity::None: return 0;
    case Parity::Odd: return PARENB | PARODD;
    case Parity::Even: return PARENB;
    case Parity::Mark: return PARENB | CMSPAR | PARODD;
    case Parity::Space: return PARENB | CMSPAR;
    }
    return 0;
}

}  // namespace

int ApplyLineFormat(int fd, const PortSettings& settings, bool withParity) {
    termios2 tio{};
    // No IGNBRK/BRKINT: a break reads as FF 00 00. No IGNPAR/ISTRIP: faulty bytes read as FF 00 x
    // and a data byte FF as FF FF. No IXON/IXOFF, no CR/LF translation.
    tio.c_iflag = INPCK | PARMRK;
    tio.c_oflag = 0;
    tio.c_lflag = 0;
    // CLOCAL: a carrier drop must not hang the port up; HUPCL: closing drops DTR (and hangs up a modem).
    tio.c_cflag = CREAD | CLOCAL | HUPCL | SizeFlag(settings.dataBits) | BOTHER | (BOTHER << IBSHIFT);
    if (settings.stopBits == 2) tio.c_cflag |= CSTOPB;
    if (withParity) tio.c_cflag |= ParityFlags(settings.parity);
    tio.c_ispeed = static_cast<speed_t>(settings.baud);
    tio.c_ospeed = static_cast<speed_t>(settings.baud);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (ioctl(fd, TCSETS2, &tio) != 0) return errno != 0 ? errno : EIO;
    return 0;
}

}  // namespace z102::platform::posix
