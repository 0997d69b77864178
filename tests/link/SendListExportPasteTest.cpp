// Send-list rows taken over from exported log text: the rows of a list are sent as the program
// sends them, each frame is exported by the log's own export writer, and the export lines pasted
// into another list give back the rows, for every class of type, with and without link addresses.

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "core/SendListRows.h"
#include "core/TimeBase.h"
#include "interpret/TelegramOutput.h"
#include "link/FrameCheck.h"
#include "tests/link/TxTestSupport.h"

namespace z102::testing {
namespace {

using core::T_SeLiEl;

constexpr int kExportFormat = 7;

T_SeLiEl Row(std::uint32_t oa, int typ, int urs, std::uint32_t wert, int quali) {
    return {oa, wert, 1, static_cast<std::uint8_t>(typ), static_cast<std::uint8_t>(urs), static_cast<std::uint8_t>(quali)};
}

std::string RowText(const T_SeLiEl& r) {
    return "{oa " + std::to_string(r.oa) + ", typ " + std::to_string(r.typ) + ", urs " + std::to_string(r.urs) +
           ", wert " + std::to_string(r.wert) + ", quali " + std::to_string(r.quali) + ", aktiv " +
           std::to_string(r.aktiv) + "}";
}

struct PasteCase {
    const char* name;
    std::vector<T_SeLiEl> rows;  // the rows of the list sent (one type and cause)
};

void PrintTo(const PasteCase& c, std::ostream* os) { *os << c.name; }

const PasteCase kCases[] = {
    // The state in the value, the quality bits above it in the qualifier.
    {"single points", {Row(1, 1, 3, 1, 5), Row(2, 1, 3, 0, 127), Row(3, 1, 3, 1, 0)}},
    // The value, the IV/CA/CY bits and the sequence number; the last object carries the time tag.
    {"totals of 4 octets", {Row(10, 2, 3, 123456789, 0xA7), Row(11, 2, 3, 0xFFFFFFFE, 0x1F), Row(12, 2, 3, 0, 0)}},
    {"totals of 2 octets", {Row(20, 4, 3, 0xFFFFFFFE, 0x40), Row(21, 4, 3, 32767, 0x81)}},
    {"end of initialisation", {Row(0, 70, 4, 2, 0)}},
    {"manufacturer", {Row(5, 71, 5, 9, 200)}},
    // First and last address of a range.
    {"address range", {Row(3, 105, 6, 17, 0)}},
    // A time range: the value is its length in minutes, the qualifier the last address.
    {"address and time range", {Row(1, 120, 6, 60, 7)}},
    {"time range", {Row(0, 102, 6, 90, 0)}},
    {"a time tag only", {Row(0, 106, 6, 0, 0)}},
};

class SendListExportPasteTest : public TxFixture, public ::testing::WithParamInterface<PasteCase> {
protected:
    void SetUp() override {
        TxFixture::SetUp();
        // The short names of the program's English texts.
        SetText(71, "M_SP_TA_2  Single-point information with time tag");
        SetText(72, "M_IT_TA_2  Accounting integrated totals, 4 octets each");
        SetText(74, "M_IT_TC_2  Accounting integrated totals, 2 octets each");
        SetText(140, "M_EI_NA_2  End of initialization");
        SetText(141, "P_MP_NA_2  Manufacturer and product specification");
        SetText(172, "C_SP_NB_2  Read single-point information of a selected time range");
        SetText(175, "C_CI_NB_2  Read accounting integrated totals, oldest period, range of addresses");
        SetText(176, "C_CI_NC_2  Read accounting integrated totals of a specific past integration period");
        SetText(190, "C_CI_NR_2  Read accounting integrated totals of a time range and a range of addresses");
        SetText(1172, ";");
        SetText(1177, "Tx1");
        core::AllgVar.tz = U';';
        core::Setup.displayFormat = kExportFormat;
    }

    // Sends one cycle of a list holding the rows (common address 300, a fixed time tag) and
    // returns the export lines of its frames, each followed by CR LF.
    std::string SentAndExported(const std::vector<T_SeLiEl>& rows) {
        core::T_SeLi& l = core::SeLiTab.l[0];
        core::ListeDefault(l, 1);
        for (std::size_t i = 0; i < rows.size(); ++i) l.el[i] = rows[i];
        l.k.kanal = 2;
        l.k.ca = 300;
        l.k.zeit1.datum = core::EncodeDateTime(2026, 12, 1, 0, 0, 0, 0);
        l.k.zeit1.zeit = core::EncodeDateTime(1899, 12, 30, 23, 30, 0, 0);
        core::ListeZaehlen(l);
        std::string clip;
        std::size_t objects = 0;
        for (int frame = 1; objects < rows.size() && frame <= static_cast<int>(rows.size()); ++frame) {
            if (!link::ZeileHolen(l)) break;
            link::LiTelBilden(ch(), l);
            core::T_Telegramm te = ch().se.te;
            te.ta = core::kTaVariable;
            link::TelKopfLesen(te);
            te.stat = 40;
            te.ek = 2;
            te.nr = frame;
            te.dt = core::EncodeDateTime(2026, 12, 1, 8, 0, 0, 0);
            objects += te.b[core::AllgVar.TypI + 1];
            interpret::T_TeleAusgabe ta;
            interpret::TeleAusgabeStart(ta, te, 1);
            for (std::string s = interpret::TeleAusgabeZeile(ta); !s.empty(); s = interpret::TeleAusgabeZeile(ta)) {
                clip += s + "\r\n";
            }
        }
        EXPECT_EQ(objects, rows.size());
        return clip;
    }
};

TEST_P(SendListExportPasteTest, ExportedFramesPasteBackAsTheRowsSent) {
    const PasteCase& c = GetParam();
    for (int lalg : {0, 1, 2}) {
        for (int sign : {0, 1}) {
            SCOPED_TRACE("link-address octets " + std::to_string(lalg) + ", signatures " + std::to_string(sign));
            core::ParAlg.lalg = lalg;
            core::ParAlg.sign = sign;
            Reinit();
            const std::string clip = SentAndExported(c.rows);
            ASSERT_FALSE(clip.empty());

            core::T_SeLi pasted;
            core::ListeDefault(pasted, 2);
            ASSERT_EQ(pasted.k.ca, 1);
            EXPECT_EQ(core::SeLiPasteText(pasted, 1, clip), static_cast<int>(c.rows.size())) << clip;
            EXPECT_EQ(pasted.k.ca, 300) << "the list takes the common address of the export lines";
            for (std::size_t i = 0; i < c.rows.size(); ++i) {
                EXPECT_EQ(RowText(pasted.el[i]), RowText(c.rows[i])) << "row " << i + 1 << " of\n" << clip;
            }
            EXPECT_EQ(std::memcmp(&pasted.el[c.rows.size()], &core::SeLiLeer, sizeof core::SeLiLeer), 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(TypeClasses, SendListExportPasteTest, ::testing::ValuesIn(kCases));

}  // namespace
}  // namespace z102::testing
