#pragma once

// The characters that end a line or the data, as every reader of a data file takes them: a line
// ends at CR LF, at a CR alone or at a LF alone, and a Ctrl-Z ends the data (in a stream of
// sentences only when nothing but blanks follow it).
constexpr char kCarriageReturn = '\r';
constexpr char kLineFeed = '\n';
constexpr char kCtrlZ = '\x1a';
