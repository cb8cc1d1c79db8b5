/* The floors for bench/compare and bench/short_runs: opens each file named,
 * reads it to its end in blocks of 16384 bytes, as tallix does, and closes
 * it, checksumming nothing. Formatting nothing, it can also write what
 * tallix writes:
 * - with --report first, each file gets the line that tallix verifying it at
 *   quiet level 0 writes on standard error: the name padded to 49 columns
 *   and a space before the file is opened, "OK" and a line feed after it is
 *   read, each in one write, as an unbuffered stream sends them;
 * - with --report-stdio first, the same lines through stderr, which is
 *   unbuffered, as tallix must send them: what stdio's path adds to the
 *   two write calls a file;
 * - with --listing first, it makes the system calls and writes the lines
 *   that creating a listing does: a status read and a comment line for each
 *   file, then an entry line for each file that was read, each line as long
 *   as tallix's for a small file and written on its own through
 *   line-buffered standard output. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { NAME_COLUMNS = 49 };

/* A comment line up to its name, and an entry line after it. */
static const char COMMENT_START[] = ";         1889  00:52.58 2026-12-21 ";
static const char ENTRY_END[] = " 00000000\n";

/* Whether --report writes through stdio (--report-stdio). */
static int report_through_stdio = 0;

static void write_all(const char* text, size_t length)
{
    if (report_through_stdio) {
        fwrite(text, 1, length, stderr);
        return;
    }
    while (length > 0) {
        ssize_t written = write(STDERR_FILENO, text, length);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return;
        }
        text += written;
        length -= (size_t)written;
    }
}

/* line holds at least the name's length + NAME_COLUMNS + 1 bytes. */
static void write_padded_name(const char* name, char* line)
{
    size_t length = strlen(name);
    memcpy(line, name, length);
    size_t end = length < NAME_COLUMNS ? NAME_COLUMNS : length;
    memset(line + length, ' ', end + 1 - length);
    write_all(line, end + 1);
}

/* Writes start, name and end as one line with one fwrite from line, which
 * holds start already and has room for the rest. */
static void write_line(char* line, size_t start_length, const char* name, const char* end)
{
    size_t name_length = strlen(name);
    size_t end_length = strlen(end);
    memcpy(line + start_length, name, name_length);
    memcpy(line + start_length + name_length, end, end_length);
    fwrite(line, 1, start_length + name_length + end_length, stdout);
}

int main(int argc, char* argv[])
{
    unsigned char block[16384];
    int status = 0;
    int first = 1;
    report_through_stdio = argc > 1 && strcmp(argv[1], "--report-stdio") == 0;
    int report = argc > 1 && (strcmp(argv[1], "--report") == 0 || report_through_stdio);
    int listing = argc > 1 && strcmp(argv[1], "--listing") == 0;
    if (report || listing) {
        ++first;
    }
    size_t longest = 0;
    for (int i = first; i < argc; ++i) {
        size_t length = strlen(argv[i]);
        longest = length > longest ? length : longest;
    }
    /* Room for the longest line of either kind. */
    char* line = malloc(sizeof COMMENT_START + longest + sizeof ENTRY_END + NAME_COLUMNS);
    if (line == NULL) {
        perror("read_loop");
        return 1;
    }
    if (listing) {
        memcpy(line, COMMENT_START, sizeof COMMENT_START - 1);
        setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
        fputs("; header\n; header\n;\n", stdout);
        for (int i = first; i < argc; ++i) {
            struct stat file_status;
            if (stat(argv[i], &file_status) == 0) {
                write_line(line, sizeof COMMENT_START - 1, argv[i], "\n");
            }
        }
    }
    for (int i = first; i < argc; ++i) {
        if (report) {
            write_padded_name(argv[i], line);
        }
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
            write_line(line, 0, argv[i], ENTRY_END);
        }
        close(fd);
        if (report) {
            write_all("OK\n", 3);
        }
    }
    free(line);
    return status;
}
