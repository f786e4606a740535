// A tiny program that carries the build's version record, for the file-version tests.
int main() {
  return 0;
}
