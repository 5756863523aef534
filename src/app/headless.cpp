#include "app/headless.h"

#include <QCoreApplication>

#include <cstdio>

int RunHeadless(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    std::fprintf(stderr, "Stratovue: headless mode is not available yet\n");
    return 1;
}
