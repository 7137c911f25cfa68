#pragma once

// Files an earlier run left behind when it was killed: the request files handed to curl (one of them holds the
// key) and the temporary files of interrupted saves in Tembra's folders. Every instrument does this as it starts
// (the app's and each plugin instance's); files another running instance still uses are left alone.
void removeLeftoversOfEarlierRuns();
