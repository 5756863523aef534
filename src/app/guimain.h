#pragma once

// Starts the windowed program: application object, main window, event loop.
int RunGui(int argc, char* argv[]);
