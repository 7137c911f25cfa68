#include "instrument/SoundMatchEngine.h"

namespace
{
class UnavailableMatcher : public SoundMatchWork
{
public:
    Outcome match (const MatchRequest&, const CancelFlag&, const ProgressCallback&) override
    {
        Outcome outcome;
        outcome.error = "Matching a sound is not available in this build.";
        return outcome;
    }

    Outcome steer (const SteerRequest&, const CancelFlag&, const ProgressCallback&) override
    {
        Outcome outcome;
        outcome.error = "Fixing a sound by ear is not available in this build.";
        return outcome;
    }
};
} // namespace

std::unique_ptr<SoundMatchWork> makeSoundMatchEngine()
{
    return std::make_unique<UnavailableMatcher>();
}
