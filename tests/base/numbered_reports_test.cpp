#include "base/numbered_reports.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Every numbered text in the sources ("46: Invalid variable reference", "22:"), and those that
// stand in a call of reportDesignError.
struct SourceTexts {
    std::set<std::string> all;
    std::set<std::string> design;
};

SourceTexts numberedTextsOfSources() {
    SourceTexts texts;
    const std::regex literal(R"re("([0-9]+:(?:[^"\\]|\\.)*)")re");
    const std::regex design(R"re(reportDesignError\("([^"]*)")re");
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(LATTICE_HORN_SOURCE_DIR)) {
        if (entry.path().filename() == "numbered_reports.hpp") continue;
        if (entry.path().extension() != ".cpp" && entry.path().extension() != ".hpp") continue;
        std::ifstream file(entry.path());
        std::stringstream content;
        content << file.rdbuf();
        const std::string source = content.str();
        for (std::sregex_iterator m(source.begin(), source.end(), literal), end; m != end; ++m) {
            texts.all.insert((*m)[1]);
        }
        for (std::sregex_iterator m(source.begin(), source.end(), design), end; m != end; ++m) {
            texts.design.insert((*m)[1]);
        }
    }
    return texts;
}

// The text as a C++ literal writes it: quotes and backslashes escaped.
std::string asWritten(std::string_view text) {
    std::string written;
    for (char c : text) {
        if (c == '"' || c == '\\') written += '\\';
        written += c;
    }
    return written;
}

// The table and the code that makes the reports say the same: a report made with a text that is
// no row, or a row that nothing makes, fails here.
TEST(NumberedReports, EveryTextOfTheSourcesIsARowAndEveryRowIsMade) {
    const SourceTexts sources = numberedTextsOfSources();
    std::set<std::string> rows;
    for (const NumberedReport& report : kNumberedReports) {
        const std::string written = asWritten(report.text);
        rows.insert(written);
        EXPECT_EQ(sources.all.count(written), 1u) << "no code makes " << report.text;
        EXPECT_EQ(report.kind == FatalKind::DesignError, sources.design.count(written) == 1)
            << report.text;
        EXPECT_EQ(reportCode(report.text), report.code) << report.text;
    }
    for (const std::string& text : sources.all) {
        EXPECT_EQ(rows.count(text), 1u) << "no row for " << text;
    }
}

TEST(NumberedReports, CodesAreReadFromTheFrontOfAMessage) {
    EXPECT_EQ(reportCode("46: Invalid variable reference"), 46);
    EXPECT_EQ(reportCode("22:"), 22);
    EXPECT_EQ(reportCode("9: \"\\name\" is missing form file"), 9);
    EXPECT_EQ(reportCode("no evidence: 46: x"), 0);
    EXPECT_EQ(reportCode("46"), 0);
    EXPECT_EQ(reportCode(""), 0);
    ASSERT_NE(findReport("31: at outer"), nullptr);
    EXPECT_EQ(findReport("31: at outer")->kind, FatalKind::DesignError);
    EXPECT_EQ(findReport("31: at outer "), nullptr);
}

}  // namespace
