#include "app/app.h"

int main(int, char**) {
    tarvenon::App app;
    (void)app;
    return 0;
}
