// Sentences of the sample novel, which the benchmarks' generated books take
// in turn.
#pragma once

namespace lw::bench {

// The novel generator pastes these into markup as they stand and counts words by spaces, so keep
// single spaces, no trailing one, and no characters that markup reads specially. Its edit also
// needs a lowercase "the" in the paragraph it changes.
constexpr const char* kSentences[] = {
    "The ferry left at four, whether or not anyone was on it.",
    "Maren Quill had been told this twice, once by the woman who sold her a ticket and once by a "
    "boy who was sweeping the quay with a broom taller than himself.",
    "She arrived at ten to four with one suitcase and a letter she had read so often that the "
    "folds had gone soft as cloth.",
    "The letter was from her aunt Hesper, who kept the light on Calloway Rock.",
    "Maren had no idea what the blue ledger was.",
    "She had found it anyway, wrapped in oilskin at the bottom of her mother's sea chest, its "
    "pages ruled in a hand she did not recognise.",
    "The ferryman looked at her suitcase, then at her, then at the sky over the headland, where "
    "the clouds were piling up like unwashed plates.",
    "It was not a question.",
    "Nobody took the four o'clock for any other reason.",
    "The crossing took longer than the ferryman had promised.",
    "Somewhere past the last buoy the wind came round to the north, and the boat began to climb "
    "each wave as if it were a staircase.",
    "At midnight she saw the light.",
};
// Follows the list's length, now 12. Adding a sentence shifts where paragraphs start: index 105
// falls on sentence 9 now, but on 1 with 13.
constexpr int kSentenceCount = sizeof kSentences / sizeof kSentences[0];

}  // namespace lw::bench
