/*
 * Checks the rule-based prompt classifier against a table of messages, each with the two patch
 * flags it is classified under, the expected type, sound class and confidence, and a reason shown
 * when the row fails. The rows pin the order in which rules apply, such as acknowledgments before
 * questions, creation phrases with a class before questions, and modifiers before the
 * untouched-patch rule. Further tests cover overrides of the classified result, bug-report and
 * fast-chorus detection, word counting and the names printed for each type.
 */
#include "ai/PromptClassifier.h"

#include <gtest/gtest.h>

namespace
{
using Confidence = ClassifiedPrompt::Confidence;

struct ClassifyCase
{
    const char* text;
    // True when the patch is still untouched; with no cue this alone turns a message into a
    // confident creation.
    bool patchAtDefaults;
    // True once the assistant has made a sound; it turns corrective words, and even a cue-less
    // "hmm", into a confident refinement.
    bool assistantSoundExists;
    PromptType expectedType;
    const char* expectedClass;
    Confidence expectedConfidence;
    const char* why;
};

// Short aliases keep the table rows to one line each.
constexpr auto creation = PromptType::Creation;
constexpr auto refinement = PromptType::Refinement;
constexpr auto question = PromptType::Question;
constexpr auto acknowledgment = PromptType::Acknowledgment;
constexpr auto high = Confidence::High;
constexpr auto low = Confidence::Low;

// clang-format off
const ClassifyCase classifyCases[] = {
    // text                                    defaults sound  type            class         confidence
    { "thanks!",                                 false, true,  acknowledgment, "",           high, "plain thanks" },
    { "nice, thanks a lot",                      false, true,  acknowledgment, "",           high, "phrase followed by a comma" },
    { "that is so cool",                         false, true,  acknowledgment, "",           high, "phrase at the end" },
    { "thanks, now make it brighter",            false, true,  refinement,     "",           high, "a modifier blocks the acknowledgment" },
    { "thanks for the bass",                     false, false, creation,       "bass",       high, "a class blocks the acknowledgment" },
    { "thank you so much this is great",         false, true,  refinement,     "",           high, "seven words skip the acknowledgment step" },
    { "type",                                    false, false, refinement,     "",           low,  "\"ty\" only counts as a word of its own" },
    { "what is a pad?",                          false, false, question,       "",           high, "the question test comes before the class test" },
    { "Tell me about resonance",                 false, true,  question,       "",           high, "question start without a question mark" },
    { "is it too bright?",                       false, true,  question,       "",           high, "question mark wins over corrective words" },
    { "make me a pad",                           true,  false, creation,       "pad",        high, "creation phrase and class" },
    { "make me something",                       false, true,  creation,       "",           high, "creation phrase without class" },
    { "can you make a bass?",                    false, true,  creation,       "bass",       high, "creation with class comes before the question test" },
    { "how do i make a pluck",                   false, true,  creation,       "pluck",      high, "a how-to that names a class is a request" },
    { "the bass sounds too muddy",               false, true,  refinement,     "",           high, "corrective words about an existing sound" },
    { "the bass sounds too muddy",               false, false, creation,       "bass",       high, "no assistant sound yet: a new bass" },
    { "make it sound like a pad",                false, true,  refinement,     "",           high, "creation phrase and class, but corrective" },
    { "make it sound like a pad",                true,  false, creation,       "pad",        high, "same text before any assistant sound" },
    { "darker",                                  false, true,  refinement,     "",           high, "refinement modifier" },
    { "darker",                                  true,  false, refinement,     "",           high, "the modifier comes before the untouched-patch rule" },
    { "raise the cutoff",                        true,  false, refinement,     "",           high, "\"cut\" matches inside cutoff" },
    { "hmm",                                     false, false, refinement,     "",           low,  "no cue on a changed patch" },
    { "hmm",                                     true,  false, creation,       "",           high, "no cue on an untouched patch" },
    { "hmm",                                     true,  true,  refinement,     "",           high, "after an assistant sound the rules decide" },
    { "hmm",                                     false, true,  refinement,     "",           high, "feedback on the assistant's sound needs no model" },
    { "one two three four five six seven eight nine ten eleven twelve",
                                                 false, false, refinement,     "",           low,  "twelve words without cues are a guess" },
    { "one two three four five six seven eight nine ten eleven twelve thirteen",
                                                 false, false, refinement,     "",           high, "thirteen words without cues are not" },
    { "808 kick please",                         false, false, creation,       "percussion", high, "multi-word phrase first" },
    { "808",                                     false, false, creation,       "bass",       high, "the bass row comes before percussion" },
    { "basses",                                  false, false, refinement,     "",           low,  "class words match whole words only" },
    { "some lo-fi vibes",                        false, false, creation,       "keys",       high, "hyphenated tail word stays one token" },
    { "a crisp hi-hat",                          false, false, creation,       "percussion", high, "hyphenated phrase" },
    { "wobble lead",                             false, false, creation,       "bass",       high, "earlier table rows win" },
    { "trance pluck",                            false, false, creation,       "pluck",      high, "tail rows come last" },
    { "   ",                                     true,  false, refinement,     "",           high, "empty text gives the defaults" },
};
// clang-format on
} // namespace

