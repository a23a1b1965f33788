#pragma once

// What the deciders behind the face share; nothing outside the engine includes this.

#include <cstddef>

#include "engine/engine.hpp"

// The workspace's part index, its store's tables obtained when it is made.
DecidedPart& preparedPart(Workspace& workspace, std::size_t index);

// Reads and decides the record in the part's store as the dialogue would; the verdict or the
// report goes into decision, nothing else of it.
void decideInPart(DecidedPart& part, const SentenceRecord& record, const Keep& keep,
                  Decision& decision);

// A sentence of the language decided by the reader, the reduction and the closures, one engine
// sentence of its translation after the other.
Decision decideByClosures(Workspace& workspace, const LanguageSentence& sentence, const Keep& keep);
