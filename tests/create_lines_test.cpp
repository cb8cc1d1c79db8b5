// Creation's writers of comment and entry lines, called inside the test.
#include "create.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "captured_run.h"
#include "output.h"

namespace {

// An entry line that cannot be written is what the end of the run reports,
// with the error of that write, though the lines after it reach their file
// and the calls in between leave another error number: a line-buffered
// stream takes a line whose write failed as written in full.
TEST(EntryLines, AFailedWriteIsReportedWithItsOwnError)
{
    child_outcome outcome = run_in_child(
        [] {
            // As the program writes it.
            std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);
            line_storage storage;
            int kept = ::dup(STDOUT_FILENO);
            int full = ::open("/dev/full", O_WRONLY);
            if (kept < 0 || full < 0 || ::dup2(full, STDOUT_FILENO) < 0) {
                return 2;
            }
            print_entry_line(storage, "lost", 0x1234ABCD);
            ::dup2(kept, STDOUT_FILENO);
            ::close(kept);
            ::close(full);
            print_entry_line(storage, "kept", 0xCBF43926);
            // What the next file to fail to open would leave.
            errno = ENOENT;
            if (error_number error = close_output(); error != 0) {
                print_write_error(error);
                return 1;
            }
            return 0;
        },
        std::chrono::seconds(30));
    ASSERT_TRUE(outcome.ended);
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "kept CBF43926\n");
    EXPECT_EQ(outcome.err, "tallix: write error: " + std::string(std::strerror(ENOSPC)) + "\n");
}

} // namespace
