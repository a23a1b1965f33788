#pragma once

#include <array>
#include <string_view>

constexpr int kFixedTextCount = 52;
constexpr int kFirstHelpLine = 17;  // help line i is fixed text i + 16
constexpr int kHelpLineCount = 36;

// The version that the help's last line shows, and that --version answers.
constexpr std::string_view kProgramVersion = "2.0";

// The fixed lines of the details file (1 to 16) and the help text (17 to 52), numbered from 1.
std::string_view fixedText(int number);
