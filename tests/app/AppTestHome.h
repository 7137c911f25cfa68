#pragma once

#include "support/TemporaryHome.h"

// A temporary HOME for tests that build the whole window: Tembra's files (settings, factory patches, session logs)
// go there, and the settings say the first-run notice and onboarding are done, so the window opens no dialog.
class AppTestHome : public TemporaryHome
{
public:
    AppTestHome()
    {
        tembraFolder().createDirectory();
        tembraFolder()
            .getChildFile ("settings.json")
            .replaceWithText (
                R"({"ai_provider": "local", "seen_sharing_consent_modal": true, "first_launch_onboarding_complete": true})");
    }
};
