// How the assistant service measures what a reply did to the sound and offers the fixes the measures suggest.

#include "ai/AIService.h"

#include "diagnostics/SessionLogger.h"
#include "engine/TembraAudioProcessor.h"

#include <cmath>

namespace
{
// The level is lowered a little further than the limiter had to, so it no longer acts at all.
constexpr double lowerLevelMarginDb = 1.0;

// The synth reports its own current rate. Any other processor uses its rate when one is set, and
// 48000 Hz otherwise.
double deviceSampleRate (juce::AudioProcessor& processor)
{
    if (auto* synth = dynamic_cast<TembraAudioProcessor*> (&processor))
        return synth->getCurrentSampleRate();
    return processor.getSampleRate() > 0.0 ? processor.getSampleRate() : 48000.0;
}

// Rounds the raw keyboard_octave value, so a raw 3.6 gives 4; a sound without that parameter also
// gives 4.
int keyboardOctaveOf (const std::vector<ParameterAssignment>& sound)
{
    for (const auto& assignment : sound)
        if (juce::String (assignment.definition->id) == "keyboard_octave")
            return juce::roundToInt (assignment.rawValue);
    return 4;
}

// preview_cpu_ms sums both previews' CPU time in milliseconds: 0.012 s plus 0.018 s gives 30.
juce::var measuresForLog (const MeasuredReply::Report& report, const PatchPreview::Result& before,
                          const PatchPreview::Result& after)
{
    juce::DynamicObject::Ptr measures (new juce::DynamicObject());
    measures->setProperty ("line", report.line);
    measures->setProperty ("asked", report.asked);
    measures->setProperty ("missed", report.missed);
    measures->setProperty ("before", MeasuredReply::figuresToVar (before));
    measures->setProperty ("after", MeasuredReply::figuresToVar (after));
    measures->setProperty ("preview_cpu_ms", juce::roundToInt ((before.cpuSeconds + after.cpuSeconds) * 1000.0));
    return measures.get();
}
} // namespace

void AIService::measureChange (const juce::String& userText, const ChatMessage& shown,
                               std::vector<ParameterAssignment> soundBefore,
                               std::optional<ParameterSnapshot> stateBefore, ConversationView& view)
{
    // Created on first use and kept for later measurements.
    if (previewer == nullptr)
        previewer = std::make_unique<ReplyPreviewer>();

    ReplyPreviewer::Job job;
    // "after" is the sound the reply left behind; "before" is the copy taken before it was
    // applied.
    job.after = applier.currentSound();
    // Both previews play the note the keyboard plays now: a reply that moved the octave changed what is heard.
    job.note = PatchPreview::noteForOctave (keyboardOctaveOf (job.after));
    job.before = soundBefore;
    job.sampleRate = deviceSampleRate (tree.processor);
    // The callback holds weak references to the service and the view and returns quietly if either
    // is gone. It keeps its own copies of the text, the message and the prior sound, so an undo
    // button can restore them later.
    job.onMeasured = [self = juce::WeakReference<AIService> (this), target = ViewPointer (&view), userText, shown,
                      soundBefore = std::move (soundBefore), stateBefore = std::move (stateBefore)] (
                         const PatchPreview::Result& before, const PatchPreview::Result& after)
    {
        if (self == nullptr || target == nullptr)
            return;
        const auto report = MeasuredReply::describe (before, after, userText);
        if (auto* logger = self->sessionLogger)
            logger->logReplyMeasured (userText, measuresForLog (report, before, after));
        // A measured fix wins; a fix-by-ear button is offered only when fixFor returns no button
        // text.
        auto action = self->fixFor (report, soundBefore, stateBefore);
        if (action.buttonText.isEmpty())
            action = self->fixByEarFor (report, userText, shown, before.figures);
        target->appendToMessage (shown, report.line, action);
    };
    previewer->measure (std::move (job));
}

ConversationView::Action AIService::fixFor (const MeasuredReply::Report& report,
                                            const std::vector<ParameterAssignment>& soundBefore,
                                            const std::optional<ParameterSnapshot>& stateBefore)
{
    const juce::WeakReference<AIService> self (this);
    // Undo restores the exact sound and state from before the reply. Lower-level cuts by the
    // limiter's reduction plus the margin: 2.5 dB of reduction gives a 3.5 dB cut.
    switch (report.fix)
    {
        case MeasuredReply::Fix::undo:
            return { "Undo this change", [self, soundBefore, stateBefore]
                     {
                         if (self != nullptr)
                             self->applier.restoreSound (soundBefore, stateBefore);
                     } };
        case MeasuredReply::Fix::lowerLevel:
            return { "Lower the level", [self, byDb = report.limiterReductionDb + lowerLevelMarginDb]
                     {
                         if (self != nullptr)
                             self->applier.lowerMasterLevel (byDb);
                     } };
        // An empty action whose empty button text tells measureChange to try fixByEarFor.
        case MeasuredReply::Fix::none:
            break;
    }
    return {};
}

ConversationView::Action AIService::fixByEarFor (const MeasuredReply::Report& report, const juce::String& userText,
                                                 const ChatMessage& shown, const SoundFigures& before)
{
    // No button unless a handler is set and the report names missed directions. The first asked
    // direction whose words appear in "missed" gets the button.
    if (!onFixMissedDirection || report.missed.isEmpty())
        return {};
    for (const auto& direction : MeasuredReply::askedDirections (userText))
        if (report.missed.contains (direction.words))
            return { "Fix it", [self = juce::WeakReference<AIService> (this), shown, direction, before]
                     {
                         // The handler is checked again when the button is pressed, since it may
                         // have been cleared since the button was made.
                         if (self != nullptr && self->onFixMissedDirection)
                             self->onFixMissedDirection (shown, direction, before);
                     } };
    return {};
}
