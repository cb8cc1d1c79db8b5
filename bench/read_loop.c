/* The floor for bench/compare: opens each file named, reads it to its end in
 * blocks of 16384 bytes, as tallix does, and closes it, checksumming
 * nothing. With --report first, each file also gets the line that tallix
 * verifying it at quiet level 0 writes on standard error: the name padded to
 * 49 columns and a space before the file is opened, "OK" and a line feed
 * after it is read, each in one write, as an unbuffered stream sends them. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

enum { NAME_COLUMNS = 49 };

static void write_all(const char* text, size_t length)
{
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

int main(int argc, char* argv[])
{
    unsigned char block[16384];
    int status = 0;
    int first = 1;
    int report = argc > 1 && strcmp(argv[1], "--report") == 0;
    size_t longest = 0;
    if (report) {
        first = 2;
        for (int i = first; i < argc; ++i) {
            size_t length = strlen(argv[i]);
            longest = length > longest ? length : longest;
        }
    }
    char* line = malloc(longest + NAME_COLUMNS + 1);
    if (line == NULL) {
        perror("read_loop");
        return 1;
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
        }
        close(fd);
        if (report) {
            write_all("OK\n", 3);
        }
    }
    free(line);
    return status;
}
