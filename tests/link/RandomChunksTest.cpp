// Seeded random streams through framing, check and handling: chunks of any bytes (biased towards
// start characters, line ends and whole frames), line errors, breaks, character time-outs and port
// re-opens on channels of every function, role and address length. Run under the address and
// undefined-behaviour sanitizers; every octet received must end in exactly one logged unit.

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "link/FrameCheck.h"
#include "link/Ft12.h"
#include "link/Receive.h"
#include "link/ReceivedFrame.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

class RandomChunks : public LinkFixture, public ::testing::WithParamInterface<unsigned> {
protected:
    std::mt19937 rng{GetParam()};
    int Pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool Chance(int percent) { return Pick(0, 99) < percent; }

    std::uint8_t AnyOctet() {
        static constexpr std::uint8_t kSpecial[] = {0x10, 0x68, 0xE5, 0xA2, 0x16, 0x0D, 0x0A, 0xFF, 0x00, 0x05, 0x49};
        if (Chance(30)) return kSpecial[Pick(0, static_cast<int>(std::size(kSpecial)) - 1)];
        return static_cast<std::uint8_t>(Pick(0, 255));
    }
    // A frame that may be good: fixed or variable with random fields, a right checksum mostly.
    Bytes SomeFrame() {
        if (Chance(40)) {
            Bytes f = {0x10, AnyOctet()};
            for (int k = 0; k < core::ParAlg.lalg; ++k) f.push_back(static_cast<std::uint8_t>(Pick(0, 3)));
            std::uint8_t cs = 0;
            for (std::size_t k = 1; k < f.size(); ++k) cs = static_cast<std::uint8_t>(cs + f[k]);
            f.push_back(Chance(90) ? cs : AnyOctet());
            f.push_back(0x16);
            return f;
        }
        Bytes d(static_cast<std::size_t>(Pick(1, 255)));
        for (auto& o : d) o = AnyOctet();
        if (d.size() >= 8 && Chance(70)) {
            d[0] = static_cast<std::uint8_t>(Pick(0, 1) ? 0x08 : 0x53 | (Pick(0, 1) << 5));
            d[1] = static_cast<std::uint8_t>(Pick(0, 3));
            d[2] = static_cast<std::uint8_t>(Chance(50) ? Pick(1, 13) : Pick(100, 123));
            d[3] = static_cast<std::uint8_t>(Pick(0, 4));
            d[4] = static_cast<std::uint8_t>(Pick(3, 8));
        }
        return Variable(d);
    }
    void RandomItems() {
        for (int n = 0; n < 12; ++n) {
            for (core::T_SeTeKopf* k : {&core::SeTeTab.t[n].k, &core::SeLiTab.l[n].k}) {
                k->ausl = Pick(0, 12);
                k->auslpar = static_cast<std::uint16_t>(Pick(0, 272));
                k->kanal = Pick(0, 1) ? 2 : 4;
                k->la = Pick(0, 3);
                k->ca = Chance(20) ? 0xFFFF : Pick(0, 2);
                k->zustand = Pick(0, 3);
            }
        }
    }
};

TEST_P(RandomChunks, EveryOctetEndsInOneUnitWithinItsBounds) {
    core::ParAlg.lalg = Pick(0, 2);
    const bool modem = Chance(15);
    auto& bp = ch().bp;
    bp.fkt = Pick(0, 4);
    bp.vwe5 = Pick(0, 1) ? 3 : Pick(0, 1);
    bp.tlg = Chance(80) ? Pick(1, 261) : Pick(-5, 100000);
    bp.qzt = Pick(1, 2000);
    bp.la.anz = Pick(0, 16);
    for (int i = 0; i < 15; ++i) bp.la.a[i] = static_cast<std::uint16_t>(i + 1);
    ch().wm.vorh = modem ? 1 : 0;
    Init();
    RandomItems();

    std::size_t fed = 0;      // octets handed to the receiver
    std::size_t dropped = 0;  // octets of open units a port re-open dropped
    for (int step = 0; step < 400; ++step) {
        const int what = Pick(0, 99);
        if (what < 55) {
            Bytes chunk;
            const int parts = Pick(0, 3);
            for (int p = 0; p < parts; ++p) {
                if (Chance(40)) {
                    const Bytes f = SomeFrame();
                    chunk.insert(chunk.end(), f.begin(), f.end());
                } else {
                    for (int k = Pick(0, 40); k > 0; --k) chunk.push_back(AnyOctet());
                }
            }
            const std::uint16_t err = Chance(85) ? 0 : static_cast<std::uint16_t>(Pick(0, 1) ? 5 : Pick(1, 3));
            // The port cuts a chunk at its faulty byte; a break may come without any byte.
            if (chunk.size() > 269) chunk.resize(269);
            if (err != 0 && Chance(30)) chunk.clear();
            Feed(chunk, err);
            fed += chunk.size();
        } else if (what < 75) {
            TimeOut();
        } else if (what < 85) {
            services.clock.ms += static_cast<std::uint64_t>(Pick(0, 400));
            link::PortTick(ch());
        } else if (what < 90) {
            dropped += ch().em.bnr;
            link::ResetReceiver(ch());
        } else if (what < 95) {
            // What the link procedures leave behind between units.
            auto& se = ch().se;
            se.sendq = static_cast<core::Sendq>(Chance(50) ? 0 : Pick(1, 13));
            core::SetSendStat(ch(), static_cast<link::SendStat>(Pick(0, 4)));
            se.wquit = Chance(50);
            se.ustele = static_cast<std::uint8_t>(Chance(50) ? 8 : 0);
            se.te.stat = static_cast<std::uint8_t>(Chance(20) ? 51 : 40);
            se.lt[link::kLtNoUserData] = Chance(10);
        } else {
            RandomItems();
        }
        ASSERT_LE(ch().em.bnr, link::kUnitCapacity);
        ASSERT_EQ(ch().em.anz, 0);
        ASSERT_EQ(ch().em.fehl, 0);
    }
    TimeOut();
    ASSERT_EQ(ch().em.bnr, 0);

    std::size_t octets = 0;
    for (const auto& r : Logged()) {
        ASSERT_GE(r.lg, 0);
        ASSERT_LE(r.lg, 270);
        if (r.ta == core::kTaText) continue;  // event records carry no received octets
        ASSERT_EQ(r.ek, 1);
        std::size_t n = static_cast<std::size_t>(r.lg);
        const bool lineError = r.stat == link::kStatLineError;
        if (lineError && !modem) --n;  // the appended error octet
        // A modem line is bounded by the limit of the channel's mode, then by 32 octets.
        ASSERT_LE(n, link::kUnitCapacity);
        if (!modem && bp.fkt == link::kFktTextLines) {
            ASSERT_LE(n, 210U);
        }
        if (!modem && bp.fkt != link::kFktTextLines && !lineError) {
            ASSERT_LE(n, 261U) << "longer than a variable frame";
        }
        octets += n;
    }
    EXPECT_EQ(octets + dropped, fed);
}

INSTANTIATE_TEST_SUITE_P(Seeded, RandomChunks, ::testing::Range(1U, 41U));

}  // namespace
}  // namespace z102::testing
