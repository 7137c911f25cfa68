#include "ai/CapturedProcess.h"

#include "core/ValidUtf8.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace
{
struct Pipe
{
    int readEnd = -1, writeEnd = -1;

    Pipe()
    {
        int fds[2];
        if (::pipe2 (fds, O_CLOEXEC) == 0)
        {
            readEnd = fds[0];
            writeEnd = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    bool isOpen() const noexcept { return readEnd >= 0 && writeEnd >= 0; }
    void closeRead() noexcept
    {
        if (readEnd >= 0)
            ::close (std::exchange (readEnd, -1));
    }
    void closeWrite() noexcept
    {
        if (writeEnd >= 0)
            ::close (std::exchange (writeEnd, -1));
    }
};

struct SpawnActions
{
    posix_spawn_file_actions_t actions;
    SpawnActions() { posix_spawn_file_actions_init (&actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy (&actions); }
};

int exitCodeOf (int status)
{
    if (WIFEXITED (status))
        return WEXITSTATUS (status);
    return -1;
}
} // namespace

CapturedProcessResult runCapturedProcess (const juce::StringArray& arguments, const CapturedProcessLimits& limits)
{
    CapturedProcessResult result;
    if (arguments.isEmpty())
        return result;

    Pipe pipe;
    if (!pipe.isOpen())
        return result;

    SpawnActions spawn;
    posix_spawn_file_actions_adddup2 (&spawn.actions, pipe.writeEnd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2 (&spawn.actions, pipe.writeEnd, STDERR_FILENO);
    posix_spawn_file_actions_addopen (&spawn.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    std::vector<std::string> storage;
    for (auto& argument : arguments)
        storage.emplace_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], &spawn.actions, nullptr, argv.data(), environ) != 0)
        return result;

    result.started = true;
    pipe.closeWrite();

    juce::MemoryOutputStream collected;
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + limits.timeLimitMs;
    char buffer[8192];

    // Waits are sliced so that a cancel request is noticed promptly even while the process prints nothing.
    constexpr int cancelCheckIntervalMs = 25;
    auto stop = [&] (bool& reason)
    {
        ::kill (pid, SIGKILL);
        reason = true;
    };

    for (;;)
    {
        if (limits.cancelled != nullptr && limits.cancelled->load())
        {
            stop (result.cancelled);
            break;
        }

        const auto remaining = (int) (deadline - juce::Time::getMillisecondCounterHiRes());
        if (remaining <= 0)
        {
            stop (result.killed);
            break;
        }

        pollfd readable{ pipe.readEnd, POLLIN, 0 };
        const auto ready = ::poll (&readable, 1, juce::jmin (remaining, cancelCheckIntervalMs));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            continue; // time and cancellation are checked at the top

        const auto count = ::read (pipe.readEnd, buffer, sizeof (buffer));
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break; // end of output: the process has closed its side
        if (collected.getDataSize() + (size_t) count > limits.maxOutputBytes)
        {
            stop (result.overflowed);
            break;
        }
        collected.write (buffer, (size_t) count);
    }

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!result.killed && !result.overflowed && !result.cancelled)
        result.exitCode = exitCodeOf (status);

    result.output = stringFromOutsideBytes (collected.getData(), collected.getDataSize());
    return result;
}
