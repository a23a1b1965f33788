#pragma once

// The evidence as a certificate that Coq's kernel checks, in a `.v` file that compiles on its own
// with nothing but Coq itself. The sentence is stated in one form, the same for every sentence:
//
//   forall (L : Type) (le : L -> L -> Prop) (join meet : L -> L -> L),
//     (forall a, le a a) ->
//     (forall a b c, le a b -> le b c -> le a c) ->
//     (forall a b, le (meet a b) a) ->
//     (forall a b, le (meet a b) b) ->
//     (forall a b c, le c a -> le c b -> le c (meet a b)) ->
//     (forall a b, le a (join a b)) ->
//     (forall a b, le b (join a b)) ->
//     (forall a b c, le a c -> le b c -> le (join a b) c) ->
//     [bounded: forall (bot top : L), (forall a, le bot a) -> (forall a, le a top) ->]
//     forall <the variables, in order of first occurrence> : L,
//     <each premise as le s t ->, an equation as le s t -> le t s ->>
//     <the conclusion as le s t, an equation as le s t /\ le t s>
//
// with 0 and 1 written bot and top, s >= t as le t s, and a meet or join of several operands as
// binary ones nested from the left, the user's parentheses kept. A holding sentence is proved as
// `Theorem sentence`, one rule of lattices a step; a failing one as `Theorem sentence_fails`, the
// negation, by its countermodel computed in Coq.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "evidence/evidence_document.hpp"
#include "store/problem_store.hpp"

// Lattices of more elements than this get no certificate: the kernel computes each law of a
// lattice at every element, n^3 cases for each of three laws.
constexpr int kMaxCoqElements = 128;

// The certificate of a sentence of the language: the sentence is read from the document's
// "sentence". Throws std::invalid_argument for a document that it cannot render (no derivation or
// countermodel, a term that does not parse) and std::logic_error for steps that do not make a
// derivation; a countermodel whose tables are no lattice is rendered, and Coq refuses it.
std::string coqCertificate(const nlohmann::json& document);

// The certificate of the record's sentence, with the evidence of its document.
std::string coqCertificate(const EvidenceDocument& record, const nlohmann::json& document);

// The certificate of a data-file sentence, its premises and conclusion read from its lines.
std::string coqCertificate(const SentenceLines& lines, const nlohmann::json& document);

// Whether the document can have a certificate: a derivation, or a countermodel of at most
// kMaxCoqElements elements.
bool hasCoqCertificate(const nlohmann::json& document);

// A file name that Coq accepts for the certificate of an evidence stem: letters, digits and
// underscores, starting with a letter. Every other byte becomes "_" and a stem that does not start
// with a letter gets "v_" in front, so "modular-law@2" is "modular_law_2" and "2x" is "v_2x".
std::string coqFileStem(std::string_view stem);
