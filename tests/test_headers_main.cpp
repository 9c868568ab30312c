// The program that carries the test binaries' precompiled header (see
// tests/CMakeLists.txt); it is built, never run.
int main() { return 0; }