// Per the rows, a seven-word thanks skips the acknowledgment step, whole-word matching keeps "ty"
// out of "type" and "bass" out of "basses" while "cut" still matches inside "cutoff", multi-word
// class phrases and earlier table rows win, and cue-less text on a changed patch is a
// low-confidence refinement at twelve words but a confident one at thirteen.
TEST (PromptClassifier, ClassifiesByRulesInOrder)
{
    for (auto& c : classifyCases)
    {
        SCOPED_TRACE (juce::String (c.text) + " (" + c.why + ")");
        auto result = PromptClassifier::classify (c.text, c.patchAtDefaults, c.assistantSoundExists);
        // Types are compared by name so a failure prints readable names instead of enum values.
        EXPECT_EQ (getPromptTypeName (result.type), getPromptTypeName (c.expectedType));
        EXPECT_EQ (result.soundClass, juce::String (c.expectedClass));
        EXPECT_EQ (result.confidence, c.expectedConfidence);
    }
}

TEST (PromptClassifier, OverridesForceTypeButNeverLetAClassChangeIt)
{
    // pad is a confident creation of a pad; vague is default-built except for low confidence, and
    // keeps the default type, which the checks below expect to be refinement.
    ClassifiedPrompt pad;
    pad.type = creation;
    pad.soundClass = "pad";
    ClassifiedPrompt vague;
    vague.confidence = low;

    // A forced type replaces the type and leaves the class as it was.
    auto forcedQuestion = PromptClassifier::applyOverrides (pad, { "", question });
    EXPECT_EQ (forcedQuestion.type, question);
    EXPECT_EQ (forcedQuestion.soundClass, "pad");

    // A class alone cannot turn a refinement into a creation: the class stays empty and the
    // confidence stays low.
    auto forcedLeadOnRefinement = PromptClassifier::applyOverrides (vague, { "lead", std::nullopt });
    EXPECT_EQ (forcedLeadOnRefinement.type, refinement);
    EXPECT_EQ (forcedLeadOnRefinement.soundClass, "");
    EXPECT_EQ (forcedLeadOnRefinement.confidence, low);

    // Forcing creation and a class together sets both and raises the confidence to high.
    auto forcedCreationAndClass = PromptClassifier::applyOverrides (vague, { "bass", creation });
    EXPECT_EQ (forcedCreationAndClass.type, creation);
    EXPECT_EQ (forcedCreationAndClass.soundClass, "bass");
    EXPECT_EQ (forcedCreationAndClass.confidence, high);

    // On a prompt that is already a creation, a forced class replaces the detected one.
    EXPECT_EQ (PromptClassifier::applyOverrides (pad, { "lead", std::nullopt }).soundClass, "lead");
}

TEST (PromptClassifier, RecognisesBugReportsAndFastChorusRequests)
{
    // Bug reports are matched without regard to case or surrounding spaces; empty text is not one,
    // and "buggy" in a sound request does not count.
    EXPECT_TRUE (PromptClassifier::isBugReportRequest ("Report this bug"));
    EXPECT_TRUE (PromptClassifier::isBugReportRequest ("  the delay IS BROKEN  "));
    EXPECT_FALSE (PromptClassifier::isBugReportRequest (""));
    EXPECT_FALSE (PromptClassifier::isBugReportRequest ("make a buggy glitch sound"));

    // Both a word for the wobble and an explicit fast LFO request count; "warmer", though close in
    // spelling to "warble", does not.
    EXPECT_TRUE (PromptClassifier::isFastChorusRequest ("make it warble"));
    EXPECT_TRUE (PromptClassifier::isFastChorusRequest ("Fast LFO on the pitch"));
    EXPECT_FALSE (PromptClassifier::isFastChorusRequest ("warmer please"));
}

TEST (PromptClassifier, WordsAreRunsOfLettersAndDigits)
{
    // The apostrophe splits "let's" into two words, giving five; the hyphen in "808-style" splits
    // it too, giving three, and empty text gives none.
    EXPECT_EQ (PromptClassifier::wordCount ("let's make a pad"), 5);
    EXPECT_EQ (PromptClassifier::wordCount ("  808-style  kick!! "), 3);
    EXPECT_EQ (PromptClassifier::wordCount (""), 0);
}

TEST (PromptClassifier, TypeNamesForLogs)
{
    EXPECT_EQ (getPromptTypeName (PromptType::Acknowledgment), "Acknowledgment");
    // The cast value 7 prints as "Unknown".
    EXPECT_EQ (getPromptTypeName (static_cast<PromptType> (7)), "Unknown");
}
