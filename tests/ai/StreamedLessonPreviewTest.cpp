// While a reply streams in, the waiting bubble shows the lesson's words as they are written: never half a word,
// never the JSON around them, and the model's progress in tokens until the lesson begins.

#include "ai/StreamedLessonPreview.h"

#include <gtest/gtest.h>

TEST (StreamedLessonPreviewTest, ShowsOnlyWholeWordsOfTheLessonWrittenSoFar)
{
    struct Case
    {
        const char* partialReply;
        const char* lesson;
    };
    const std::vector<Case> cases{
        { "", "" },
        { R"({"parameters": {"filter_cutoff": 800}, "expla)", "" },
        { R"({"explanation": "Lower)", "" },
        { R"({"explanation": "Lowered the cut)", "Lowered the" },
        { R"({"explanation"  :  "Lowered the cutoff.", "parameters": {)", "Lowered the cutoff." },
        { R"({"explanation": "A \"warm\" pad,\nslow attack)", "A \"warm\" pad,\nslow" },
        { R"({"explanation": "Caf\u00e9 sound for you\u00)", "Café sound for" },
        { R"({"topic": "explanation", "explanation": "Real one here)", "Real one" },
        { R"({"explanation": "Ends in an escape \)", "Ends in an escape" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (StreamedLessonPreview::lessonSoFar (juce::String::fromUTF8 (c.partialReply)),
                   juce::String::fromUTF8 (c.lesson))
            << c.partialReply;
}

TEST (StreamedLessonPreviewTest, CountsTokensUntilTheLessonBeginsAndNeverShowsOtherRepliesText)
{
    EXPECT_EQ (StreamedLessonPreview::waitingText ({ R"({"parameters": {"filter_)", 12 }, ReplyKind::patch),
               "... writing (12 tokens)");
    EXPECT_EQ (StreamedLessonPreview::waitingText ({ R"({"explanation": "Lowered the cut)", 9 }, ReplyKind::patch),
               "Lowered the ...");
    // A sound-class or classifier answer is no lesson, even when it holds the word.
    EXPECT_EQ (StreamedLessonPreview::waitingText ({ R"({"explanation": "secret words)", 1 }, ReplyKind::plainText),
               "... writing (1 token)");
}
