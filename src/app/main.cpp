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
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--headless") == 0)
            return RunHeadless(argc, argv);
    return RunGui(argc, argv);
}
