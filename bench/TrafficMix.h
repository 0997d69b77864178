#pragma once
// A reproducible mix of IEC 60870-5-102 traffic on channel 1 of a polling master: class 1 and 2
// polls and their answers (integrated totals of several types with up to 16 objects and the
// common time tag, single-point information with time tag b, "no data", acknowledgements, the
// single character), requests with parameters, time and identification answers, and the events
// of a running channel (RTS, link state, port opened, text records, line errors, a damaged frame).
// Frames carry correct checksums and signatures; times run from 22:30 on so that the mix passes
// midnight once.

#include <array>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "core/IntegratedTotals.h"
#include "core/Protocol.h"
#include "core/TimeBase.h"
#include "core/Records.h"

namespace z102::bench {

// xorshift64*: the same sequence on every platform.
class MixRandom {
public:
    explicit MixRandom(std::uint64_t seed) : s_(seed) {}
    std::uint64_t Next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1DULL;
    }
    // lo..hi inclusive.
    int Range(int lo, int hi) { return lo + static_cast<int>(Next() % static_cast<std::uint64_t>(hi - lo + 1)); }

private:
    std::uint64_t s_;
};

class TrafficMix {
public:
    // Channel codes of channel 1: what it received and what it sent.
    static constexpr std::uint8_t kRx = 1;
    static constexpr std::uint8_t kTx = 2;
    static constexpr std::uint8_t kStation = 1;

    // The parameters the mix is made for: one link-address octet, common address of two octets,
    // signatures on (the defaults of core::Z2DatInit).
    explicit TrafficMix(std::uint64_t seed = 102) : rnd_(seed) {}

    // The next record; numbered from 1.
    core::T_Telegramm Next() {
        te_ = core::T_Telegramm{};
        std::memset(static_cast<void*>(&te_), 0, sizeof te_);
        te_.stat = core::kStatGood;
        te_.nr = ++nr_;
        ms_ += rnd_.Range(5, 120);
        te_.dt = core::EncodeDateTime(2023, 12, 15, 22, 30, 0, 0) + static_cast<double>(ms_) / 86400000.0;
        const int pick = rnd_.Range(0, 999);
        int w = 0;
        const auto take = [&](int weight) { return pick < (w += weight); };
        if (take(300)) Poll(2);
        else if (take(80)) Poll(1);
        else if (take(250)) Totals();
        else if (take(50)) SinglePoints();
        else if (take(100)) Fixed(kRx, 0x09);                 // no data
        else if (take(60)) SingleChar();
        else if (take(40)) Fixed(kRx, 0x00);                  // acknowledgement
        else if (take(30)) RangeRequest();
        else if (take(10)) Variable(kTx, 0x73, 100, 1, 6, {});  // read manufacturer
        else if (take(5)) Variable(kTx, 0x53, 103, 1, 5, {});   // read current time
        else if (take(5)) CurrentTime();
        else if (take(5)) Variable(kRx, 0x08, 71, 1, 5, {0x2A, 0x11, 0x78, 0x56, 0x34, 0x12});
        else if (take(3)) Variable(kRx, 0x08, 70, 1, 4, {0x00, 0x02});
        else if (take(5)) Fixed(kTx, rnd_.Range(0, 1) != 0 ? 0x40 : 0x49);  // reset or status of link
        else if (take(5)) Fixed(kRx, 0x0B);                   // status of link
        else if (take(20)) Event(core::kStatRts, kTx, static_cast<std::uint16_t>(rnd_.Range(0, 1)));
        else if (take(10)) Text("Poll cycle restarted by the operator");
        else if (take(5)) Event(core::kStatLinkUp, 0, kStation);
        else if (take(5)) Event(core::kStatLinkFailure, 0, kStation);
        else if (take(2)) PortOpened();
        else if (take(5)) LineError();
        else Damaged();
        return te_;
    }

private:
    void SetOctets(std::initializer_list<std::uint8_t> o) { SetOctets(o.begin(), o.size()); }
    void SetOctets(const std::uint8_t* o, std::size_t n) {
        std::memcpy(te_.b, o, n);
        te_.lg = static_cast<std::int16_t>(n);
    }

    void Fixed(std::uint8_t ek, int c) {
        const auto lc = static_cast<std::uint8_t>(c);
        te_.ta = core::kTaFixed;
        te_.ek = ek;
        te_.lc = lc;
        te_.la = kStation;
        SetOctets({0x10, lc, kStation, static_cast<std::uint8_t>(lc + kStation), 0x16});
    }

