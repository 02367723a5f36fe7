#include "platform/profile/ReplaceFileAtomically.h"
#include "platform/profile/FileDescriptor.h"
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <random>

namespace fs = std::filesystem;

namespace {

// The file a chain of symbolic links ends at (which need not exist yet).
std::optional<fs::path> FollowSymlinks(fs::path path)
{
    constexpr int MaxHops = 40; // the kernel's own limit
    for (int hop = 0; hop < MaxHops; ++hop) {
        struct stat info{};
        if (::lstat(path.c_str(), &info) != 0)
            return errno == ENOENT ? std::optional(path) : std::nullopt;
        if (!S_ISLNK(info.st_mode))
            return path;
        std::error_code error;
        const fs::path target = fs::read_symlink(path, error);
        if (error)
            return std::nullopt;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return std::nullopt;
}

std::string RandomSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string suffix(12, '0');
    for (char& c : suffix)
        c = Digits[generator() % 16];
    return suffix;
}

// A new, empty file beside target; 0666 less the umask, like any new file.
struct TTempFile {
    fs::path Path;
    int Fd = -1;
};

TTempFile CreateTempFileBeside(const fs::path& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string name(1, '.');
        name += target.filename().string();
        name += '.';
        name += RandomSuffix();
        fs::path candidate = target;
        candidate.replace_filename(name);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            return {candidate, fd};
        if (errno != EEXIST)
            break;
    }
    return {};
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncFolderOf(const fs::path& file)
{
    const fs::path folder = file.parent_path().empty() ? fs::path(".") : file.parent_path();
    TFileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen())
        ::fsync(dir.Get());
}

} // namespace

std::optional<TFileStamp> ReplaceFileAtomically(const std::string& path, std::string_view contents)
{
    const std::optional<fs::path> target = FollowSymlinks(path);
    if (!target || target->filename().empty())
        return std::nullopt;

    struct stat old{};
    const bool exists = ::stat(target->c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return std::nullopt;
    if (exists && !S_ISREG(old.st_mode))
        return std::nullopt;

    const TTempFile temp = CreateTempFileBeside(*target);
    TFileDescriptor file(temp.Fd);
    if (!file.IsOpen())
        return std::nullopt;

    bool ok = true;
    if (exists) {
        ok = ::fchmod(file.Get(), old.st_mode & 07777) == 0;
        // Keep the owner where we may; where we may not, the file becomes ours
        // like any file we create.
        if (ok && (old.st_uid != ::geteuid() || old.st_gid != ::getegid()))
            ok = ::fchown(file.Get(), old.st_uid, old.st_gid) == 0 || errno == EPERM;
    }
    ok = ok && WriteAll(file.Get(), contents) && ::fsync(file.Get()) == 0;
    ok = ok && ::rename(temp.Path.c_str(), target->c_str()) == 0;
    if (!ok) {
        ::unlink(temp.Path.c_str());
        return std::nullopt;
    }
    SyncFolderOf(*target);
    // An empty stamp matches no file, so a reader would simply read it again.
    struct stat written{};
    return ::fstat(file.Get(), &written) == 0 ? FileStampOf(written) : TFileStamp{};
}
