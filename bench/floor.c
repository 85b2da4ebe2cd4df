/* The floor of a drop's cost: open each file named on the command line,
   read its first 333 bytes (the most the identification reads of a file)
   and close it. The drop benchmark runs it beside vorlanx-drop over the
   same files. */
#include <fcntl.h>
#include <unistd.h>

int main(int argc, char** argv) {
  char buf[333];
  for (int i = 1; i < argc; ++i) {
    const int fd = open(argv[i], O_RDONLY);
    if (fd < 0) continue;
    if (read(fd, buf, sizeof buf) < 0) return 1;
    close(fd);
  }
  return 0;
}
