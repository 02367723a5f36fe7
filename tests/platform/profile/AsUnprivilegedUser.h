// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include <filesystem>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

// Runs body as a user whom file permissions bind: directly when the tests run
// unprivileged, else in a forked child that has become nobody (root ignores
// permissions). Gives what body returned, or nothing when there is no such
// user or the child failed; body must not use test assertions.
inline std::optional<std::string> RunAsUnprivilegedUser(const std::function<std::string()>& body)
{
    if (::geteuid() != 0)
        return body();
    const passwd* nobody = ::getpwnam("nobody");
    if (nobody == nullptr)
        return std::nullopt;
    const uid_t uid = nobody->pw_uid;
    const gid_t gid = nobody->pw_gid;
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
            ::_exit(2);
        const std::string result = body();
        for (std::size_t done = 0; done < result.size();) {
            const ssize_t written = ::write(pipeFds[1], result.data() + done, result.size() - done);
            if (written <= 0)
                ::_exit(3);
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        result.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return result;
}

// The uid and gid that RunAsUnprivilegedUser runs as, for giving it files.
inline std::pair<uid_t, gid_t> UnprivilegedUser()
{
    if (::geteuid() != 0)
        return {::geteuid(), ::getegid()};
    const passwd* nobody = ::getpwnam("nobody");
    return nobody != nullptr ? std::pair{nobody->pw_uid, nobody->pw_gid} : std::pair{::geteuid(), ::getegid()};
}

// Whether every user may pass through each folder on the way to path.
inline bool EveryoneReaches(const std::filesystem::path& path)
{
    for (std::filesystem::path folder = path.parent_path(); !folder.empty() && folder != folder.root_path();
         folder = folder.parent_path())
        if ((std::filesystem::status(folder).permissions() & std::filesystem::perms::others_exec) ==
            std::filesystem::perms::none)
            return false;
    return true;
}