    void Poll(int cls) {
        fcb_ ^= 0x20;
        Fixed(kTx, (cls == 1 ? 0x5A : 0x5B) | fcb_);
    }

    void SingleChar() {
        te_.ta = core::kTaFixed;
        te_.ek = kRx;
        te_.lc = 0xE5;
        SetOctets({0xE5});
    }

    // 68 L L 68, control field, link address, the ASDU (type, VSQ, cause, CA low and high, record
    // address, the objects), checksum, 16.
    void Variable(std::uint8_t ek, std::uint8_t lc, std::uint8_t typ, std::uint8_t vsq, std::uint8_t cot,
                  std::initializer_list<std::uint8_t> objects) {
        Variable(ek, lc, typ, vsq, cot, objects.begin(), objects.size());
    }
    void Variable(std::uint8_t ek, std::uint8_t lc, std::uint8_t typ, std::uint8_t vsq, std::uint8_t cot,
                  const std::uint8_t* objects, std::size_t n) {
        std::array<std::uint8_t, 270> f{};
        std::size_t k = 0;
        f[k++] = 0x68;
        f[k++] = 0;
        f[k++] = 0;
        f[k++] = 0x68;
        f[k++] = lc;
        f[k++] = kStation;
        f[k++] = typ;
        f[k++] = vsq;
        f[k++] = cot;
        f[k++] = static_cast<std::uint8_t>(ca_ & 0xFF);
        f[k++] = static_cast<std::uint8_t>(ca_ >> 8);
        f[k++] = radr_;
        for (std::size_t i = 0; i < n && k < f.size() - 2; ++i) f[k++] = objects[i];
        f[1] = f[2] = static_cast<std::uint8_t>(k - 4);
        unsigned cs = 0;
        for (std::size_t i = 4; i < k; ++i) cs += f[i];
        f[k++] = static_cast<std::uint8_t>(cs);
        f[k++] = 0x16;
        te_.ta = core::kTaVariable;
        te_.ek = ek;
        te_.lc = lc;
        te_.la = kStation;
        te_.typ = typ;
        te_.struk = vsq;
        te_.urs = cot;
        te_.ca = ca_;
        SetOctets(f.data(), k);
    }

    // Time tag a of the mix's own clock: minute, hour (with SU now and then), day and weekday,
    // month, year.
    void ZeitA(std::vector<std::uint8_t>& o) {
        const core::SysTime d = core::DecodeDateTime(te_.dt);
        o.push_back(static_cast<std::uint8_t>(d.minute));
        o.push_back(static_cast<std::uint8_t>(d.hour | (rnd_.Range(0, 9) == 0 ? 0x80 : 0)));
        o.push_back(static_cast<std::uint8_t>(d.day | ((d.dayOfWeek == 0 ? 7 : d.dayOfWeek) << 5)));
        o.push_back(static_cast<std::uint8_t>(d.month));
        o.push_back(static_cast<std::uint8_t>(d.year - 2000));
    }

    void Totals() {
        // Mostly 4-octet totals with signatures, some of 3 and 2 octets and without signatures.
        static constexpr std::uint8_t kTypes[] = {2, 2, 2, 2, 2, 2, 2, 3, 3, 8, 11, 4};
        const std::uint8_t typ = kTypes[rnd_.Range(0, static_cast<int>(std::size(kTypes)) - 1)];
        const int valueOctets = (typ - 2) % 3 == 0 ? 4 : (typ - 2) % 3 == 1 ? 3 : 2;
        const bool sig = typ <= 7;
        const int anz = rnd_.Range(1, 16);
        const int firstIoa = rnd_.Range(1, 200);
        std::vector<std::uint8_t> o;
        for (int i = 0; i < anz; ++i) {
            o.push_back(static_cast<std::uint8_t>(firstIoa + i));
            std::int64_t v = rnd_.Range(0, 99999999);
            if (valueOctets < 4) v %= valueOctets == 3 ? 999999 : 9999;
            if (rnd_.Range(0, 49) == 0) v = -v;
            for (int k = 0; k < valueOctets; ++k) o.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
            o.push_back(static_cast<std::uint8_t>((seq_++ & 0x1F) | (rnd_.Range(0, 19) == 0 ? 0x40 : 0)));
            if (sig) o.push_back(0);
        }
        ZeitA(o);
        Variable(kRx, rnd_.Range(0, 3) == 0 ? 0x28 : 0x08, typ, static_cast<std::uint8_t>(anz), 5, o.data(), o.size());
        if (sig) core::TeleSigSet(te_);
        Checksum();
    }

