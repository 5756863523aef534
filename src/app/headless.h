#pragma once

// Runs Connect in the configured mode with the settings files of the current folder and no
// window; messages go to stderr, readings to stdout. Returns the process exit code.
int RunHeadless(int argc, char* argv[]);
