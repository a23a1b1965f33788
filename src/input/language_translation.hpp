#pragma once

// A sentence of the language as the engine's own sentences: data files that the reader, the
// reduction and the closures decide as they decide any other.
//
// - A user name that is no engine name (more than 4 characters, or with "_" or "'") gets an
//   internal name; the others keep theirs.
// - Every term is written with full parentheses.
// - 0 and 1 become two fresh variables, below and above every variable and one below the other:
//   a sentence holds in all bounded lattices exactly when this one holds in all lattices, since
//   the interval between the two is a bounded lattice that holds every value.
// - An equation among the premises is its two inequalities.
// - An equation as the conclusion gives two engine sentences, one for each inequality; the
//   sentence holds when both do.
// - A premise or a conclusion too long for a line has subterms t replaced by fresh variables d
//   with the two premises d<t and t<d, which change no verdict.
// Limits of the engine that the sentence would pass are found before it runs, from the same
// count of auxiliary variables and reduced premises that the reduction will make.

#include <string>
#include <vector>

#include "input/language_parser.hpp"

// Where a premise line of an engine sentence comes from.
enum class PremiseOrigin {
    User,           // one inequality of the user's premise userPremise
    Definition,     // d<t or t<d of a definitional variable
    LeastBound,     // the variable standing for 0 below a variable, or below the one for 1
    GreatestBound,  // a variable below the variable standing for 1
};

struct EnginePremise {
    std::string text;  // the line as the data file holds it, no spaces: "(a+b)*c<d"
    PremiseOrigin origin = PremiseOrigin::User;
    int userPremise = -1;  // for User: index into the sentence's premises
};

struct EngineSentence {
    std::string dataFile;                 // "\name" to "\end", each line ended by CR LF
    std::vector<EnginePremise> premises;  // in the order of the data file
    std::string conclusion;               // the conclusion line
    LanguageRelation userConclusion;      // the inequality it decides, in the user's terms
    int variables = 0;        // user, 0/1 and definitional variables and the reduction's, 1..
    int reducedPremises = 0;  // that the reduction will record
};

// What an engine variable stands for.
struct EngineName {
    std::string name;   // in the data files: "a", "v3", "bot", "d2"
    LanguageTerm term;  // a user variable, 0, 1, or the term that a definitional variable names
    bool definitional = false;
};

struct LanguageTranslation {
    std::vector<EngineSentence> sentences;  // one, or two for an equation as the conclusion
    std::vector<EngineName> names;          // every declared engine variable, in order
    int userVariables = 0;                  // the variables that the user wrote
    std::string limitError;  // empty when the engine can take it; else the limit and the need
};

LanguageTranslation translateSentence(const LanguageSentence& sentence);

// The term of an engine term text with every engine name replaced by what it stands for; throws
// std::invalid_argument for a text that is no term of the engine's names.
LanguageTerm userTermOf(const LanguageTranslation& translation, std::string_view engineText);

// The data files of the translation in one text, the names in comments above each "\name".
std::string convertedText(const LanguageSentence& sentence, const LanguageTranslation& translation);
