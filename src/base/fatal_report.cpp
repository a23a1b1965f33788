/*
 * Each function throws a FatalReport that holds its own copy of the texts, a message cut to its
 * first 50 characters.
 */
#include "base/fatal_report.hpp"

void reportDesignError(std::string_view message) {
    throw FatalReport{FatalKind::DesignError, message, false, {}};
}

void reportDataError(std::string_view message) {
    throw FatalReport{FatalKind::DataError, message, false, {}};
}

void reportDataError(std::string_view message, std::string_view lineAbove) {
    throw FatalReport{FatalKind::DataError, message, true, lineAbove};
}
