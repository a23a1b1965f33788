#include "input/language_translation.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>

#include "base/utf8_text.hpp"

namespace {

// A data-file line holds 255 characters; the reduction makes no line longer than the one it
// splits, and a conclusion side becomes the premise "@255<side". These budgets leave room for both.
constexpr std::size_t kLineBudget = 250;
constexpr std::size_t kSideBudget = 244;
constexpr std::size_t kEngineNameLength = 4;
// The counts of the reduction stop here: a sentence that needs more is far past every limit.
constexpr long long kCountCap = 1000000;
constexpr int kEngineVariableLimit = 255;
constexpr int kEnginePremiseLimit = 500;
// The parser refuses no sentence that the translation would take.
static_assert(kMaxLanguageOperands >= (kEnginePremiseLimit + 1) * (kLineBudget + 1));

bool isEngineName(const std::string& name) {
    if (name.empty() || name.size() > kEngineNameLength) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// A premise line with its two sides as trees, for the count of what its reduction makes.
struct EngineLine {
    EnginePremise premise;
    LanguageTerm lhs;
    LanguageTerm rhs;
};

struct Translator {
    const LanguageSentence& sentence;
    LanguageTranslation& translation;
    std::set<std::string> taken;                      // every engine name given so far
    std::map<std::string, std::string> engineNameOf;  // user name to engine name
    std::string least;                                // engine name of 0; empty unless bounded
    std::string greatest;                             // engine name of 1
    int nextDefinition = 1;                           // for the names d1, d2, ...
    int nextInternal = 1;                             // for the names v1, v2, ...
    std::vector<EngineLine> definitions;              // premises of definitional variables
};

std::string freshName(Translator& translator, const std::string& preferred,
                      const std::string& prefix, int& counter) {
    std::string name = preferred;
    while (name.empty() || translator.taken.count(name) > 0) {
        name = prefix + std::to_string(counter++);
    }
    translator.taken.insert(name);
    return name;
}

void declare(Translator& translator, const std::string& name, LanguageTerm term,
             bool definitional) {
    translator.translation.names.push_back({name, std::move(term), definitional});
}

// The engine's tree of a user term: engine names, 0 and 1 as their variables.
LanguageTerm engineTerm(const Translator& translator, const LanguageTerm& term) {
    LanguageTerm engine;
    engine.kind = LanguageTermKind::Variable;
    switch (term.kind) {
        case LanguageTermKind::Variable:
            engine.name = translator.engineNameOf.at(term.name);
            return engine;
        case LanguageTermKind::Least:
            engine.name = translator.least;
            return engine;
        case LanguageTermKind::Greatest:
            engine.name = translator.greatest;
            return engine;
        case LanguageTermKind::Meet:
        case LanguageTermKind::Join:
            break;
    }
    engine.kind = term.kind;
    for (const LanguageTerm& operand : term.operands) {
        engine.operands.push_back(engineTerm(translator, operand));
    }
    return engine;
}

bool isCompound(const LanguageTerm& term) {
    return term.kind == LanguageTermKind::Meet || term.kind == LanguageTermKind::Join;
}

std::size_t engineLength(const LanguageTerm& term) {
    if (!isCompound(term)) return term.name.size();
    std::size_t length = term.operands.size() - 1;
    for (const LanguageTerm& operand : term.operands) {
        length += engineLength(operand) + (isCompound(operand) ? 2 : 0);
    }
    return length;
}

std::string engineText(const LanguageTerm& term) { return fullyParenthesisedText(term); }

// The user's reading of an engine term: every engine name replaced by what it stands for.
LanguageTerm userTerm(const std::map<std::string, const LanguageTerm*>& meaning,
                      const LanguageTerm& engine) {
    if (!isCompound(engine)) {
        auto found = meaning.find(engine.name);
        if (found == meaning.end()) {
            throw std::invalid_argument("no engine variable is named " + engine.name);
        }
        return *found->second;
    }
    LanguageTerm term;
    term.kind = engine.kind;
    for (const LanguageTerm& operand : engine.operands) {
        term.operands.push_back(userTerm(meaning, operand));
    }
    return term;
}

std::map<std::string, const LanguageTerm*> meaningOf(const LanguageTranslation& translation) {
    std::map<std::string, const LanguageTerm*> meaning;
    for (const EngineName& name : translation.names) meaning[name.name] = &name.term;
    return meaning;
}

// Thrown when the variables pass the cap, far past the engine's limit: the sentence is refused,
// and the rest of it need not be split. Below the cap the need is counted exactly.
constexpr std::size_t kDefinitionCap = 4 * kEngineVariableLimit;
struct TooManyVariables {};

// A fresh variable d for the engine term t, with d<t and t<d; t fits a line.
LanguageTerm define(Translator& translator, LanguageTerm term) {
    if (translator.translation.names.size() >= kDefinitionCap) throw TooManyVariables{};
    const std::string name = freshName(translator, {}, "d", translator.nextDefinition);
    const std::string text = engineText(term);
    LanguageTerm variable;
    variable.name = name;
    // What d stands for in the user's words: its term with the names defined before it.
    LanguageTerm meaning = userTerm(meaningOf(translator.translation), term);
    declare(translator, name, std::move(meaning), true);
    // Each made in place: g++ 12 at -O3 warns falsely (-Wmaybe-uninitialized) on a braced
    // temporary holding strings.
    EngineLine& below = translator.definitions.emplace_back();
    below.premise = {name + "<" + text, PremiseOrigin::Definition, -1};
    below.lhs = variable;
    below.rhs = term;
    EngineLine& above = translator.definitions.emplace_back();
    above.premise = {text + "<" + name, PremiseOrigin::Definition, -1};
    above.lhs = term;
    above.rhs = variable;
    return variable;
}

// Replaces subterms by definitional variables until the term's text fits the budget, the
// operands first; returns the length of its text.
std::size_t shorten(Translator& translator, LanguageTerm& term, std::size_t budget) {
    if (!isCompound(term)) return term.name.size();
    // lengths[k]: the text of operand k as it stands in the term, parentheses included.
    std::vector<std::size_t> lengths;
    std::size_t total = term.operands.size() - 1;
    for (LanguageTerm& operand : term.operands) {
        lengths.push_back(shorten(translator, operand, budget) + (isCompound(operand) ? 2 : 0));
        total += lengths.back();
    }
    if (total <= budget) return total;
    // The longest compound operands go first: each is replaced by a name of a few characters.
    std::vector<std::size_t> byLength;
    for (std::size_t k = 0; k < term.operands.size(); ++k) {
        if (isCompound(term.operands[k])) byLength.push_back(k);
    }
    std::stable_sort(byLength.begin(), byLength.end(),
                     [&](std::size_t a, std::size_t b) { return lengths[a] > lengths[b]; });
    for (std::size_t k : byLength) {
        if (total <= budget) return total;
        term.operands[k] = define(translator, std::move(term.operands[k]));
        total -= lengths[k] - term.operands[k].name.size();
        lengths[k] = term.operands[k].name.size();
    }
    // Only variables are left: runs of them from the front become one operand each, which the
    // associativity of the operation allows.
    while (total > budget) {
        std::size_t length = 0;
        std::size_t count = 0;
        while (count < term.operands.size() - 1 && length + lengths[count] + 1 <= budget) {
            length += lengths[count] + 1;
            ++count;
        }
        count = std::max<std::size_t>(count, 2);
        LanguageTerm group;
        group.kind = term.kind;
        const auto end = term.operands.begin() + static_cast<std::ptrdiff_t>(count);
        group.operands.assign(std::make_move_iterator(term.operands.begin()),
                              std::make_move_iterator(end));
        term.operands.erase(term.operands.begin(), end);
        term.operands.insert(term.operands.begin(), define(translator, std::move(group)));
        std::size_t removed = count - 1;
        for (std::size_t k = 0; k < count; ++k) removed += lengths[k];
        lengths.erase(lengths.begin(), lengths.begin() + static_cast<std::ptrdiff_t>(count));
        lengths.insert(lengths.begin(), term.operands.front().name.size());
        total = total - removed + lengths.front();
    }
    return total;
}

// The two sides of a line that must fit: each side within the side budget, both within the line.
void fitLine(Translator& translator, LanguageTerm& lhs, LanguageTerm& rhs, std::size_t sideBudget) {
    shorten(translator, lhs, sideBudget);
    shorten(translator, rhs, sideBudget);
    if (engineLength(lhs) + 1 + engineLength(rhs) <= kLineBudget) return;
    LanguageTerm& longer = engineLength(lhs) >= engineLength(rhs) ? lhs : rhs;
    longer = define(translator, std::move(longer));
}

bool plainSide(const LanguageTerm& side, LanguageTermKind allowed) {
    if (!isCompound(side)) return true;
    if (side.kind != allowed) return false;
    return std::none_of(side.operands.begin(), side.operands.end(),
                        [](const LanguageTerm& operand) { return isCompound(operand); });
}

// What the reduction of a premise will make, counted as it splits: a join on the left or a
// meet on the right into several premises, a compound operand of a meet on the left or of a join
// on the right into an auxiliary variable with its two premises.
struct ReductionCount {
    long long auxiliaries = 0;
    long long reduced = 0;
    bool capped() const { return auxiliaries + reduced > kCountCap; }
};

void countReduction(ReductionCount& count, const LanguageTerm& lhs, const LanguageTerm& rhs);

// Every compound operand gets an auxiliary variable, tied to it by two premises.
void countAuxiliaries(ReductionCount& count, const LanguageTerm& side) {
    static const LanguageTerm kName;  // any variable: an operand's name or an auxiliary one
    for (const LanguageTerm& operand : side.operands) {
        if (!isCompound(operand)) continue;
        ++count.auxiliaries;
        countReduction(count, operand, kName);
        countReduction(count, kName, operand);
    }
}

void countReduction(ReductionCount& count, const LanguageTerm& lhs, const LanguageTerm& rhs) {
    if (count.capped()) return;
    if (!plainSide(lhs, LanguageTermKind::Meet)) {
        if (lhs.kind == LanguageTermKind::Join) {
            for (const LanguageTerm& operand : lhs.operands) countReduction(count, operand, rhs);
            return;
        }
        countAuxiliaries(count, lhs);
        // The meet of the names is plain; only the right side is left to split.
        countReduction(count, LanguageTerm{}, rhs);
        return;
    }
    if (!plainSide(rhs, LanguageTermKind::Join)) {
        if (rhs.kind == LanguageTermKind::Meet) {
            for (const LanguageTerm& operand : rhs.operands) countReduction(count, lhs, operand);
            return;
        }
        countAuxiliaries(count, rhs);
    }
    ++count.reduced;
}

// The variables line of a data file: names separated by spaces, lines of at most 250 characters.
std::string variablesLines(const LanguageTranslation& translation) {
    std::string lines;
    std::string line;
    for (const EngineName& name : translation.names) {
        if (!line.empty() && line.size() + 1 + name.name.size() > kLineBudget) {
            lines += line + "\r\n";
            line.clear();
        }
        if (!line.empty()) line += ' ';
        line += name.name;
    }
    if (!line.empty()) lines += line + "\r\n";
    return lines;
}

// Text for one line of a data file: no Ctrl-Z (which would end the data file), no line end and
// no other control character.
std::string lineText(std::string text) {
    for (char& c : text) {
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    }
    return text;
}

// The text cut to at most length bytes, never inside a UTF-8 character.
std::string cutText(std::string text, std::size_t length) {
    text.resize(utf8Prefix(text, length).size());
    return text;
}

// The name line holds no comment sign and no control character, and it fits a line. The parts
// of an equation are named apart: a file of both is read by the dialogue up to the first, and
// the name is what tells which one it decided.
constexpr std::size_t kNameBudget = 200;
std::string nameLine(const LanguageSentence& sentence, std::size_t part, std::size_t parts,
                     const LanguageRelation& inequality) {
    std::string suffix;
    if (parts > 1) {
        const std::string count = std::to_string(part + 1) + " of " + std::to_string(parts);
        suffix =
            " (part " + count + ": " + languageRelationText(inequality, sentence.spelling) + ")";
        if (suffix.size() > kNameBudget / 2) suffix = " (part " + count + ")";
    }
    std::string name = lineText(languageSentenceName(sentence));
    std::replace(name.begin(), name.end(), '{', '(');
    return cutText(std::move(name), kNameBudget - suffix.size()) + suffix;
}

std::string limitMessage(const LanguageTranslation& translation, long long variables,
                         long long reduced, bool capped) {
    if (capped) {
        return "the sentence needs more than " + std::to_string(kCountCap) +
               " variables and reduced premises; the limits are " +
               std::to_string(kEngineVariableLimit) + " variables and " +
               std::to_string(kEnginePremiseLimit) + " reduced premises";
    }
    if (variables > kEngineVariableLimit) {
        return "the sentence needs " + std::to_string(variables) + " variables, " +
               std::to_string(translation.userVariables) + " of them yours; the limit is " +
               std::to_string(kEngineVariableLimit);
    }
    if (reduced > kEnginePremiseLimit) {
        return "the sentence needs " + std::to_string(reduced) +
               " reduced premises; the limit is " + std::to_string(kEnginePremiseLimit);
    }
    return {};
}

// Reads an engine term: names, "*" and "+", a compound operand always in parentheses.
LanguageTerm parseEngineOperand(std::string_view text, std::size_t& at, int depth);

LanguageTerm parseEngineSide(std::string_view text, std::size_t& at, int depth) {
    LanguageTerm first = parseEngineOperand(text, at, depth);
    if (at >= text.size() || (text[at] != '*' && text[at] != '+')) return first;
    LanguageTerm term;
    term.kind = text[at] == '*' ? LanguageTermKind::Meet : LanguageTermKind::Join;
    const char sign = text[at];
    term.operands.push_back(std::move(first));
    while (at < text.size() && text[at] == sign) {
        ++at;
        term.operands.push_back(parseEngineOperand(text, at, depth));
    }
    return term;
}

LanguageTerm parseEngineOperand(std::string_view text, std::size_t& at, int depth) {
    if (depth > kMaxLanguageNesting + 2) throw std::invalid_argument("term nested too deeply");
    if (at < text.size() && text[at] == '(') {
        ++at;
        LanguageTerm term = parseEngineSide(text, at, depth + 1);
        if (at >= text.size() || text[at] != ')') throw std::invalid_argument("no \")\" in term");
        ++at;
        return term;
    }
    const std::size_t start = at;
    while (at < text.size() && text[at] != '(' && text[at] != ')' && text[at] != '*' &&
           text[at] != '+') {
        ++at;
    }
    if (at == start) throw std::invalid_argument("an operand is missing in a term");
    LanguageTerm variable;
    variable.name = std::string(text.substr(start, at - start));
    return variable;
}

LanguageTerm parseEngineTerm(std::string_view text) {
    std::size_t at = 0;
    LanguageTerm term = parseEngineSide(text, at, 0);
    if (at != text.size()) throw std::invalid_argument("a term goes on after its end");
    return term;
}

LanguageTranslation translateWithinLimits(const LanguageSentence& sentence);

}  // namespace

LanguageTranslation translateSentence(const LanguageSentence& sentence) {
    try {
        return translateWithinLimits(sentence);
    } catch (const TooManyVariables&) {
        LanguageTranslation refused;
        refused.userVariables = static_cast<int>(sentence.variables.size());
        refused.limitError = "the sentence needs more than " + std::to_string(kDefinitionCap) +
                             " variables, " + std::to_string(refused.userVariables) +
                             " of them yours; the limit is " + std::to_string(kEngineVariableLimit);
        return refused;
    }
}

namespace {

LanguageTranslation translateWithinLimits(const LanguageSentence& sentence) {
    LanguageTranslation translation;
    Translator translator{sentence, translation, {}, {}, {}, {}, 1, 1, {}};
    translation.userVariables = static_cast<int>(sentence.variables.size());
    // Names that fit keep themselves; internal names must not take one of theirs.
    for (const std::string& name : sentence.variables) {
        if (isEngineName(name)) translator.taken.insert(name);
    }
    for (const std::string& name : sentence.variables) {
        const std::string engine =
            isEngineName(name) ? name : freshName(translator, {}, "v", translator.nextInternal);
        translator.engineNameOf[name] = engine;
        LanguageTerm term;
        term.name = name;
        declare(translator, engine, std::move(term), false);
    }
    if (sentence.bounded) {
        int unused = 1;
        translator.least = freshName(translator, "bot", "bot", unused);
        translator.greatest = freshName(translator, "top", "top", unused);
        LanguageTerm least;
        least.kind = LanguageTermKind::Least;
        LanguageTerm greatest;
        greatest.kind = LanguageTermKind::Greatest;
        declare(translator, translator.least, std::move(least), false);
        declare(translator, translator.greatest, std::move(greatest), false);
    }

    // Every line of a data file gives at least one reduced premise, and the lines hold at least
    // the text of the sentence's terms: a sentence far past the limits is refused before it is
    // split, which would take long.
    std::size_t termText = 0;
    for (const LanguageRelation& premise : sentence.premises) {
        for (const LanguageRelation& inequality : inequalitiesOf(premise)) {
            termText += engineLength(engineTerm(translator, inequality.lhs)) +
                        engineLength(engineTerm(translator, inequality.rhs)) + 1;
        }
    }
    termText += engineLength(engineTerm(translator, sentence.conclusion.lhs)) +
                engineLength(engineTerm(translator, sentence.conclusion.rhs)) + 1;
    if (termText > static_cast<std::size_t>(kEnginePremiseLimit + 1) * (kLineBudget + 1)) {
        translation.limitError =
            "the sentence needs more than " + std::to_string(kEnginePremiseLimit) +
            " reduced premises; the limit is " + std::to_string(kEnginePremiseLimit);
        return translation;
    }

    // The user's premises, each inequality on a line that fits.
    std::vector<EnginePremise> userPremises;
    std::vector<std::pair<LanguageTerm, LanguageTerm>> premiseSides;
    for (std::size_t p = 0; p < sentence.premises.size(); ++p) {
        for (const LanguageRelation& inequality : inequalitiesOf(sentence.premises[p])) {
            LanguageTerm lhs = engineTerm(translator, inequality.lhs);
            LanguageTerm rhs = engineTerm(translator, inequality.rhs);
            fitLine(translator, lhs, rhs, kLineBudget - 2);
            userPremises.push_back({engineText(lhs) + "<" + engineText(rhs), PremiseOrigin::User,
                                    static_cast<int>(p)});
            premiseSides.emplace_back(std::move(lhs), std::move(rhs));
        }
    }
    std::vector<EnginePremise> bounds;
    if (sentence.bounded) {
        for (const std::string& name : sentence.variables) {
            const std::string& engine = translator.engineNameOf[name];
            bounds.push_back({translator.least + "<" + engine, PremiseOrigin::LeastBound, -1});
            bounds.push_back(
                {engine + "<" + translator.greatest, PremiseOrigin::GreatestBound, -1});
        }
        bounds.push_back(
            {translator.least + "<" + translator.greatest, PremiseOrigin::LeastBound, -1});
    }

    // The conclusion's inequalities, each of which becomes an engine sentence.
    struct Conclusion {
        LanguageRelation user;
        LanguageTerm lhs;
        LanguageTerm rhs;
        std::size_t definitionsBefore;  // definitions made for the premises and earlier parts
    };
    std::vector<Conclusion> conclusions;
    const std::size_t premiseDefinitions = translator.definitions.size();
    for (const LanguageRelation& inequality : inequalitiesOf(sentence.conclusion)) {
        Conclusion conclusion{inequality, engineTerm(translator, inequality.lhs),
                              engineTerm(translator, inequality.rhs),
                              translator.definitions.size()};
        fitLine(translator, conclusion.lhs, conclusion.rhs, kSideBudget);
        conclusions.push_back(std::move(conclusion));
    }

    // Both engine sentences declare every variable; each holds only the definitions it uses.
    const std::string variables = variablesLines(translation);
    const int withDefinitions = static_cast<int>(translation.names.size());
    for (std::size_t c = 0; c < conclusions.size(); ++c) {
        const Conclusion& conclusion = conclusions[c];
        const std::size_t ownTo = c + 1 < conclusions.size() ? conclusions[c + 1].definitionsBefore
                                                             : translator.definitions.size();
        EngineSentence engine;
        engine.userConclusion = conclusion.user;
        engine.premises = userPremises;
        engine.premises.insert(engine.premises.end(), bounds.begin(), bounds.end());
        ReductionCount count;
        for (const auto& [lhs, rhs] : premiseSides) countReduction(count, lhs, rhs);
        count.reduced += static_cast<long long>(bounds.size());
        for (std::size_t k = 0; k < ownTo; ++k) {
            if (k >= premiseDefinitions && k < conclusion.definitionsBefore) continue;
            const EngineLine& line = translator.definitions[k];
            engine.premises.push_back(line.premise);
            countReduction(count, line.lhs, line.rhs);
        }
        for (const LanguageTerm* side : {&conclusion.lhs, &conclusion.rhs}) {
            if (!isCompound(*side)) continue;
            ++count.auxiliaries;
            countReduction(count, LanguageTerm{}, *side);
            countReduction(count, *side, LanguageTerm{});
        }
        engine.conclusion = engineText(conclusion.lhs) + "<" + engineText(conclusion.rhs);
        engine.variables =
            withDefinitions + static_cast<int>(std::min(count.auxiliaries, kCountCap));
        engine.reducedPremises = static_cast<int>(std::min(count.reduced, kCountCap));
        if (translation.limitError.empty()) {
            translation.limitError = limitMessage(translation, withDefinitions + count.auxiliaries,
                                                  count.reduced, count.capped());
        }
        engine.dataFile = std::string("\\name\r\n") +
                          nameLine(sentence, c, conclusions.size(), conclusion.user) +
                          "\r\n\\variables\r\n" + variables + "\\premises\r\n";
        for (const EnginePremise& premise : engine.premises) {
            engine.dataFile += premise.text + "\r\n";
        }
        engine.dataFile += "\\conclusion\r\n" + engine.conclusion + "\r\n\\end\r\n";
        translation.sentences.push_back(std::move(engine));
    }
    return translation;
}

}  // namespace

LanguageTerm userTermOf(const LanguageTranslation& translation, std::string_view engineText) {
    return userTerm(meaningOf(translation), parseEngineTerm(engineText));
}

std::string convertedText(const LanguageSentence& sentence,
                          const LanguageTranslation& translation) {
    std::string text;
    const std::size_t parts = translation.sentences.size();
    for (std::size_t s = 0; s < parts; ++s) {
        const EngineSentence& engine = translation.sentences[s];
        if (s > 0) text += "\r\n";
        text += "{ " + lineText(languageSentenceName(sentence)) + " }\r\n";
        if (parts > 1) {
            text += "{ part " + std::to_string(s + 1) + " of " + std::to_string(parts) + ": " +
                    languageRelationText(engine.userConclusion, sentence.spelling) +
                    "; the equation holds when every part holds }\r\n";
        }
        if (sentence.bounded) {
            text += "{ 0 and 1 occur: decided over bounded lattices }\r\n";
        }
        for (const EngineName& name : translation.names) {
            const std::string meaning = languageTermText(name.term, sentence.spelling);
            if (meaning == name.name) continue;
            text += "{ " + name.name + (name.definitional ? " stands for " : " is ") + meaning +
                    " }\r\n";
        }
        text += engine.dataFile;
    }
    return text;
}
