/* The floor for bench/compare: opens each file named, reads it to its end in
 * blocks of 16384 bytes, as tallix does, and closes it, checksumming
 * nothing. */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

int main(int argc, char* argv[])
{
    unsigned char block[16384];
    int status = 0;
    for (int i = 1; i < argc; ++i) {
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
    }
    return status;
}
