// The secondary station's stored replies turned into answers: the confirmation mirror of a
// command, with P/N for a faulty one, and a reply that cannot be one.

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "link/Ft12.h"
#include "link/ReceivedFrame.h"
#include "link/Scheduling.h"
#include "link/Secondary.h"
#include "tests/link/LinkTestSupport.h"

namespace z102::testing {
namespace {

class StoredReply : public LinkFixture {
protected:
    void SetUp() override {
        LinkFixture::SetUp();
        ch().bp.fkt = link::kFktSecondary;
        ch().bp.la.a[0] = 1;
        ch().bp.la.a[1] = 7;
        ch().bp.la.anz = 2;
        Init();
    }
    static link::T_Antwort Reply(const Bytes& frame, std::uint8_t stat) {
        link::T_Antwort a{};
        a.lg = static_cast<std::uint16_t>(frame.size());
        a.stat = stat;
        std::memcpy(a.b, frame.data(), frame.size());
        return a;
    }
};

TEST_F(StoredReply, MirrorConfirmsTheCommandOfItsStation) {
    const struct {
        const char* name;
        Bytes command;  // as received, to the broadcast address
        std::uint8_t stat;
        const char* answer;
    } cases[] = {
        // User-data response, the station's own address, cause + 1, checksum; ACD is the
        // transmit side's to correct.
        {"activation", Variable({0x73, 0xFF, 104, 0x01, 0x06, 0x01, 0x00, 0x00}), 40,
         "68 08 08 68 28 07 68 01 07 01 00 00 A0 16"},
        {"deactivation", Variable({0x73, 0xFF, 104, 0x01, 0x08, 0x01, 0x00, 0x00}), 40,
         "68 08 08 68 28 07 68 01 09 01 00 00 A2 16"},
        {"faulty: negative", Variable({0x73, 0xFF, 104, 0x01, 0x06, 0x01, 0x00, 0x00}), 42,
         "68 08 08 68 28 07 68 01 47 01 00 00 E0 16"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ch().se.usi = 1;
        ch().se.class1 = true;
        ASSERT_TRUE(link::GespAntwort(ch(), Reply(c.command, c.stat)));
        EXPECT_EQ(ToHex(ch().se.te.b, static_cast<std::size_t>(ch().se.te.lg)), c.answer);
        EXPECT_EQ(+ch().se.te.stat, c.stat);
        EXPECT_EQ(link::GetStoredReply(ch(), 1).lg, 0);
    }
}

TEST_F(StoredReply, ReplyThatIsNoFrameIsUsedUpAndNotSent) {
    link::SetStoredReply(ch(), 0, Reply(FromHex("10 49 01 4A 16"), 40));
    ch().se.usi = 0;
    EXPECT_FALSE(link::GespAntwort(ch(), link::GetStoredReply(ch(), 0)));
    EXPECT_EQ(link::GetStoredReply(ch(), 0).lg, 0);
    EXPECT_FALSE(link::GespStation(ch()));
}

TEST_F(StoredReply, FirstStationWithAReplyAnswersTheAccessDemand) {
    EXPECT_FALSE(link::GespStation(ch()));
    link::SetStoredReply(ch(), 1, Reply(Variable({0x73, 0x07, 104, 0x01, 0x06, 0x01, 0x00, 0x00}), 40));
    ch().se.usi = 0;
    EXPECT_TRUE(link::GespStation(ch()));
    EXPECT_EQ(ch().se.usi, 1);
    link::Klasse1Pruefen(ch());
    EXPECT_TRUE(ch().se.class1);
}

}  // namespace
}  // namespace z102::testing
