// A small program that the end-to-end test installs: it carries our version
// record, so the installer's version rules apply to it.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv) {
  if (argc > 1 && std::strcmp(argv[1], "--check") == 0) return 0;
  std::puts("Hello from the installed program");
  return 0;
}
