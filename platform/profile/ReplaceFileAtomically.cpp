#include "platform/profile/ReplaceFileAtomically.h"
#include "platform/profile/FileDescriptor.h"
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/file.h>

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

// Temporary files are named ".<name of the file>.<12 lowercase hex digits>"
// and hold an exclusive lock (flock) for as long as they exist under that
// name. One that nobody holds a lock on was left by a writer that died before
// renaming it, and may go.
constexpr std::size_t SuffixLength = 12;

std::string RandomSuffix()
{
    static std::mt19937_64 generator{std::random_device{}()};
    static constexpr char Digits[] = "0123456789abcdef";
    std::string suffix(SuffixLength, '0');
    for (char& c : suffix)
        c = Digits[generator() % 16];
    return suffix;
}

std::string TempPrefixFor(const fs::path& target)
{
    std::string prefix(1, '.');
    prefix += target.filename().string();
    prefix += '.';
    return prefix;
}

bool IsTempNameFor(std::string_view name, std::string_view prefix)
{
    if (!name.starts_with(prefix) || name.size() != prefix.size() + SuffixLength)
        return false;
    name.remove_prefix(prefix.size());
    return name.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The name at path is still the file fd is open on.
bool PathStillNames(const fs::path& path, int fd)
{
    struct stat open{}, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev
        && open.st_ino == named.st_ino;
}

// Removes the temporary file at path if its writer is gone.
void RemoveIfStale(const fs::path& path)
{
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info{};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // Holding the lock, nobody else can be writing it; a writer that renamed
    // it meanwhile has left another file (or none) at the name.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && PathStillNames(path, file.Get()))
        ::unlink(path.c_str());
}

void RemoveStaleTempFiles(const fs::path& target)
{
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    const std::string prefix = TempPrefixFor(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (IsTempNameFor(entry->d_name, prefix))
            RemoveIfStale(folder / entry->d_name);
    ::closedir(dir);
}

// A new, empty, locked file beside target; 0666 less the umask, like any new file.
struct TTempFile {
    fs::path Path;
    int Fd = -1;
};

TTempFile CreateTempFileBeside(const fs::path& target)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        std::string name = TempPrefixFor(target);
        name += RandomSuffix();
        candidate.replace_filename(name);
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            break;
        if (fd < 0)
            continue;
        // Where the file system has no locks, no clean-up can take the file
        // either (it removes only what it could lock).
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        // Another writer's clean-up may have taken it between the open and the lock.
        if (PathStillNames(candidate, fd))
            return {candidate, fd};
        ::close(fd);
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

    RemoveStaleTempFiles(*target);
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
