// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/profile/FileReplacement.h"
#include "platform/profile/FollowSymlinks.h"
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/file.h>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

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

fs::path FolderOf(const fs::path& file)
{
    return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

// The name at path is still the file fd is open on.
bool PathStillNames(const fs::path& path, int fd)
{
    struct stat open {
    }, named{};
    return ::fstat(fd, &open) == 0 && ::lstat(path.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
        open.st_ino == named.st_ino;
}

// Removes the temporary file at path if its writer is gone.
void RemoveIfStale(const fs::path& path)
{
    TFileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat info {};
    if (!file.IsOpen() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode))
        return;
    // Holding the lock, nobody else can be writing it; a writer that renamed
    // it meanwhile has left another file (or none) at the name.
    if (::flock(file.Get(), LOCK_EX | LOCK_NB) == 0 && PathStillNames(path, file.Get()))
        ::unlink(path.c_str());
}

void RemoveStaleTempFiles(const fs::path& target)
{
    const fs::path folder = FolderOf(target);
    const std::string prefix = TempPrefixFor(target);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr)
        return;
    while (const dirent* entry = ::readdir(dir))
        if (IsTempNameFor(entry->d_name, prefix))
            RemoveIfStale(folder / entry->d_name);
    ::closedir(dir);
}

// A new, empty, locked file beside target; 0666 less the umask, like any new
// file. Its descriptor is closed on failure, with errno set.
fs::path CreateTempFileBeside(const fs::path& target, TFileDescriptor& file)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path candidate = target;
        candidate.replace_filename(TempPrefixFor(target) + RandomSuffix());
        file = TFileDescriptor(::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
        if (!file.IsOpen() && errno != EEXIST)
            return {};
        if (!file.IsOpen())
            continue;
        // Where the file system has no locks, no clean-up can take the file
        // either (it removes only what it could lock).
        while (::flock(file.Get(), LOCK_EX) != 0 && errno == EINTR) {}
        // Another writer's clean-up may have taken it between the open and the lock.
        if (PathStillNames(candidate, file.Get()))
            return candidate;
        file = TFileDescriptor();
    }
    errno = EEXIST;
    return {};
}

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written == 0)
            errno = EIO;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// 0 when the file may be written; else EACCES when no write permission is
// set for anybody (which binds root too) or none for this process, or EROFS.
int WhyReadOnly(const fs::path& file, const struct stat& info)
{
    if ((info.st_mode & 0222) == 0)
        return EACCES;
    if (::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
        return errno == EROFS ? EROFS : EACCES;
    return 0;
}

// The new file gets the old one's permissions and, where we may, its owner;
// where we may not, it becomes ours like any file we create.
int TakeOverPermissions(int fd, const struct stat& old)
{
    if (::fchmod(fd, old.st_mode & 07777) != 0)
        return errno;
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid()) && ::fchown(fd, old.st_uid, old.st_gid) != 0 &&
        errno != EPERM)
        return errno;
    return 0;
}

// Makes the rename itself durable; a failure here loses nothing already written.
void SyncFolderOf(const fs::path& file)
{
    TFileDescriptor dir(::open(FolderOf(file).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.IsOpen())
        ::fsync(dir.Get());
}

}  // namespace

TFileReplacement::~TFileReplacement()
{
    Discard();
}

TFileReplacement::TFileReplacement(TFileReplacement&& other) noexcept
    : TargetPath(std::move(other.TargetPath)), TempPath(std::exchange(other.TempPath, {})), File(std::move(other.File)),
      NewStamp(other.NewStamp), ReadOnlyTarget(other.ReadOnlyTarget)
{
}

TFileReplacement& TFileReplacement::operator=(TFileReplacement&& other) noexcept
{
    if (this != &other) {
        Discard();
        TargetPath = std::move(other.TargetPath);
        TempPath = std::exchange(other.TempPath, {});
        File = std::move(other.File);
        NewStamp = other.NewStamp;
        ReadOnlyTarget = other.ReadOnlyTarget;
    }
    return *this;
}

void TFileReplacement::Discard()
{
    if (!TempPath.empty())
        ::unlink(TempPath.c_str());
    TempPath.clear();
    File = TFileDescriptor();
}

int TFileReplacement::Fail(int error)
{
    Discard();
    return error;
}

int TFileReplacement::Prepare(const std::string& path, std::string_view contents)
{
    Discard();
    ReadOnlyTarget = false;
    const std::optional<fs::path> target = FollowSymlinks(path);
    if (!target)
        return errno;
    if (target->filename().empty())
        return EISDIR;
    TargetPath = *target;

    struct stat old {};
    const bool exists = ::stat(TargetPath.c_str(), &old) == 0;
    if (!exists && errno != ENOENT)
        return errno;
    if (exists && !S_ISREG(old.st_mode))
        return S_ISDIR(old.st_mode) ? EISDIR : EINVAL;
    if (const int error = exists ? WhyReadOnly(TargetPath, old) : 0) {
        ReadOnlyTarget = true;
        return error;
    }

    RemoveStaleTempFiles(TargetPath);
    TempPath = CreateTempFileBeside(TargetPath, File);
    if (TempPath.empty())
        return Fail(errno);
    if (const int error = exists ? TakeOverPermissions(File.Get(), old) : 0)
        return Fail(error);
    if (!WriteAll(File.Get(), contents) || ::fsync(File.Get()) != 0)
        return Fail(errno);
    return 0;
}

int TFileReplacement::Commit()
{
    if (TempPath.empty())
        return EINVAL;
    if (::rename(TempPath.c_str(), TargetPath.c_str()) != 0)
        return Fail(errno);
    TempPath.clear();
    SyncFolderOf(TargetPath);
    // An empty stamp matches no file, so a reader would simply read it again.
    struct stat written {};
    NewStamp = ::fstat(File.Get(), &written) == 0 ? FileStampOf(written) : TFileStamp{};
    File = TFileDescriptor();
    return 0;
}
