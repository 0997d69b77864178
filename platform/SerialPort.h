#pragma once
// A serial port as the link engine sees it.

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace z102::platform {

enum class Parity : std::uint8_t { None = 0, Odd = 1, Even = 2, Mark = 3, Space = 4 };

struct PortSettings {
    int baud = 9600;
    int dataBits = 8;
    Parity parity = Parity::Even;
    int stopBits = 1;
};

// Line-error codes delivered with a chunk of received bytes.
enum LineError : std::uint16_t {
    kLineOk = 0,
    kLineOverrun = 1,
    kLineParity = 2,
    kLineFraming = 3,
    kLineBreak = 5,
};

class SerialPort {
public:
    virtual ~SerialPort() = default;
    virtual bool Open(int comNumber, const PortSettings& settings, std::string& error) = 0;
    virtual void Close() = 0;
    virtual bool IsOpen() const = 0;
    // Queues bytes for sending; false when the port failed.
    virtual bool Write(std::span<const std::uint8_t> bytes) = 0;
    virtual void FlushInput() = 0;
    virtual void SetRts(bool on) = 0;
    virtual void SetDtr(bool on) = 0;
    // UART-layout modem status: bit 4 CTS, 5 DSR, 6 RI, 7 DCD.
    virtual std::uint8_t ModemStatus() = 0;
    // Received chunks (at most 269 bytes) with the line error of their last byte.
    std::function<void(std::span<const std::uint8_t>, std::uint16_t lineError)> onData;
    std::function<void(std::uint8_t modemStatus)> onModemStatus;
    // The port failed (device removed, hang-up); it is closed when this runs.
    std::function<void(const std::string& reason)> onFailed;
};

}  // namespace z102::platform
