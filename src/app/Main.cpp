#include "app/TembraApplication.h"

START_JUCE_APPLICATION (TembraApplication)
