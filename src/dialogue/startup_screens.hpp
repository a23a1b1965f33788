/*
 * Console output of the arithmetic check and the paged help.
 */
#pragma once

#include "store/console.hpp"

void checkArithmetic(Console& console);
void showHelp(Console& console);
