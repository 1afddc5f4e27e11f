#include <cstdio>

int main() {
    std::fputs("tarvenon-server: not built yet\n", stderr);
    return 1;
}
