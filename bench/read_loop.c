/* The floors for bench/compare: opens each file named, reads it to its end
 * in blocks of 16384 bytes, as tallix does, and closes it, checksumming
 * nothing. With --listing first, it also makes the system calls and writes
 * the lines that creating a listing does, formatting nothing: a status read
 * and a comment line for each file, then an entry line for each file that
 * was read, each line as long as tallix's for a small file and written on
 * its own through line-buffered standard output. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* A comment line up to its name, and an entry line after it. */
static const char COMMENT_START[] = ";         1889  00:52.58 2026-12-21 ";
static const char ENTRY_END[] = " 00000000\n";

static void write_line(const char* start, const char* middle, const char* end)
{
    fputs(start, stdout);
    fputs(middle, stdout);
    fputs(end, stdout);
}

int main(int argc, char* argv[])
{
    unsigned char block[16384];
    int status = 0;
    int first = 1;
    int listing = argc > 1 && strcmp(argv[1], "--listing") == 0;
    if (listing) {
        ++first;
        setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
        fputs("; header\n; header\n;\n", stdout);
        for (int i = first; i < argc; ++i) {
            struct stat file_status;
            if (stat(argv[i], &file_status) == 0) {
                write_line(COMMENT_START, argv[i], "\n");
            }
        }
    }
    for (int i = first; i < argc; ++i) {
        int fd = open(argv[i], O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            perror(argv[i]);
            status = 1;
            continue;
        }
        ssize_t got;
        do {
            got = read(fd, block, sizeof block);
        } while (got > 0 || (got < 0 && errno == EINTR));
        if (got < 0) {
            perror(argv[i]);
            status = 1;
        } else if (listing) {
            write_line("", argv[i], ENTRY_END);
        }
        close(fd);
    }
    return status;
}
