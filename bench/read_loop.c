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
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* A comment line up to its name, and an entry line after it. */
static const char COMMENT_START[] = ";         1889  00:52.58 2026-12-21 ";
static const char ENTRY_END[] = " 00000000\n";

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
    int listing = argc > 1 && strcmp(argv[1], "--listing") == 0;
    char* comment = NULL;
    char* entry = NULL;
    if (listing) {
        ++first;
        size_t longest = 0;
        for (int i = first; i < argc; ++i) {
            size_t length = strlen(argv[i]);
            longest = length > longest ? length : longest;
        }
        comment = malloc(sizeof COMMENT_START + longest + sizeof ENTRY_END);
        entry = malloc(longest + sizeof ENTRY_END);
        if (comment == NULL || entry == NULL) {
            perror("read_loop");
            return 1;
        }
        memcpy(comment, COMMENT_START, sizeof COMMENT_START - 1);
        setvbuf(stdout, NULL, _IOLBF, BUFSIZ);
        fputs("; header\n; header\n;\n", stdout);
        for (int i = first; i < argc; ++i) {
            struct stat file_status;
            if (stat(argv[i], &file_status) == 0) {
                write_line(comment, sizeof COMMENT_START - 1, argv[i], "\n");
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
            write_line(entry, 0, argv[i], ENTRY_END);
        }
        close(fd);
    }
    free(comment);
    free(entry);
    return status;
}
