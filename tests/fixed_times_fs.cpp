// fixed_times_fs MOUNT_POINT
//
// A FUSE file system for the tests: one directory of files held in memory,
// whose every time, the directory's included, stays at one fixed value
// whatever changes, as many FUSE and network file systems report them. It
// runs in the foreground, single-threaded, until it is unmounted or sent
// SIGTERM, and asks the kernel to cache neither names nor attributes, so
// that every lookup reaches it. A file named "close-fails" takes every
// write, but every close of it fails with EIO, as a network file system
// reports at close a write that it could not keep. Every write to a file
// named "write-fails" fails with EIO and every close of it with ENOSPC, so
// that the first failure and the last differ.
#define FUSE_USE_VERSION 31
#include <fcntl.h>
#include <fuse.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr time_t FIXED_TIME = 1'000'000'000;
constexpr std::string_view FAILING_CLOSE = "close-fails";
constexpr std::string_view FAILING_WRITE = "write-fails";

std::map<std::string, std::string, std::less<>> files;

bool is_root(const char* path)
{
    return std::strcmp(path, "/") == 0;
}

// The file's name, without the leading "/"; the directory has no
// subdirectories.
std::string_view name_of(const char* path)
{
    return path + 1;
}

int get_attributes(const char* path, struct stat* status, fuse_file_info* /*file*/)
{
    *status = {};
    status->st_atim = status->st_mtim = status->st_ctim = {FIXED_TIME, 0};
    if (is_root(path)) {
        status->st_mode = S_IFDIR | 0755;
        status->st_nlink = 2;
        return 0;
    }
    auto file = files.find(name_of(path));
    if (file == files.end()) {
        return -ENOENT;
    }
    status->st_mode = S_IFREG | 0644;
    status->st_nlink = 1;
    status->st_size = static_cast<off_t>(file->second.size());
    return 0;
}

int read_directory(const char* path, void* buffer, fuse_fill_dir_t fill, off_t /*offset*/, fuse_file_info* /*file*/,
                   fuse_readdir_flags /*flags*/)
{
    if (!is_root(path)) {
        return -ENOTDIR;
    }
    fill(buffer, ".", nullptr, 0, fuse_fill_dir_flags{});
    fill(buffer, "..", nullptr, 0, fuse_fill_dir_flags{});
    for (const auto& file : files) {
        fill(buffer, file.first.c_str(), nullptr, 0, fuse_fill_dir_flags{});
    }
    return 0;
}

// The kernel leaves O_TRUNC to the file system's open.
int open_file(const char* path, fuse_file_info* file)
{
    auto found = files.find(name_of(path));
    if (found == files.end()) {
        return -ENOENT;
    }
    if ((file->flags & O_TRUNC) != 0) {
        found->second.clear();
    }
    return 0;
}

int create_file(const char* path, mode_t /*mode*/, fuse_file_info* /*file*/)
{
    files.try_emplace(std::string(name_of(path)));
    return 0;
}

int read_file(const char* path, char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/)
{
    auto file = files.find(name_of(path));
    if (file == files.end()) {
        return -ENOENT;
    }
    const std::string& content = file->second;
    auto start = std::min(static_cast<std::size_t>(offset), content.size());
    std::size_t count = std::min(size, content.size() - start);
    content.copy(buffer, count, start);
    return static_cast<int>(count);
}

int write_file(const char* path, const char* buffer, size_t size, off_t offset, fuse_file_info* /*file*/)
{
    auto file = files.find(name_of(path));
    if (file == files.end()) {
        return -ENOENT;
    }
    if (file->first == FAILING_WRITE) {
        return -EIO;
    }
    std::string& content = file->second;
    auto start = static_cast<std::size_t>(offset);
    content.resize(std::max(content.size(), start + size));
    content.replace(start, size, buffer, size);
    return static_cast<int>(size);
}

int truncate_file(const char* path, off_t size, fuse_file_info* /*file*/)
{
    auto file = files.find(name_of(path));
    if (file == files.end()) {
        return -ENOENT;
    }
    file->second.resize(static_cast<std::size_t>(size));
    return 0;
}

int remove_file(const char* path)
{
    return files.erase(std::string(name_of(path))) == 1 ? 0 : -ENOENT;
}

int rename_file(const char* from, const char* to, unsigned int flags)
{
    auto file = files.find(name_of(from));
    if (flags != 0) {
        return -EINVAL;
    }
    if (file == files.end()) {
        return -ENOENT;
    }
    std::string content = std::move(file->second);
    files.erase(file);
    files.insert_or_assign(std::string(name_of(to)), std::move(content));
    return 0;
}

// Called at every close of a descriptor of the file.
int flush_file(const char* path, fuse_file_info* /*file*/)
{
    std::string_view name = name_of(path);
    if (name == FAILING_CLOSE) {
        return -EIO;
    }
    return name == FAILING_WRITE ? -ENOSPC : 0;
}

// Times are fixed: setting them succeeds and changes nothing.
int set_times(const char* /*path*/, const timespec* /*times*/, fuse_file_info* /*file*/)
{
    return 0;
}

} // namespace

// cppcheck-suppress constParameter ; main's own signature
int main(int argc, char* argv[])
{
    if (argc != 2) {
        std::fputs("usage: fixed_times_fs MOUNT_POINT\n", stderr);
        return 2;
    }
    fuse_operations operations{};
    operations.getattr = get_attributes;
    operations.readdir = read_directory;
    operations.open = open_file;
    operations.create = create_file;
    operations.read = read_file;
    operations.write = write_file;
    operations.flush = flush_file;
    operations.truncate = truncate_file;
    operations.unlink = remove_file;
    operations.rename = rename_file;
    operations.utimens = set_times;
    std::string program = argv[0];
    std::string mount_point = argv[1];
    std::string foreground = "-f";
    std::string single_threaded = "-s";
    std::string option = "-o";
    std::string no_caching = "attr_timeout=0,entry_timeout=0,negative_timeout=0";
    char* arguments[] = {program.data(), foreground.data(), single_threaded.data(),
                         option.data(),  no_caching.data(), mount_point.data()};
    return fuse_main(static_cast<int>(std::size(arguments)), arguments, &operations, nullptr);
}
