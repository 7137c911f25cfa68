// The previewer's thread: results come back on the message thread in the order the changes were made, and
// closing while previews wait or run neither hangs nor calls back.

#include "ai/ReplyPreviewer.h"
#include "support/MessagePump.h"

#include <gtest/gtest.h>

namespace
{
ReplyPreviewer::Job
cutoffChange (float fromHz, float toHz,
              std::function<void (const PatchPreview::Result&, const PatchPreview::Result&)> onMeasured)
{
    const auto* cutoff = ParameterMetadata::findDefinition ("filter_cutoff");
    ReplyPreviewer::Job job;
    job.before = { { cutoff, fromHz } };
    job.after = { { cutoff, toHz } };
    job.onMeasured = std::move (onMeasured);
    return job;
}
} // namespace

TEST (ReplyPreviewer, MeasuresEachChangeInOrderAndAnswersOnTheMessageThread)
{
    ReplyPreviewer previewer;
    std::vector<int> order;
    std::vector<double> ratios;
    for (const auto& [index, from, to] : { std::tuple{ 0, 1000.0f, 4000.0f }, std::tuple{ 1, 4000.0f, 500.0f } })
        previewer.measure (
            cutoffChange (from, to,
                          [&, index = index] (const PatchPreview::Result& before, const PatchPreview::Result& after)
                          {
                              EXPECT_TRUE (juce::MessageManager::existsAndIsCurrentThread());
                              order.push_back (index);
                              ratios.push_back (after.figures.centroidHz / before.figures.centroidHz);
                          }));

    ASSERT_TRUE (pumpMessagesUntil ([&] { return order.size() == 2; }, 20000));
    EXPECT_EQ (order, (std::vector<int>{ 0, 1 }));
    EXPECT_GT (ratios[0], 1.2);
    EXPECT_LT (ratios[1], 0.8);
}

TEST (ReplyPreviewer, ClosingWithPreviewsWaitingNeitherHangsNorCallsBack)
{
    int answers = 0;
    const auto started = juce::Time::getMillisecondCounter();
    {
        ReplyPreviewer previewer;
        for (int i = 0; i < 5; ++i)
            previewer.measure (cutoffChange (1000.0f, 2000.0f, [&answers] (auto&, auto&) { ++answers; }));
        // No message is pumped: a preview waiting for the message thread must give up when asked to stop.
    }
    // A hang is for ever; the bound only has to outlast five renders on a busy machine.
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 60000u);
    pumpMessagesUntil ([] { return false; }, 300);
    EXPECT_EQ (answers, 0);
}
