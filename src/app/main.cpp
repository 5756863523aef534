// Stratovue: the monitoring program. With --headless it runs the instrument link on the
// terminal, without a window.
#include "app/guimain.h"
#include "app/headless.h"
#include "app/userdatafolder.h"

#include <cstring>

int main(int argc, char* argv[])
{
    // Installed system-wide, the program works in the user's own folder.
    EnterUserDataFolderIfInstalled();
    // The options and exit codes are listed on the terminal, so --help goes there too.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0 || std::strcmp(argv[i], "--help") == 0 ||
            std::strcmp(argv[i], "-h") == 0)
            return RunHeadless(argc, argv);
    return RunGui(argc, argv);
}