    void SinglePoints() {
        const int anz = rnd_.Range(1, 4);
        std::vector<std::uint8_t> o;
        const core::SysTime d = core::DecodeDateTime(te_.dt);
        for (int i = 0; i < anz; ++i) {
            o.push_back(static_cast<std::uint8_t>(rnd_.Range(1, 60)));
            o.push_back(static_cast<std::uint8_t>(rnd_.Range(0, 255)));
            const int msField = d.second * 1024 + d.ms;
            o.push_back(static_cast<std::uint8_t>(msField & 0xFF));
            o.push_back(static_cast<std::uint8_t>(msField >> 8));
            ZeitA(o);
        }
        Variable(kRx, 0x08, 1, static_cast<std::uint8_t>(anz), rnd_.Range(0, 1) != 0 ? 3 : 5, o.data(), o.size());
    }

    void CurrentTime() {
        std::vector<std::uint8_t> o;
        const core::SysTime d = core::DecodeDateTime(te_.dt);
        const int msField = d.second * 1024 + d.ms;
        o.push_back(static_cast<std::uint8_t>(msField & 0xFF));
        o.push_back(static_cast<std::uint8_t>(msField >> 8));
        ZeitA(o);
        Variable(kRx, 0x08, 72, 1, 5, o.data(), o.size());
    }

    // Integrated totals of an address range over a time range, as a station is asked for them.
    void RangeRequest() {
        std::vector<std::uint8_t> o{1, static_cast<std::uint8_t>(rnd_.Range(1, 200))};
        ZeitA(o);
        ZeitA(o);
        Variable(kTx, 0x53, static_cast<std::uint8_t>(rnd_.Range(120, 123)), 1, 6, o.data(), o.size());
    }

    void Checksum() {
        const int lg = te_.lg;
        unsigned cs = 0;
        for (int i = 4; i < lg - 2; ++i) cs += te_.b[i];
        te_.b[lg - 2] = static_cast<std::uint8_t>(cs);
    }

    void Event(std::uint8_t stat, std::uint8_t ek, std::uint16_t la) {
        te_.ta = core::kTaText;
        te_.stat = stat;
        te_.ek = ek;
        te_.la = la;
        te_.lg = 1;
    }

    void Text(std::string_view s) {
        te_.ta = core::kTaText;
        te_.stat = core::kStatText;
        te_.ek = 0;
        te_.s0.len = static_cast<std::uint8_t>(s.size());
        std::memcpy(te_.s0.s, s.data(), s.size());
        te_.lg = static_cast<std::int16_t>(s.size() + 1);
    }

    // Port opened: four counters, the channel function (1: polling master), the baud rate and
    // the protocol, 32 bits each.
    void PortOpened() {
        te_.ta = core::kTaText;
        te_.stat = core::kStatPortOpened;
        te_.ek = kRx;
        te_.la = 1;
        const std::int32_t fields[7] = {nr_, 3, nr_ - 7, 0, 1, 9600, 1};
        std::memcpy(te_.b, fields, sizeof fields);
        te_.lg = sizeof fields;
    }

    // A frame cut by a framing error: the receive side appends the line-error code.
    void LineError() {
        te_.ta = core::kTaNoFrame;
        te_.stat = core::kStatLineError;
        te_.ek = kRx;
        SetOctets({0x68, 0x1B, 0x1B, 0x68, 0x08, 0x01, 0x02, 0x02, 0x03});
    }

    // Integrated totals whose first signature is wrong (decoded, but not good).
    void Damaged() {
        Totals();
        te_.stat = core::kStatSignatureWrong;
        if (te_.typ == 2) te_.b[18] ^= 0x5A;  // behind address, value and qualifier of the first object
        Checksum();
    }

    MixRandom rnd_;
    core::T_Telegramm te_{};
    std::int32_t nr_ = 0;
    std::int64_t ms_ = 0;
    std::uint8_t fcb_ = 0;
    std::uint8_t seq_ = 0;
    std::uint8_t radr_ = 11;
    std::uint16_t ca_ = 1;
};

}  // namespace z102::bench
