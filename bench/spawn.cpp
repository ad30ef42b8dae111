#include "spawn.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace Bench {

namespace {

// Both ends of a pipe, closed when it goes.
struct Pipe
{
    int ends[2] = {-1, -1};
    bool open() { return pipe2(ends, O_CLOEXEC) == 0; }
    void close(int end)
    {
        if (ends[end] >= 0)
            ::close(ends[end]);
        ends[end] = -1;
    }
    ~Pipe()
    {
        close(0);
        close(1);
    }
};

// Writes the input and reads the output side by side, so that neither pipe fills up.
QByteArray exchange(int input, int output, const QByteArray &data)
{
    QByteArray collected;
    qsizetype written = 0;
    char buffer[65536];
    while (output >= 0) {
        std::vector<pollfd> fds{{output, POLLIN, 0}};
        if (input >= 0)
            fds.push_back({input, POLLOUT, 0});
        if (poll(fds.data(), fds.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (input >= 0 && fds.at(1).revents) {
            const ssize_t n = write(input, data.constData() + written, data.size() - written);
            if (n > 0)
                written += n;
            if ((n < 0 && errno != EAGAIN && errno != EINTR) || written == data.size()) {
                close(input);
                input = -1;
            }
        }
        if (fds.at(0).revents) {
            const ssize_t n = read(output, buffer, sizeof buffer);
            if (n > 0)
                collected.append(buffer, n);
            else if (n == 0 || errno != EINTR)
                output = -1;
        }
    }
    if (input >= 0)
        close(input);
    return collected;
}

} // namespace

std::optional<QByteArray> runCommand(const QStringList &command, const QByteArray &input)
{
    if (command.isEmpty())
        return std::nullopt;
    // A child that stops reading must fail the write, not end the benchmark.
    signal(SIGPIPE, SIG_IGN);
    Pipe toChild;
    Pipe fromChild;
    if (!toChild.open() || !fromChild.open())
        return std::nullopt;

    std::vector<QByteArray> words;
    for (const QString &word : command)
        words.push_back(word.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, toChild.ends[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, fromChild.ends[1], STDERR_FILENO);
    pid_t child = 0;
    const int failed = posix_spawnp(&child, argv.front(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed)
        return std::nullopt;

    toChild.close(0);
    fromChild.close(1);
    // The input goes in pieces as the child takes them, while its output is read.
    const int inputEnd = toChild.ends[1];
    fcntl(inputEnd, F_SETFL, fcntl(inputEnd, F_GETFL) | O_NONBLOCK);
    toChild.ends[1] = -1; // exchange closes it once the input is written
    const QByteArray output = exchange(inputEnd, fromChild.ends[0], input);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

} // namespace Bench
