#include "engine/EffectsChain.h"

void EffectsChain::prepare (double, int, int) {}

void EffectsChain::process (juce::AudioBuffer<float>&) {}
