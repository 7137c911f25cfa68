#pragma once

// Wall time of one built-in assistant reply (the sound made or changed by ear, rendered and measured), and the
// steering rate of its refinements over the direction table and every factory patch.
void benchmarkBuiltInAssistant();
