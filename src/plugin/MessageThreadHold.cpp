// The framework's plugin message thread is declared in a header of its plugin client that needs the X11 declarations.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "plugin/MessageThreadHold.h"

#include <juce_audio_plugin_client/utility/juce_LinuxMessageThread.h>
#include <juce_audio_processors/juce_audio_processors.h>

// A reference to the thread the wrapper already runs: taken only off the message thread, where the wrapper holds its
// own for as long as the instance lives, it never starts one. Both wrappers run one on Linux; the VST3 wrapper stops
// it while a host's run loop drives an open window. (Where the bundle's Turtle is written, the instance is made on
// the message thread and no such thread exists.)
struct MessageThreadHold::FrameworkThread
{
    juce::SharedResourcePointer<juce::MessageThread> thread;
};

MessageThreadHold::MessageThreadHold()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    const auto wrapper = juce::PluginHostType::getPluginLoadedAs();
    if ((wrapper == juce::AudioProcessor::wrapperType_LV2 || wrapper == juce::AudioProcessor::wrapperType_VST3) &&
        messageManager != nullptr && !messageManager->isThisTheMessageThread())
        frameworkThread = std::make_unique<FrameworkThread>();
    hold();
}

MessageThreadHold::~MessageThreadHold()
{
    release();
}

bool MessageThreadHold::mustWaitForMessageThread (bool windowOpen) const
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() ||
        messageManager->currentThreadHasLockedMessageManager())
        return false;
    if (frameworkThread != nullptr && frameworkThread->thread->isRunning())
        return true;
    return windowOpen;
}

void MessageThreadHold::hold()
{
    // A host closes an instance's windows before it ends the instance, and none is open while it is made.
    if (held || !mustWaitForMessageThread (false))
        return;
    // Not granted only once the thread has been told to stop, when it runs nothing of ours any more.
    held = messageLock.tryEnter();
}

void MessageThreadHold::release() noexcept
{
    if (!held)
        return;
    held = false;
    messageLock.exit();
}
