/*
 * Builds the argument list of a child process and runs that child to its end on the calling
 * thread. The list is set first, directly or as a shell command; the run then spawns element 0,
 * reads the shared output pipe until it closes, reaps the child and decodes the bytes. Failures
 * are returned as text, not thrown.
 */
#include "scripting/TaskCommand.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/MainThreadHold.h"
#include "scripting/OutputDecoder.h"

extern char** environ;

namespace kl {

namespace {

bool isPlainShellCharacter(char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    // strchr also matches the terminating null of its list, so a null character is ruled out
    // separately.
    return std::strchr("_@%+=:,./-", c) != nullptr && c != '\0';
}

// The argv/envp arrays of posix_spawn over strings that outlive the call.
std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> list;
    list.reserve(texts.size() + 1);
    for (std::string& text : texts) list.push_back(text.data());
    list.push_back(nullptr);
    return list;
}

}  // namespace

std::string TaskCommand::shellWord(const std::string& word) {
    // An empty word counts as not plain and becomes '', since unquoted it would vanish from the
    // command.
    bool plain = !word.empty();
    for (char c : word) plain = plain && isPlainShellCharacter(c);
    if (plain) return word;
    std::string quoted = "'";
    for (char c : word) {
        // A single quote cannot stand inside single quotes: close, add an escaped quote, reopen.
        // The word it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

void TaskCommand::setShellArguments(const std::vector<std::string>& words, bool background, bool handleSpaces) {
    std::string command;
    for (const std::string& word : words) {
        if (!command.empty()) command += ' ';
        command += handleSpaces ? shellWord(word) : word;
    }
    // Added after the quoting, so the shell reads it as an operator and not as part of a word.
    if (background) command += " &";
    arguments_ = {shell, "-c", command};
    submitTaskAndExit_ = background;
}

std::string TaskCommand::runAndGetTaskData(const std::optional<std::filesystem::path>& folder,
                                           const std::optional<Environment>& environment) const {
    if (arguments_.empty()) return "ERROR\nSubProess: No arguments provided for the subprocess";
    // The child may be a script that talks back to this program: a script
    // thread waiting for it does not keep the main thread held.
    MainThreadHold::Pause letGo;
    int pipeEnds[2];
    // Close-on-exec keeps the original pipe ends out of the child program; the dup2 copies below
    // lose that flag and stay open as its output.
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) return "ERROR\n" + std::string(std::strerror(errno));

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], STDERR_FILENO);
    // A child that reads standard input meets its end at once instead of waiting.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::string folderText = folder ? folder->string() : std::string();
    if (folder) posix_spawn_file_actions_addchdir_np(&actions, folderText.c_str());

    // A copy, because argv needs writable characters and this method is const.
    std::vector<std::string> argumentTexts = arguments_;
    std::vector<char*> argv = pointers(argumentTexts);
    std::vector<std::string> environmentTexts;
    if (environment)
        for (const auto& [name, value] : *environment) environmentTexts.push_back(name + "=" + value);
    std::vector<char*> envp = pointers(environmentTexts);

    pid_t child = 0;
    // posix_spawn does not search PATH, and it returns the error number instead of setting errno.
    const int failed = ::posix_spawn(&child, argumentTexts[0].c_str(), &actions, nullptr, argv.data(),
                                     environment ? envp.data() : environ);
    // The parent's write end must be closed before reading, or the loop below would never see the
    // end of the output.
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipeEnds[1]);
    if (failed != 0) {
        ::close(pipeEnds[0]);
        return "ERROR\n" + arguments_[0] + ": " + std::strerror(failed);
    }

    std::string bytes;
    char buffer[65536];
    // Drained before waitpid: a child blocked on a full pipe would never exit.
    for (;;) {
        const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
        if (got > 0) {
            bytes.append(buffer, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    ::close(pipeEnds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    std::string text = OutputDecoder::decodeAll(bytes);
    // A non-zero exit and an end by signal both get the prefix, with the output gathered so far
    // kept after it.
    const bool sound = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return sound ? text : "ERROR\n" + text;
}

}  // namespace kl
