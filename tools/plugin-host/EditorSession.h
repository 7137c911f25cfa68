#pragma once

#include "HostCommands.h"

// editor: the plugin's own window inside a desktop window titled "Tembra", as a DAW shows it, steered one line at
// a time from standard input so an end-to-end test can close and reopen it around what it does on screen:
//   open         shows the plugin's window (it opens once at the start)
//   close        closes it, the way a host does when the user closes the plugin window
//   save FILE    writes the plugin's saved state, as the host keeps it, to FILE
//   save-plugin-state FILE   writes what the plugin itself saved (a VST3 host's container unwrapped) to FILE
//   quit         closes everything and ends (so does the end of the input)
// Each command is answered on standard output with "ok COMMAND" or "failed COMMAND: why". Returns the exit status.
int runEditorSession (const HostOptions& options);

// state: a fresh instance is handed the state in --state and saves it again; the two must be the same bytes, so
// everything the state carries (values, owners, locks, the conversation) came back. Without --state, the state is
// made first by an instance whose parameters the host moved. Returns the report.
juce::var restoreStateIntoFreshInstance (const HostOptions& options);
