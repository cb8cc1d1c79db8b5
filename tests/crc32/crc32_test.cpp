/*
 * Checks crc32_update on memory and file_crc32 on descriptors, mostly against reference_crc32 over
 * seeded random bytes. The memory tests pin fixed values and show that a checksum can be carried
 * from one call into the next. The file tests pass the checksum by reference and take the return
 * value as an error number, 0 for success. They cover sizes around the read block, a failing read
 * and a read interrupted by a signal.
 */
#include "crc32.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../emulator.h"
#include "../random_bytes.h"
#include "../reference_crc32.h"
#include "constants.h"

namespace {

// A file holding data, unlinked at once; the descriptor is positioned at 0.
int temporary_file_with(const std::vector<unsigned char>& data)
{
    char path[] = "/tmp/tallix-crc-XXXXXX";
    // mkstemp writes the chosen name over the X's, so path must be a writable array and can be
    // unlinked only afterwards.
    int fd = ::mkstemp(path);
    ::unlink(path);
    if (!data.empty()) {
        EXPECT_EQ(::write(fd, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    }
    ::lseek(fd, 0, SEEK_SET);
    // The caller must close the descriptor, which is all that keeps the unlinked file's storage
    // alive.
    return fd;
}

TEST(Crc32, KnownValues)
{
    const std::string check = "123456789";
    EXPECT_EQ(crc32_update(0, reinterpret_cast<const unsigned char*>(check.data()), check.size()), 0xCBF43926u);
    EXPECT_EQ(crc32_update(0, nullptr, 0), 0u);
    EXPECT_EQ(CRC32_TABLE[1], 0x77073096u);
    EXPECT_EQ(CRC32_TABLE[255], 0x2D02EF8Du);
}

TEST(Crc32, MatchesReferenceAndResumesAtAnySplit)
{
    for (std::size_t size = 0; size <= 600; size += 7) {
        auto data = random_bytes(size, static_cast<unsigned>(size));
        std::uint32_t whole = crc32_update(0, data.data(), data.size());
        ASSERT_EQ(whole, reference_crc32(data)) << "size " << size;
        // Size 7 splits into 2 and 5 bytes; size 0 makes both calls empty.
        std::size_t split = size / 3;
        std::uint32_t resumed = crc32_update(crc32_update(0, data.data(), split), data.data() + split, size - split);
        ASSERT_EQ(resumed, whole) << "size " << size << " split " << split;
    }
}

TEST(FileCrc32, MatchesReferenceAroundReadBlockBoundaries)
{
    const std::size_t sizes[] = {0,
                                 1,
                                 READ_BLOCK_SIZE - 1,
                                 READ_BLOCK_SIZE,
                                 READ_BLOCK_SIZE + 1,
                                 3 * READ_BLOCK_SIZE,
                                 3 * READ_BLOCK_SIZE + 5,
                                 1'000'003};
    for (std::size_t size : sizes) {
        auto data = random_bytes(size, 7);
        int fd = temporary_file_with(data);
        // Starting from a value other than 0 shows that success overwrites crc, even for an empty
        // file.
        std::uint32_t crc = 0xDEADBEEF;
        EXPECT_EQ(file_crc32(fd, crc), 0);
        EXPECT_EQ(crc, reference_crc32(data)) << "size " << size;
        ::close(fd);
    }
}

TEST(FileCrc32, ReadErrorLeavesChecksumAloneAndGivesItsErrorNumber)
{
    // A stream only to have the descriptor closed on every path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> mem(std::fopen("/proc/self/mem", "rb"), &std::fclose);
    // Offset 0 of this file stands for address 0, which is normally unmapped, so the first read
    // fails with EIO.
    ASSERT_NE(mem, nullptr);
    std::uint32_t crc = 0x12345678;
    EXPECT_EQ(file_crc32(::fileno(mem.get()), crc), EIO);
    EXPECT_EQ(crc, 0x12345678u);
}

// The handler has to exist although it does nothing: SIGALRM's default action would end the
// process, and an ignored signal would not interrupt the read.
void ignore_signal(int /*signal_number*/)
{}

TEST(FileCrc32, ReadInterruptedBySignalIsRetried)
{
    if (!EMULATOR.empty() && EMULATOR.front().starts_with("qemu-i386")) {
        GTEST_SKIP() << "qemu-i386 returns from the timer's signal with the state of the other thread, "
                        "so that join() finds the thread joining itself; a plain program of a sleeping "
                        "thread and a read fails the same way there";
    }
    // A handler installed without SA_RESTART makes the blocked read return
    // EINTR when the timer fires, before any data arrives.
    struct sigaction action {};
    action.sa_handler = ignore_signal;
    struct sigaction previous {};
    ASSERT_EQ(::sigaction(SIGALRM, &action, &previous), 0);
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    itimerval timer{};
    // The interval stays zero, so the timer fires once, at 20 ms, well before the writer's 200 ms.
    timer.it_value.tv_usec = 20'000;
    ASSERT_EQ(::setitimer(ITIMER_REAL, &timer, nullptr), 0);

    auto data = random_bytes(5000, 3);
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(::write(fds[1], data.data(), data.size()), static_cast<ssize_t>(data.size()));
        ::close(fds[1]);
    });
    std::uint32_t crc = 0;
    // The pipe reaches its end only when the writer closes fds[1], so this call lasts until then.
    error_number status = file_crc32(fds[0], crc);
    writer.join();
    ::close(fds[0]);
    ::sigaction(SIGALRM, &previous, nullptr);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(crc, reference_crc32(data));
}

} // namespace
