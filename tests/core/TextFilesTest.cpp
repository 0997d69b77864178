// The program text files as shipped: their form, and that the German and the English file give the
// program the same things wherever the code reads a text as more than words (format arguments,
// numbers and tables, item lists), and that each keeps to its terms.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>

#include "core/Texts.h"
#include "core/Records.h"

namespace z102::core {
namespace {

std::string FilePath(int language) { return std::string(Z102_TEXTS_DIR) + "/Z102Text." + SprachExt(language); }

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class TextFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        Z2DatInit();
        AllgVar.ProgDir = std::string(Z102_TEXTS_DIR) + "/";
        for (int language : {0, 1}) {
            const TextLoadResult r = ReadProgramTexts(language);
            ASSERT_EQ(r.error, 0) << TextLoadMessage(r);
            texts_[language] = r.texts;
        }
    }

    // German (0) and English (1).
    std::vector<std::string> texts_[2];
};

TEST_F(TextFilesTest, EachFileIsUtf8WithByteOrderMarkAndCrLfAndEveryTextEndsWithASemicolon) {
    for (int language : {0, 1}) {
        const std::string bytes = ReadBytes(FilePath(language));
        SCOPED_TRACE(FilePath(language));
        ASSERT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
        std::istringstream lines(bytes.substr(3));
        std::string line;
        int number = 0;
        while (std::getline(lines, line)) {
            ++number;
            if (lines.eof() && line.empty()) break;
            ASSERT_TRUE(!line.empty() && line.back() == '\r') << "line " << number << " does not end with CR LF";
            line.pop_back();
            // A numbered line without ';' would take trailing blanks into its text.
            if (line.size() >= 7 && line[0] != ';') {
                EXPECT_NE(line.find(';', 6), std::string::npos) << "line " << number << ": " << line;
            }
        }
    }
}

// The conversions of a printf-style format in order ("%s: %.0f" gives "sf"); "%%" is none.
std::string Conversions(const std::string& text) {
    static const std::regex kConversion(R"(%[-+ #0]*(\*|[0-9]+)?(\.(\*|[0-9]+))?([diuxXsfgGeEcn%]))");
    std::string out;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), kConversion); it != std::sregex_iterator(); ++it)
        if ((*it)[4] != "%") out += (*it)[4].str();
    return out;
}

bool HasLetter(const std::string& text) {
    for (const char c : text)
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || static_cast<unsigned char>(c) >= 0x80) return true;
    return false;
}

TEST(TextFilesConversions, ListTheConversionsInOrder) {
    EXPECT_EQ(Conversions("COM%d opened  %s  %s  %s"), "dsss");
    EXPECT_EQ(Conversions("   %s: %.0f frames, %.0f errors"), "sff");
    EXPECT_EQ(Conversions("100%% of %-5d"), "d");
    EXPECT_EQ(Conversions("no format"), "");
}

TEST_F(TextFilesTest, BothLanguagesGiveTheCodeTheSameFormatsNumbersAndLists) {
    ASSERT_EQ(texts_[0].size(), texts_[1].size());
    for (std::size_t n = 0; n < texts_[1].size(); ++n) {
        const std::string& ger = texts_[0][n];
        const std::string& usa = texts_[1][n];
        SCOPED_TRACE("text " + std::to_string(n) + ": \"" + ger + "\" / \"" + usa + "\"");
        // Formats are filled by position.
        EXPECT_EQ(Conversions(ger), Conversions(usa));
        // Counts, number-coded tables, markers: a text without letters is no wording.
        if (!HasLetter(usa)) {
            EXPECT_EQ(ger, usa);
        }
    }
    // Value formats by type: the format digit and the range before the two blanks.
    for (int n = 936; n <= 980; ++n)
        EXPECT_EQ(texts_[0][n].substr(0, texts_[0][n].find("  ")), texts_[1][n].substr(0, texts_[1][n].find("  "))) << n;
    // Item lists read as comma text, and the fields of the export heading.
    for (int n : {370, 821, 878, 879, 922, 1087, 1314, 1402})
        EXPECT_EQ(CommaText(texts_[0][n]).size(), CommaText(texts_[1][n]).size()) << n;
    EXPECT_EQ(std::count(texts_[0][1173].begin(), texts_[0][1173].end(), ';'),
              std::count(texts_[1][1173].begin(), texts_[1][1173].end(), ';'));
}

TEST_F(TextFilesTest, EachLanguageKeepsToItsTerms) {
    // One term per concept: German names the common address and the qualifier in German; the
    // English file spells the American way and calls the counts integrated totals.
    const struct {
        int language;
        const char* word;
    } kNotUsed[] = {
        {0, "ASDU-Adr"}, {0, "Qualifier"}, {0, "IOA"}, {0, "Timeout"},
        {1, "olour"}, {1, "grey"}, {1, "ancelled"}, {1, "acknowledgement"}, {1, "accounting totals"},
        {1, "operational totals"},
    };
    for (const auto& c : kNotUsed)
        for (std::size_t n = 0; n < texts_[c.language].size(); ++n)
            EXPECT_EQ(texts_[c.language][n].find(c.word), std::string::npos)
                << SprachExt(c.language) << " text " << n << ": " << texts_[c.language][n];
}

}  // namespace
}  // namespace z102::core
