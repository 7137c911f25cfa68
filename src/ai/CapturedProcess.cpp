#include "ai/CapturedProcess.h"

#include "core/ValidUtf8.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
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

// The program's full path, looked up in PATH the way a shell would; empty when there is none. Done before the
// fork, because the child of a threaded process may only make the simplest system calls.
std::string findOnPath (const juce::String& program)
{
    if (program.containsChar ('/'))
        return program.toStdString();
    const auto* path = std::getenv ("PATH");
    for (const auto& folder : juce::StringArray::fromTokens (path != nullptr ? path : "/usr/bin:/bin", ":", {}))
    {
        const auto candidate = (folder.isEmpty() ? juce::String (".") : folder) + "/" + program;
        struct stat info
        {
        };
        if (::stat (candidate.toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode) &&
            ::access (candidate.toRawUTF8(), X_OK) == 0)
            return candidate.toStdString();
    }
    return {};
}

// Starts the program with its output going to `outputFd` and no input. The child is tied to the calling thread,
// which waits for it: if Tembra dies (killed, crashed) the child is killed too, instead of running on with a
// request and its key. Returns the child's id, or -1 when it could not be started.
pid_t spawnTiedToThisThread (const std::string& program, char* const argv[], int outputFd)
{
    Pipe execFailure; // closed on exec: reading nothing means the program is running
    if (!execFailure.isOpen())
        return -1;

    const auto parent = ::getpid();
    const auto pid = ::fork();
    if (pid == 0)
    {
        ::prctl (PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit (127); // the parent died before the line above took effect
        const int input = ::open ("/dev/null", O_RDONLY);
        if (input < 0 || ::dup2 (input, STDIN_FILENO) < 0 || ::dup2 (outputFd, STDOUT_FILENO) < 0 ||
            ::dup2 (outputFd, STDERR_FILENO) < 0)
            ::_exit (127);
        ::execve (program.c_str(), argv, environ);
        const int error = errno;
        [[maybe_unused]] const auto written = ::write (execFailure.writeEnd, &error, sizeof (error));
        ::_exit (127);
    }
    if (pid < 0)
        return -1;

    execFailure.closeWrite();
    int error = 0;
    ssize_t count;
    while ((count = ::read (execFailure.readEnd, &error, sizeof (error))) < 0 && errno == EINTR)
    {
    }
    if (count == 0)
        return pid;

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    return -1;
}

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

    const auto program = findOnPath (arguments[0]);
    if (program.empty())
        return result;

    std::vector<std::string> storage;
    for (auto& argument : arguments)
        storage.emplace_back (argument.toStdString());
    std::vector<char*> argv;
    for (auto& argument : storage)
        argv.push_back (argument.data());
    argv.push_back (nullptr);

    const auto pid = spawnTiedToThisThread (program, argv.data(), pipe.writeEnd);
    if (pid < 0)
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
        if (limits.onOutput != nullptr && !limits.onOutput (buffer, (size_t) count))
        {
            stop (result.refused);
            break;
        }
    }

    int status = 0;
    while (::waitpid (pid, &status, 0) < 0 && errno == EINTR)
    {
    }
    if (!result.killed && !result.overflowed && !result.cancelled && !result.refused)
        result.exitCode = exitCodeOf (status);

    result.output = stringFromOutsideBytes (collected.getData(), collected.getDataSize());
    return result;
}
