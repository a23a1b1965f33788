#include "verify/evidence_document.hpp"

#include <algorithm>
#include <set>
#include <vector>

#include "verify/checked_sentence.hpp"

using nlohmann::json;

namespace {

// An object or array being read, for the place of a repeated key.
struct OpenValue {
    bool isObject = false;         // else an array
    std::set<std::string> keys{};  // an object's keys so far
    std::string key{};             // an object's key being read
    std::size_t index = 0;         // an array's element being read, from 0
};

// Where the innermost open value stands, as keys and indexes from the document down.
std::string placeOf(const std::vector<OpenValue>& open) {
    std::string place;
    for (std::size_t level = 0; level + 1 < open.size(); ++level) {
        if (open[level].isObject) {
            if (!place.empty()) place += '.';
            place += open[level].key;
        } else {
            // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "[" + a string.
            place += '[';
            place += std::to_string(open[level].index);
            place += ']';
        }
    }
    return place.empty() ? "the document's top level" : place;
}

// A value inside an array moves it on to its next element.
void valueDone(std::vector<OpenValue>& open) {
    if (!open.empty() && !open.back().isObject) ++open.back().index;
}

std::string lineAndColumn(const std::string& text, std::size_t at) {
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(
                                     text.begin(), text.begin() + static_cast<long>(at), '\n'));
    const std::size_t lineStart = at == 0 ? 0 : text.rfind('\n', at - 1);
    const std::size_t column = lineStart == std::string::npos || at == 0 ? at + 1 : at - lineStart;
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

// Why the shape of the text is refused before the parser builds anything, or empty: objects and
// arrays nested deeper than kMaxEvidenceNesting (the parser's own stack and the one of the key
// watch grow with every open level), more than kMaxEvidenceContainers of them, or more than
// kMaxEvidenceValues values: parsed, each takes many times the bytes of its text. A value but the
// first of each object or array follows a comma, so the commas and the containers count the values.
// Brackets and commas inside strings do not count.
std::string shapeFault(const std::string& text) {
    int depth = 0;
    std::size_t containers = 0;
    std::size_t values = 0;
    bool inString = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (inString) {
            if (c == '\\') {
                ++at;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        if (c == '"') inString = true;
        if (c == ']' || c == '}') --depth;
        if (c != ',' && c != '[' && c != '{') continue;
        if (++values > kMaxEvidenceValues) {
            return lineAndColumn(text, at) + ": more than " + std::to_string(kMaxEvidenceValues) +
                   " values";
        }
        if (c == ',') continue;
        if (++depth > kMaxEvidenceNesting) {
            return lineAndColumn(text, at) + ": nested deeper than " +
                   std::to_string(kMaxEvidenceNesting) + " levels";
        }
        if (++containers > kMaxEvidenceContainers) {
            return lineAndColumn(text, at) + ": more than " +
                   std::to_string(kMaxEvidenceContainers) + " objects and arrays";
        }
    }
    return {};
}

}  // namespace

std::string readEvidenceDocument(const std::string& text, json& document) {
    if (text.size() > kMaxEvidenceBytes) {
        return "not JSON for verify: larger than " + std::to_string(kMaxEvidenceBytes >> 20) +
               " MiB";
    }
    // The parser takes a NUL byte for the end of the text and would not see what follows it.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos) {
        return "not JSON: " + lineAndColumn(text, nul) + ": a NUL byte";
    }
    if (std::string fault = shapeFault(text); !fault.empty()) {
        return "not JSON for verify: " + fault;
    }
    std::vector<OpenValue> open;
    std::string repeated;
    auto watch = [&](int, json::parse_event_t event, json& parsed) {
        switch (event) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start:
                open.push_back({event == json::parse_event_t::object_start});
                break;
            case json::parse_event_t::key: {
                OpenValue& object = open.back();
                object.key = parsed.get<std::string>();
                if (!object.keys.insert(object.key).second && repeated.empty()) {
                    repeated = "not JSON for verify: the key " + parsed.dump() +
                               " is given twice in " + placeOf(open);
                }
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                open.pop_back();
                valueDone(open);
                break;
            case json::parse_event_t::value:
                valueDone(open);
                break;
        }
        return true;
    };
    try {
        document = json::parse(text, watch);
    } catch (const json::parse_error& error) {
        // Its text names the place: "[json.exception.parse_error.101] parse error at line 1, ...".
        std::string what = error.what();
        const std::string mark = "parse error at ";
        const std::size_t at = what.find(mark);
        return "not JSON: " + (at == std::string::npos ? what : what.substr(at + mark.size()));
    } catch (const json::out_of_range& error) {
        // A number past what a double holds, 1e999: "[json.exception.out_of_range.406] number
        // overflow parsing '1e999'". The number may be megabytes long, so it is cut.
        std::string what = error.what();
        const std::string mark = "parsing '";
        const std::size_t at = what.find(mark);
        if (at == std::string::npos || what.back() != '\'') {
            return "not JSON for verify: a number out of range";
        }
        const std::size_t from = at + mark.size();
        return "not JSON for verify: the number " +
               shownText(what.substr(from, what.size() - from - 1)) + " is out of range";
    }
    return repeated;
}
