#include <cstdio>

int main()
{
    std::fputs("zarn: not built yet\n", stderr);
    return 2;
}
